#include "platform/agora_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/ui/ui_components.h"
#include "phone/permission_plugins.h"
#include "phone/rtc_engine.h"
#include "platform/agora_manager_bindings.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace platform {
namespace {

using phone::RemoteVideoState;
using phone::RtcEngine;

constexpr const char* kAppId = "0123456789abcdef0123456789abcdef";
constexpr const char* kToken = "channel-token-7";

// The table controller's Lua functions record their calls in `calls`, one text each.
constexpr const char* kTableScripts = R"(
  calls = {}
  local function rec(name)
    return function(...)
      local args = {}
      for i = 1, select('#', ...) do args[i] = tostring((select(i, ...))) end
      calls[#calls + 1] = name .. '(' .. table.concat(args, ',') .. ')'
    end
  end
  p_PokerDeskCtrl = {
    AgoraUserJoin = rec('AgoraUserJoin'), AgoraUserLeave = rec('AgoraUserLeave'),
    OnUserEnableVideoHandler = rec('OnUserEnableVideoHandler'),
    OnUserMutedAudio = rec('OnUserMutedAudio'), ShowVideo = rec('ShowVideo'),
    hideVideo = rec('hideVideo'),
  }
  AgoraVideoManager = { OnJoinChannelSuccess = rec('OnJoinChannelSuccess') }
)";

class AgoraManagerTest : public testing_support::EngineTest {
 protected:
  AgoraManagerTest() {
    Configure({{"AppConst", {{"LuaBundleMode", false}}},
               {"Agora", {{"AppId", kAppId}, {"ChannelToken", kToken}}}});
    ProvideAgoraLuaBindings();
    m_lua = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
    EXPECT_TRUE(RunRoutine(m_lua->InitStart(true)));
    app::CsToLuaHelper::host.Fill({[lua = m_lua] { return lua; }, [] { return true; }, nullptr});
    Run(kTableScripts);
  }

  static void Configure(nlohmann::json settings) {
    engine::ApplicationFacts facts;
    facts.settings = std::move(settings);
    engine::Application::Configure(facts);
    app::AppConst::ApplyProfile();
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    app::ResourcesPath::Reset();
  }

  AgoraManager* Started() {
    AgoraManager* m = AgoraManager::Instance();
    m->InitAgora();
    EXPECT_NE(m->RtcEngine, nullptr);
    return m;
  }

  // Lets the SDK's thread handle what it was given and the frame deliver it, until both are quiet
  // (a rejoin takes a few rounds: left event, join at the end of a frame, joined event).
  void Settle(AgoraManager* m) {
    for (int i = 0; i < 6; ++i) {
      if (m->RtcEngine) m->RtcEngine->WaitForEvents();
      Step();
    }
  }

