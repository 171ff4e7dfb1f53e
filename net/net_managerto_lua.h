// NetManagertoLua: the manager through which the scripts log the player in and keep the
// game-server session alive. It asks the account SDK for a login, turns the passport answer into
// the login request 0xA00101 sent over the game-server connection (NetManager), reconnects after
// the network-lost event (first attempt at once, then after 2, 4 and 8 seconds), and returns to
// the login screen after a kick-out, a refused connect or an exhausted reconnect. It also offers
// the scripts small services: timers, debug commands, time and scene helpers.
//
// It never touches the socket itself. The account SDK, the panel manager and the other services
// of higher layers are reached through the hooks of Services, which the start-up fills (the seam
// NetManagertoLua.services); an empty hook answers as that service's absence would.
//
// Main thread only. A scene component owned by the engine (added to the manager registry in
// start-up step 3 under "NetManagertoLua").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/client_event_manager.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/result.h"
#include "engine/routine.h"
#include "engine/seam.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"
#include "schema/proto/login_messages.pb.h"

namespace engine {
class GameObject;
}

namespace net {

// Login types of the account SDK.
enum class YLLoginType : int { Auto = 0, Guest = 1, FB = 10, SIWA = 16 };
// Handler types of the SDK's passport answers.
enum class YLPassportHandlerType : int {
  Login = 0,
  Reset = 1,
  Switch = 2,
  Bind = 3,
  Logout = 4,
  Unbind = 5
};

// What the login reads of the SDK's passport answer (the start-up converts the SDK's record).
struct LoginSocialUser {
  std::string OpenId;
  std::string Nickname;
  std::string AvatarUrl;
  int Type = 0;
};
struct LoginPassportUser {
  std::optional<LoginSocialUser> Facebook;
  std::optional<LoginSocialUser> Siwa;
};
struct LoginPassportResult {
  int Code = 0;
  std::string Message;
  std::optional<LoginPassportUser> User;
};

// Client event ids this class raises or handles.
namespace login_event {
inline constexpr int kLoginFinished = 100001;
inline constexpr int kSdkLogout = 100002;
inline constexpr int kNetworkLost = 100010;
inline constexpr int kKickedOut = 100011;
inline constexpr int kBackToLogin = 3018;
inline constexpr int kSkipTurnTest = 8202;
inline constexpr int kAddStepSelect = 3000;
inline constexpr int kShowMatch3Camera = 3002;
inline constexpr int kResetTypewriter = 3003;
inline constexpr int kGameStarted = 3013;
inline constexpr int kLoadingProgress = 3015;
}  // namespace login_event

inline constexpr int SC_MSG_Login_Request = 0xA00101;
inline constexpr int SC_MSG_Login_Response = 0xA00102;
inline constexpr int SC_MSG_GetQualitySetting_Request = 0x10020005;

class NetManagertoLua : public engine::MonoBehaviour {
 public:
  // Records of the account SDK's start-up and server-address exchange; the host fills none of
  // them.
  struct SDKInitResult {
    int state = 0;
    std::string message;
    bool auto_login = false;
  };
  struct RequestMessage {
    int game_id = 0;
    std::string session_key;
    std::string game_version;
  };
  struct ResponseMessage {
    std::string environment;
    std::string server_addr;
    int server_port = 0;
  };
  struct SDKLoginResult {
    int state = 0;
    std::string srv_addr;
  };

