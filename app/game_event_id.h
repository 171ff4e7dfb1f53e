// GameEventID: the catalogue of client event ids carried by the event bus
// (app/client_event_manager.h). Host code and scripts use the same numbers.
//
// Any thread (constants only). GameEventIDNames() lists every id with its name in declaration
// order; the view points at static storage.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace app {

enum GameEventID : std::int32_t {
  InitEvent = 100000,
  LoginEvent = 100001,
  LogoutEvent = 100002,
  TryStartReconnect = 100010,
  StopConnectAndGoLogin = 100011,
  FacebookBindSuccess = 100012,
  E_Editor_LoadEnd = 1000,
  E_Editor_SetGravitySide = 1001,
  E_Editor_RefushData = 1002,
  E_Editor_ClearBrush = 1003,
  E_Editor_EndWeightSetting = 1004,
  E_Editor_SaveEnd = 1005,
  E_Editor_InitFalling = 1006,
  E_Editor_WarringSave = 1007,
  E_Editor_SaveAndRun = 1008,
  E_Editor_SaveAndUpload = 1009,
  E_EditorUpLoad = 1010,
  E_Editor_DealNewCell = 1011,
  E_Editor_UpdateTarget = 1012,
  E_Editor_RunLevel = 1013,
  E_Editor_RefreshFiles = 1014,
  E_Editor_UpdateTarget_Temp = 1015,
  E_Editor_DelTutorialStep = 1016,
  E_Editor_DelTutorialKiteFly = 1017,
  E_Editor_DelTutorialCell = 1018,
  E_Editor_EditorStateChanged = 1019,
  E_Editor_DelTutorialArrow = 1020,
  E_Editor_SelectFolder = 1021,
  E_Editor_RefreshTutorialStep = 1022,
  E_Editor_ShowTip = 1023,
  E_Editor_ShowUI = 1024,
  E_Editor_LogOut = 1025,
  E_Editor_RefEnemyFormation = 1026,
  E_Editor_LevelDataChange = 1027,
  E_Game_AddStep_Select = 3000,
  E_Game_ChangeBackGround = 3001,
  E_Game_ShowCamera = 3002,
  E_Game_TypewriterEffect = 3003,
  E_Game_TypewriterEffect_Finish = 3004,
  E_Game_LevelStart = 3010,
  E_Game_LevelFinishCameraPreview = 3011,
  E_Game_LevelUseStep = 3012,
  E_Game_Destroy_Updata = 3013,
  E_Game_InitChessBoard = 3014,
  E_Game_ShowProcess = 3015,
  E_Game_LeaveCityScene = 3016,
  E_Game_UIShowClose = 3017,
  E_Game_BackToLogin = 3018,
  E_Game_FinalLoginMsgRcv = 3019,
  E_Game_UIFadePlay = 3020,
  E_Game_LuaShowPanelChange = 3021,
  E_Milestone_Add = 4501,
  E_Milestone_Finish = 4502,
  E_Milestone_Reward = 4503,
  E_Milestone_Next = 4504,
  E_Language_Change = 5001,
  Event_LanuageRefresh = 6001,
  Event_ChangeItemNum = 6002,
  Event_RefreshCoin = 6003,
  Event_RefreshStar = 6004,
  Event_RefreshHeart = 6005,
  Event_AnimaFinish = 6006,
  Event_ExitGame = 6007,
  Event_RefreshHummer = 6008,
  Event_LevelNameRefresh = 6009,
  Event_BeginGame = 6010,
  Event_ResetGame = 6011,
  Event_SetUICamera = 6012,
  E_ChessboardStable = 8202,
  E_Task_GuideImageGrayChange = 9407,
  E_Task_GuideObjActiveChange = 9408,
  E_Push_PushEntityBegin = 9601,
  E_Push_PushEntityEnd = 9602,
  E_Agora_Video = 10001,
  E_Agora_Video_hide = 10002,
  ChangeResolution = 100014,
  E_Pig_Update_Info_State = 100020,
  E_Enable_Permissons = 100021,
  E_Purchase_End = 100022,
};

struct GameEventIDEntry {
  std::string_view name;
  GameEventID value;
};

// Every id of the catalogue, in declaration order.
std::span<const GameEventIDEntry> GameEventIDNames();

}  // namespace app