  bool Run(const std::string& code) { return testing_support::LuaRun(m_lua->lua()->L(), code); }
  std::string Eval(const std::string& expr) {
    return testing_support::LuaEval(m_lua->lua()->L(), expr);
  }
  std::string LuaCalls() { return Eval("table.concat(calls, ' ')"); }
  static int CountCalls(const std::string& prefix) {
    const std::vector<std::string> calls = RtcEngine::Calls();
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  app::LuaManager* m_lua = nullptr;
};

TEST_F(AgoraManagerTest, InitAgoraConfiguresOneEngineWithTheSettingsAppId) {
  AgoraManager* m = Started();
  m->InitAgora();
  EXPECT_EQ(log().Count(engine::LogType::Warning, "RtcEngine already exists"), 1);
  const std::vector<std::string> expected = {
      "Create()",
      std::string("Initialize(") + kAppId + ", 1, 0, -1)",
      "InitEventHandler()",
      "SetVideoEncoderConfiguration(320x240, 24, 200)",
      "SetChannelProfile(0)",
      "SetClientRole(1)",
      "EnableAudio()",
      "EnableVideo()",
      "SetAudioProfile(0, 0)",
      "SetAudioScenario(3)",
      "SetParameters(\"che.audio.keep.audiosession\": true)",
      "StartPreview()",
  };
  EXPECT_EQ(RtcEngine::Calls(), expected);
  EXPECT_EQ(m->permissionList, (std::vector<std::string>{"android.permission.RECORD_AUDIO",
                                                         "android.permission.CAMERA"}));

  // Client events 10001 and 10002 show and hide a user's video.
  app::ClientEventHelper::PushEvent(10001, {std::uint32_t{7}});
  app::ClientEventHelper::PushEvent(10002, {std::uint32_t{8}});
  EXPECT_EQ(LuaCalls(), "ShowVideo(7) hideVideo(8)");
}

TEST_F(AgoraManagerTest, AnEngineThatCannotStartIsNotKept) {
  struct Case {
    const char* name;
    bool createFails;
    bool withAppId;
    int initializeResult;
    const char* error;
  };
  const Case cases[] = {
      {"creation fails", true, true, 0, "Failed to create RtcEngine"},
      {"no application id in the settings", false, false, 0, "Failed to initialize RtcEngine: 101"},
      {"initialisation fails", false, true, 7, "Failed to initialize RtcEngine: 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtcEngine::Reset();
    log().Clear();
    nlohmann::json agora = nlohmann::json::object();
    if (c.withAppId) agora["AppId"] = kAppId;
    Configure({{"AppConst", {{"LuaBundleMode", false}}}, {"Agora", agora}});
    RtcEngine::Script().createFails = c.createFails;
    RtcEngine::Script().initializeResult = c.initializeResult;
    AgoraManager* m = AgoraManager::Instance();
    m->InitAgora();
    EXPECT_EQ(m->RtcEngine, nullptr);
    EXPECT_EQ(log().Count(engine::LogType::Error, c.error), 1);
    EXPECT_EQ(CountCalls("StartPreview"), 0);
    EXPECT_EQ(CountCalls("Dispose"), c.createFails ? 0 : 1);
    // Without an engine the scripts' calls do nothing.
    m->Join("t", 1);
    Step();
    EXPECT_EQ(log().Count(engine::LogType::Error, "RtcEngine is null"), 1);
    EXPECT_EQ(m->MuteRemoteVideoStream(1, true), 0);
    EXPECT_EQ(CountCalls("JoinChannel") + CountCalls("Mute"), 0);
  }
}

TEST_F(AgoraManagerTest, JoinAndLeaveOneChannel) {
  AgoraManager* m = Started();
  m->Join("table-9", 42);
  EXPECT_EQ(CountCalls("JoinChannel"), 0);  // at the end of the frame
  Step();
  EXPECT_EQ(RtcEngine::Calls().back(), std::string("JoinChannel(") + kToken + ", table-9, , 42)");
  EXPECT_TRUE(m->InRoom());
  EXPECT_EQ(m->currentState(), AgoraManager::kJoining);
  Settle(m);
  EXPECT_EQ(m->currentState(), AgoraManager::kJoined);
  EXPECT_EQ(LuaCalls(), "OnJoinChannelSuccess()");

  m->Join("table-10", 43);
  Settle(m);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "Cannot join channel in state 2"), 1);
  EXPECT_EQ(CountCalls("JoinChannel"), 1);
  EXPECT_EQ(m->currentChannel, "table-9");