  // The services of higher layers the manager calls.
  struct Services {
    // YLSDK_Passport.AddPassportHandler: called once at creation with the manager's handler,
    // which answers nothing once the manager is gone.
    using PassportHandler = std::function<void(int handlerType, const LoginPassportResult&)>;
    std::function<void(PassportHandler)> addPassportHandler;
    // The SDK facade: YLSDK_Passport.Login (type), ResetAccount, BindAccount (type, silent).
    std::function<void(int type)> login;
    std::function<void()> resetAccount;
    std::function<void(int type, bool silent)> bindAccount;
    // The QvId of YLSDK_Passport.OfflineUser; none when the facade has no offline user.
    std::function<std::optional<std::string>()> offlineUserQvid;
    // NativePluginTools.getDeviceId of the SDK's tools plugin.
    std::function<std::string()> deviceId;
    // CMSManager.CloseCMSH5.
    std::function<void()> closeCmsH5;
    // PanelManager.GetActivePanelNames and the destruction of one panel by name.
    std::function<std::vector<std::string>()> activePanelNames;
    std::function<void(const std::string&)> destroyPanel;
    // The Android secure setting "android_id"; a failure when the lookup fails (on every platform
    // other than Android).
    std::function<engine::Result<std::string>()> androidId;
    // DeviceInfo.GetIP and DeviceInfo.getOSVersion; none (the field is not sent) when empty.
    std::function<std::optional<std::string>()> ip;
    std::function<std::optional<std::string>()> osVersion;
    // The name of the device's current region setting.
    std::function<std::string()> region;
    // The age gate's current mode; none when the age gate has no instance.
    std::function<std::optional<int>()> ageMode;
    // GameManager.isDebug flipped.
    std::function<void()> toggleDebug;
    // NativePluginTools.Restart of the SDK's tools plugin.
    std::function<void()> restartApp;
    // The panel manager's widget-active and image-gray notices.
    std::function<bool(unsigned id, const std::string& path)> registerWidgetActiveNotice;
    std::function<void(unsigned id, const std::string& path)> unregisterWidgetActiveNotice;
    std::function<void(const std::string& path)> registerImageGrayNotice;
    std::function<void(const std::string& path)> unregisterImageGrayNotice;
    // BILog.qvid: the analytics log's account id.
    std::function<std::string()> analyticsQvid;
    // YLSDK_Utils.ShowWebView (url, hidden, colour), no handler.
    std::function<void(const std::string& url, bool hidden, const std::string& colour)> showWebView;
    // ---- the analytics log (BILog) and the push service ----
    std::function<void(std::uint32_t groupId, std::uint32_t taskId)> biLogGuid;
    std::function<void(int plotId, bool isSkip)> biLogPlot;
    std::function<void(std::uint32_t chapterId, const std::string& taskId, std::uint32_t isReward)>
        biLogMapTaskClick;
    std::function<void(const std::string& name, int gender, const std::string& result)> biLogNaming;
    std::function<void(const std::string& messageType, const std::string& title,
                       const std::string& subTitle, const std::string& content)>
        biPushMessage;
    std::function<void(const std::string& action, const std::string& detail)> setLoginProcessBI;
    // FirebaseManager.MsgToken: the push registration token (empty while none has come).
    std::function<std::string()> firebaseToken;

    // --- face pictures ---
    // The object cache entry `sub_pid` of the Lua behaviour of panel `pid`
    // (PanelManager.GetLuaBehaviourByID, then LuaBehaviour.GetObjById); null when either is
    // missing.
    std::function<engine::Object*(int pid, int sub_pid)> panelObject;

    // ---- scene loading and the screen utilities ----
    // LoadScence.LoadGame (scene name).
    std::function<void(const std::string& sceneName)> loadGame;
    // GameViewUtils.Portrait written and read (true, the flag's first value, when empty), and
    // GameViewUtils.GameSceneName.
    std::function<void(bool portrait)> setPortrait;
    std::function<bool()> getPortrait;
    std::function<std::string()> gameSceneName;
  };
  // The hooks, filled by the start-up.
  static inline engine::Seam<Services> services{"NetManagertoLua.services"};
  // The hooks as the start-up set them, for the script services that forward to them.
  static const Services& TheServicesForScripts();

  // Tests only: the clock of the connect throttle, in milliseconds since 1970-01-01 UTC
  // (Util::GetTime when empty).
  static void SetClockForTesting(std::function<std::int64_t()> clock);

  static constexpr std::string_view LOGIN_GUEST_NEED_RESET = "login_guest_need_reset";
  static constexpr std::string_view LOGIN_FIRST = "login_first_new";
  static constexpr std::string_view LOGIN_LASTPLATFORM = "login_lastplatform_new";
  static constexpr std::string_view LAST_LOGIN_QVID = "LAST_LOGIN_QVID";
  static constexpr std::string_view LAST_LOGIN_IP_PORT = "LAST_LOGIN_IP_PORT";
  // Attempts stop when the count reaches it (at most 99998 attempts).
  static constexpr int MaxRetryTimes = 99999;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  // Login entry points.
  void SDKLoginAuto(const bridge::LuaFunction& func);
  void SDKLoginByType(const bridge::LuaFunction& func, int type, bool isResetAccount);
  void SDKLoginGuest(const bridge::LuaFunction& func);
  void SDKLoginFacebook(const bridge::LuaFunction& func);
  void SDKLoginApple(const bridge::LuaFunction& func);
  void SDKLoginFBAberrant(const bridge::LuaFunction& func);
  void BindAccount();
  void NeedBindPanel() { showBindPanel = true; }
  void ChangeGuestResetValue(std::string_view value);
  void GameLogin();
  void ConnectGameServer() { DoConnectServer(false); }
  void DoConnectServer(bool isReconnect);
  void OnLoginSucceed();
  void LuaLogout();
  bool GetSDKLoginStatus() const { return mIsAutoLogin; }
  void SDKLogout();
  void OnSDKLogoutFinish(std::string_view result);
  void SDKSwitchAccount() {}
  void SDKPay(std::string_view payInfo, const bridge::LuaFunction& func);