  m->Leave();
  EXPECT_EQ(m->currentState(), AgoraManager::kLeaving);
  EXPECT_FALSE(m->InRoom());
  EXPECT_EQ(m->currentChannel, "");
  EXPECT_EQ(m->currentUid, 0);
  Settle(m);
  EXPECT_EQ(m->currentState(), AgoraManager::kIdle);
  EXPECT_EQ(CountCalls("LeaveChannel"), 1);
  EXPECT_EQ(CountCalls("JoinChannel"), 1);  // a requested leave does not rejoin
  EXPECT_EQ(log().Count(kToken), 0);        // the token is never logged
}

TEST_F(AgoraManagerTest, AJoinTheEngineRefusesLeavesTheManagerIdle) {
  AgoraManager* m = Started();
  RtcEngine::Script().joinResult = phone::kRtcErrInvalidArgument;
  m->Join("table-9", 42);
  Settle(m);
  EXPECT_EQ(log().Count(engine::LogType::Error, "Error joining channel: 2"), 1);
  EXPECT_EQ(m->currentState(), AgoraManager::kIdle);
  EXPECT_FALSE(m->InRoom());
}

TEST_F(AgoraManagerTest, AnErrorLeavesAndRejoinsTheRecordedChannelOnce) {
  AgoraManager* m = Started();
  m->Join("table-9", -5);
  Settle(m);
  ASSERT_EQ(m->currentState(), AgoraManager::kJoined);

  m->RtcEngine->RaiseError(17);
  Settle(m);
  EXPECT_EQ(m->LastError(), 17);
  EXPECT_EQ(CountCalls("LeaveChannel"), 1);
  // -5 travels to the SDK as the unsigned 4294967291, both times.
  EXPECT_EQ(CountCalls(std::string("JoinChannel(") + kToken + ", table-9, , 4294967291)"), 2);
  EXPECT_EQ(m->currentState(), AgoraManager::kJoined);
  EXPECT_TRUE(m->InRoom());

  // The same code again is handled once; a new code is handled again.
  m->RtcEngine->RaiseError(17);
  Settle(m);
  EXPECT_EQ(CountCalls("LeaveChannel"), 1);
  m->RtcEngine->RaiseError(18);
  Settle(m);
  EXPECT_EQ(CountCalls("LeaveChannel"), 2);
  EXPECT_EQ(CountCalls("JoinChannel"), 3);
  EXPECT_EQ(m->LastError(), 18);
}

TEST_F(AgoraManagerTest, EngineEventsReachLuaOnTheMainThreadAtTheNextFrame) {
  struct Case {
    const char* name;
    void (*raise)(RtcEngine&);
    const char* lua;
  };
  const Case cases[] = {
      {"user joined", [](RtcEngine& e) { e.RaiseUserJoined(5); }, "AgoraUserJoin(5)"},
      {"user offline", [](RtcEngine& e) { e.RaiseUserOffline(5); }, "AgoraUserLeave(5)"},
      {"video stopped",
       [](RtcEngine& e) { e.RaiseRemoteVideoStateChanged(5, RemoteVideoState::Stopped); },
       "OnUserEnableVideoHandler(5,true)"},
      {"video decoding",
       [](RtcEngine& e) { e.RaiseRemoteVideoStateChanged(5, RemoteVideoState::Decoding); },
       "OnUserEnableVideoHandler(5,false)"},
      {"video starting: not passed on",
       [](RtcEngine& e) { e.RaiseRemoteVideoStateChanged(5, RemoteVideoState::Starting); }, ""},
      {"audio muted", [](RtcEngine& e) { e.RaiseUserMuteAudio(5, true); },
       "OnUserMutedAudio(5,true)"},
      {"an id above 2^31 - 1", [](RtcEngine& e) { e.RaiseUserJoined(4294967295u); },
       "AgoraUserJoin(-1)"},
      {"connection lost: ignored", [](RtcEngine& e) { e.RaiseConnectionLost(); }, ""},
  };
  AgoraManager* m = Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run("calls = {}");
    c.raise(*m->RtcEngine);
    m->RtcEngine->WaitForEvents();
    EXPECT_EQ(LuaCalls(), "");  // handled on the SDK's thread, not yet delivered
    Step();
    EXPECT_EQ(LuaCalls(), c.lua);
  }
}

TEST_F(AgoraManagerTest, ALuaErrorInAnEventFunctionIsLoggedWithTheUid) {
  AgoraManager* m = Started();
  Run("function p_PokerDeskCtrl.AgoraUserJoin() error('boom') end "
      "function p_PokerDeskCtrl.AgoraUserLeave() error('boom') end "
      "function p_PokerDeskCtrl.OnUserEnableVideoHandler() error('boom') end");
  m->RtcEngine->RaiseUserJoined(3);
  m->RtcEngine->RaiseUserOffline(4);
  m->RtcEngine->RaiseRemoteVideoStateChanged(6, RemoteVideoState::Stopped);
  Settle(m);
  EXPECT_EQ(log().Count(engine::LogType::Error, "OnUserJoined:3"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Error, "OnUserOffline:4"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Error, "OnRemoteVideoStateChangedHandler:6"), 1);
}