  // Direct and test logins.
  void SetUserName(std::string userName) { m_userName = std::move(userName); }
  void SetQvidLogin(std::string qvid) { m_qvidLogin = std::move(qvid); }
  void QvidLogin(const bridge::LuaFunction& func);
  void TestLogin(const bridge::LuaFunction& func);
  void ConnectInternetTestServer();
  void CreateEditorQvid();
  const std::string& GetUID() const { return Qvid; }
  // "host:port"; a port that is not a decimal integer in 0..65535 changes nothing.
  bool SetServerAddrIp(std::string_view serverHostIp);
  std::string GetLastSelectIpPort();

  // Request road of the scripts (forwards to NetManager).
  void SendFromLua(int msgId, const bridge::Bytes& luabyte, bool isWaitRsp);
  void SendEmty(int msgId);
  void Register(int msgId, const bridge::LuaFunction& callback);
  void RegisterCsToLua(const std::string& msgId, const bridge::LuaFunction& callback);
  void AddWaitResponseFunc(const bridge::LuaFunction& func, int msgId);
  void DoWaitResponseFuncs();

  // Host callers: the event bus and the SDK facade.
  void LoginEnd(app::ClientEvent& e);
  void OnStartReconnect(app::ClientEvent& e);
  void OnStopConnectAndGoLogin(app::ClientEvent& e);
  void OnSDKLoginFinished(int handlerType, const LoginPassportResult& result);

  // Internal steps, public for the tests and the event handlers.
  void SendVerifyMessage(bool isReconnect);
  void StopReconnect();
  void DisconnectServer();
  void BackToLogin();
  // The login request SendVerifyMessage sends, built from the current state.
  Velotra::Common::Config::PBLoginRequest BuildLoginRequest(bool isReconnect);

  // Script services.
  int Vp_TimerIn(double timeout, const bridge::LuaFunction& fun);
  void Vp_TimerCalcel(int index);
  // `pb` is a PBDebugCmdRequest (schema::NewDebugCmdRequest, or the generated class).
  static bool ParseDebugCmd(std::string_view debugCmdStr, google::protobuf::Message& pb);
  static void GetDebugConfig(bool& isForOutsideUser, bool& isShowErrorPanel, bool& isShowSkipGuide);
  void ChangeTargetFrameRate(int value) {}
  static void SetTimeScale(double value);
  static void PushNow(int eventId);
  static void PushNow(int eventId, bool value);
  int AddSceneObject(engine::GameObject* obj);
  int AddSceneObjectByName(std::string_view objPath);
  engine::GameObject* GetSceneObjectById(int id) const;
  void ClearAllSceneObject() { m_gameObjects.clear(); }
  static std::string GetCurrenScene();
  static std::string GetStringFormat(std::string_view content,
                                     const std::optional<std::vector<std::string>>& args);
  int GetAgeMode() const;
  bool IsAdultMode() const;
  // Flips the engine log's enabled switch (engine/log.h): while off the engine log writes nothing.
  static void ToggleLog();
  // The log manager's levels log (8), warning (4), error (1) and exception (16): enabled or not
  // (all false without a log manager).
  static void GetLogSetting(bool& log, bool& warn, bool& error, bool& exception);
  // Switches to the language of that name of the language enumeration when the localization has
  // it; a failure for a name the enumeration lacks.
  static engine::Result<bool> SetCurrentLanguage(std::string_view p_language);
  // The questionnaire of `urlId` from the document "questionnaire": every row up to it is marked
  // reached in the local database ("<account id>:<row id>" = 1); the row of that id opens its
  // address (its {0} the account id) in the SDK's web view.
  static void ShowWebView(int urlId);
  // Loads the active scene again by its name.
  static void MatchReset();
  // Scene loading for the scripts: keeps `luafunc` as the progress function, registers
  // ShowProcess for the loading-progress event 3015 once, and starts the scene loader's load.
  void LoadLevel(const std::string& p_name, const bridge::LuaFunction& luafunc);
  // The progress function called with the event's first argument (percent) / 100.
  void ShowProcess(app::ClientEvent& e);
  // Loads the game scene of the current orientation ("Portrait_Game" or "Landscape_Game").
  static void LauncherGameScene();
  static void SetPortrait(bool flag);
  static bool GetPortrait();
  void CinemaStopCallback();

  // --- face pictures ---
  // Shows the picture at `url` on the image widget `sub_pid` of panel `pid`: the texture is
  // requested with a 3-second time-out and, when it arrives without error and the widget is
  // still there, shown as a sprite over the whole texture, pivot (0.5, 0.5). An empty URL, a
  // widget that is not an image, a failed request or a body that is no image changes nothing.
  // Each call answers its own widget, whatever other calls run meanwhile. The manager owns the
  // textures and sprites it shows; a new face on the same widget frees the one before.
  void Modify_Face(const std::string& url, int pid, int sub_pid);
  // How long the face requests may take, in seconds.
  static constexpr int kFaceTimeoutSeconds = 3;
  // The faces the manager holds (one per live image widget), for the tests.
  size_t FaceCountForTesting() const { return m_faces.size(); }

  // State, for the scripts and the tests.
  bool IsLogin() const { return m_isLogin; }
  bool IsBack2Login() const { return m_isBack2Login; }
  int RetryTimes() const { return m_retryTimes; }
  void SetRetryTimesForTesting(int count) { m_retryTimes = count; }
  bool Reconnecting() const { return m_coro_reconnect != nullptr; }
  const std::string& DeviceID() const { return m_deviceID; }
  const std::optional<LoginPassportResult>& PassportResult() const { return ylPassportResult; }
  int VpTimerId() const { return m_vpTimerId; }
  void SetVpTimerIdForTesting(int id) { m_vpTimerId = id; }

  std::string groupId;

 private:
  engine::Routine TryReconnect();
  static engine::Routine RunTimer(NetManagertoLua* self, int id, std::uint64_t serial,
                                  double timeout);
  std::string DeviceIdOfTools() const;
  app::ClientEventManager::EventDelegate Delegate(int which);

  std::string m_userName;
  std::string m_qvidLogin;
  std::string Qvid;
  std::string m_deviceID;
  bridge::LuaFunction m_LoginEnd;
  bridge::LuaFunction m_PayEnd;
  int m_retryTimes = 0;
  engine::Coroutine* m_coro_reconnect = nullptr;
  bool m_reconnectRunning = false;
  // Since when the last login request waits for its answer (seconds since start-up).
  std::optional<double> m_loginWaitSince;
  bool m_isLogin = false;
  bool m_isBack2Login = true;
  std::int64_t lastLoginSeconds = 0;  // milliseconds, despite the name
  std::optional<LoginPassportResult> ylPassportResult;
  bool mIsAutoLogin = false;
  bool showBindPanel = false;

  bridge::LuaFunction m_Cg_Event;
  int m_vpTimerId = 0;
  struct Timer {
    bridge::LuaFunction fun;
    std::uint64_t serial = 0;  // the scheduling that may fire it
  };
  std::uint64_t m_timerSerial = 0;
  std::map<int, Timer> m_luaCallback;
  std::vector<engine::Handle<engine::GameObject>> m_gameObjects;
  bool m_registered = false;

  // --- face pictures ---
  engine::Routine GetHttpFace(std::string url, engine::Handle<engine::Image> faceimage);
  // The image widget of the last Modify_Face (none when it named no image).
  engine::Handle<engine::Image> m_faceimage;
  struct Face {
    engine::Handle<engine::Image> image;
    std::unique_ptr<engine::Texture2D> texture;
    std::unique_ptr<engine::Sprite> sprite;
  };
  std::vector<Face> m_faces;
  // Scene loading: the scripts' progress function and whether ShowProcess is registered.
  bridge::LuaFunction m_ProcessLuaFunction;
  bool m_progressRegistered = false;
};

}  // namespace net