TEST_F(AgoraManagerTest, MutesReachTheStreamTheyName) {
  AgoraManager* m = Started();
  struct Case {
    int (*mute)(AgoraManager&);
    const char* call;
  };
  const Case cases[] = {
      {[](AgoraManager& a) { return a.MuteLocalAudioStream(9, true); },
       "MuteLocalAudioStream(true)"},
      {[](AgoraManager& a) { return a.MuteRemoteAudioStream(9, true); },
       "MuteRemoteAudioStream(9, true)"},
      {[](AgoraManager& a) { return a.MuteRemoteVideoStream(9, true); },
       "MuteRemoteVideoStream(9, true)"},
      {[](AgoraManager& a) { return a.MuteRemoteVideoStream(9, false); },
       "MuteRemoteVideoStream(9, false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.mute(*m), 0);
    EXPECT_EQ(RtcEngine::Calls().back(), c.call);
  }
  EXPECT_EQ(CountCalls("MuteLocalVideoStream"), 0);  // a remote user's video: the camera stays on
}

TEST_F(AgoraManagerTest, ReleaseLeavesAndDisposesOfTheEngine) {
  AgoraManager* m = Started();
  m->Join("table-9", 42);
  Settle(m);
  RtcEngine::Reset();
  AgoraManager::ReleaseSingle();
  EXPECT_EQ(RtcEngine::Calls(),
            (std::vector<std::string>{"LeaveChannel()", "DisableAudio()", "DisableVideo()",
                                      "StopPreview()", "Dispose()"}));
  Step();  // the left event raised on the way out reaches no one
}

TEST_F(AgoraManagerTest, PermissionsAreThoseThePlatformGrants) {
  AgoraManager* m = AgoraManager::Instance();
  EXPECT_TRUE(m->HasPermissions());  // none asked yet
  m->InitAgora();
  EXPECT_FALSE(m->HasPermissions());  // the user has granted nothing yet
  phone::RuntimePermissions::SetGranted(phone::RuntimePermissions::kRecordAudio, true);
  phone::RuntimePermissions::SetGranted(phone::RuntimePermissions::kCamera, true);
  EXPECT_TRUE(m->HasPermissions());
  phone::RuntimePermissions::SetGranted(phone::RuntimePermissions::kCamera, false);
  EXPECT_FALSE(m->HasPermissions());
}

// ---- the local frame capture ----

std::vector<std::uint8_t> FromBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) break;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
    }
  }
  return out;
}

TEST_F(AgoraManagerTest, CaptureLocalFrameGivesAScaledJpegOfThePreview) {
  struct Case {
    const char* name;
    int width, height;
    bool renderTexture;
    int outWidth, outHeight;
  };
  const Case cases[] = {
      {"a 16:9 preview", 1280, 720, false, 320, 180},
      {"a small preview keeps its size", 200, 100, false, 200, 100},
      {"a tall preview", 480, 1000, true, 115, 240},
      {"a one-pixel preview", 1, 1, false, 1, 1},
  };
  AgoraManager* m = Started();
  engine::GameObject* host = engine::GameObject::Create("preview");
  engine::RawImage* image = host->AddComponent<engine::RawImage>();
  m->SetLocalVideoCaptureTarget(host);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<engine::Texture2D> texture =
        c.renderTexture ? std::make_unique<engine::RenderTexture>(c.width, c.height, 0)
                        : std::make_unique<engine::Texture2D>(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) texture->SetPixel(x, y, {200, 30, 40, 255});
    image->texture = texture.get();
    std::string got = "(not called)";
    m->CaptureLocalFrame([&got](const std::string& text) { got = text; });
    EXPECT_EQ(got, "(not called)");  // at the end of the frame
    Step();
    engine::Texture2D decoded(1, 1);
    ASSERT_TRUE(decoded.LoadImage(FromBase64(got)));
    EXPECT_EQ(decoded.width(), c.outWidth);
    EXPECT_EQ(decoded.height(), c.outHeight);
    const engine::Color32 p = decoded.GetPixel(c.outWidth / 2, c.outHeight / 2);
    EXPECT_NEAR(p.r, 200, 12);
    EXPECT_NEAR(p.g, 30, 12);
    EXPECT_NEAR(p.b, 40, 12);
    EXPECT_EQ(engine::RenderTexture::TemporaryCount(), 0);
  }
}

TEST_F(AgoraManagerTest, CaptureLocalFrameWithoutAUsablePreviewGivesEmptyText) {
  AgoraManager* m = Started();
  engine::GameObject* host = engine::GameObject::Create("preview");
  engine::RawImage* image = host->AddComponent<engine::RawImage>();
  engine::Texture2D oversized(5000, 10);
  engine::Texture2D tooMany(10, 5000);
  struct Case {
    const char* name;
    bool setTarget;
    engine::Texture2D* texture;
    const char* warning;
  };
  const Case cases[] = {
      {"no preview host", false, nullptr, "CaptureLocalFrame: no preview target or texture"},
      {"a host without texture", true, nullptr, "CaptureLocalFrame: no preview target or texture"},
      {"too wide", true, &oversized,
       "CaptureLocalFrame: skip invalid or oversized texture 5000x10"},
      {"too tall", true, &tooMany, "CaptureLocalFrame: skip invalid or oversized texture 10x5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log().Clear();
    if (c.setTarget)
      m->SetLocalVideoCaptureTarget(host);
    else
      m->ClearLocalVideoCaptureTarget(host);
    image->texture = c.texture;
    std::string got = "(not called)";
    m->CaptureLocalFrame([&got](const std::string& text) { got = text; });
    Step();
    EXPECT_EQ(got, "");
    EXPECT_EQ(log().Count(engine::LogType::Warning, c.warning), 1);
  }
  // Clearing another object keeps the recorded host.
  m->SetLocalVideoCaptureTarget(host);
  m->ClearLocalVideoCaptureTarget(engine::GameObject::Create("other"));
  engine::Texture2D small(8, 8);
  image->texture = &small;
  std::string got;
  m->CaptureLocalFrame([&got](const std::string& text) { got = text; });
  Step();
  EXPECT_FALSE(got.empty());
}

// ---- the scripts' side ----

TEST_F(AgoraManagerTest, ScriptsDriveTheManagerThroughTheRegistry) {
  ASSERT_TRUE(Run(R"(
    agora = Velotra.Engine.Utility.ComponentSingleton_AgoraManager.Instance()
    agora:InitAgora()
    agora:Join('table-3', 11)
    captured = 'none'
    agora:CaptureLocalFrame(function(text) captured = text end)
  )"));
  Settle(AgoraManager::Instance());
  EXPECT_EQ(Eval("tostring(agora.InRoom)"), "true");
  EXPECT_EQ(Eval("'[' .. captured .. ']'"), "[]");  // no preview target
  EXPECT_EQ(Eval("tostring(agora:MuteRemoteVideoStream(11, true))"), "0");
  EXPECT_EQ(RtcEngine::Calls().back(), "MuteRemoteVideoStream(11, true)");
  ASSERT_TRUE(Run("calls = {} agora:OnUserMuteVideoHandler(12, true) agora.InRoom = false"));
  EXPECT_EQ(LuaCalls(), "OnUserEnableVideoHandler(12,true)");
  EXPECT_FALSE(AgoraManager::Instance()->InRoom());
  EXPECT_EQ(Eval("tostring(Agora.VideoSurfaceType.RawImage)"), "1");
  ASSERT_TRUE(Run("agora:Leave()"));
  Settle(AgoraManager::Instance());
  EXPECT_EQ(AgoraManager::Instance()->currentState(), AgoraManager::kIdle);
}

}  // namespace
}  // namespace platform
