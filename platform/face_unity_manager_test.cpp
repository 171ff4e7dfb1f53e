#include "platform/face_unity_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_const.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"
#include "platform/permission_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace platform {
namespace {

using phone::PermissionPlugins;
using phone::PluginRegistry;
using phone::RuntimePermissions;

// A Lua host whose "CsToLuaManager.PushEvent" records the events it gets, and the two managers.
class FaceUnityManagerTest : public testing_support::EngineTest {
 protected:
  FaceUnityManagerTest() {
    m_lua = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
    engine::ApplicationFacts facts;
    facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
    engine::Application::Configure(facts);
    app::AppConst::ApplyProfile();
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    app::ResourcesPath::Reset();
    RunRoutine(m_lua->InitStart(true));
    m_lua->lua()->DoString(R"(
      events = {}
      CsToLuaManager = { PushEvent = function(id) events[#events + 1] = tostring(id) end }
    )");
    PermissionManager::Instance();
    m_face = FaceUnityManager::Instance();
    PermissionPlugins::SetDelay(0.3);
  }
  std::string Events() {
    return testing_support::LuaEval(m_lua->lua()->L(), "table.concat(events, ',')");
  }
  static size_t Requests(std::string_view method) {
    return PluginRegistry::Instance().CallsOf(PermissionPlugins::kGranterClass, method).size();
  }
  static void Grant(std::string_view permission) {
    RuntimePermissions::SetGranted(permission, true);
  }

  app::LuaManager* m_lua;
  FaceUnityManager* m_face;
};

TEST_F(FaceUnityManagerTest, BothGrantedAlreadyTellsTheScriptsAtTheFirstStep) {
  Grant(RuntimePermissions::kCamera);
  Grant(RuntimePermissions::kRecordAudio);
  EXPECT_TRUE(FaceUnityManager::HasMicrophoneAndCam());
  m_face->RequestAuthorization();
  EXPECT_EQ(Events(), "100021");
  EXPECT_TRUE(PluginRegistry::Instance().Calls().empty()) << "nothing to ask";
  StepFrames(200, 0.05);
  EXPECT_EQ(Events(), "100021") << "the routine has ended";
}

// What is asked first, and when the scripts hear of the face mode as the user grants.
TEST_F(FaceUnityManagerTest, AsksWhatIsMissingAndTellsTheScriptsOnceBothAreGranted) {
  struct Case {
    const char* what;
    bool camera, microphone;  // granted before the request
    size_t cameraRequests, microphoneRequests;
  };
  const Case cases[] = {
      // The granted camera's answer leads to the microphone request.
      {"nothing granted: the camera, then the microphone", false, false, 1, 1},
      {"the camera granted: the microphone", true, false, 0, 1},
      {"the microphone granted: the camera", false, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginRegistry::Instance().Reset();
    PermissionPlugins::SetDelay(0.3);
    m_lua->lua()->DoString("events = {}");
    RuntimePermissions::SetGranted(RuntimePermissions::kCamera, c.camera);
    RuntimePermissions::SetGranted(RuntimePermissions::kRecordAudio, c.microphone);
    m_face->RequestAuthorization();
    EXPECT_EQ(Events(), "");
    StepFrames(10, 0.05);
    EXPECT_EQ(Events(), "") << "the user has not answered yet";
    StepFrames(60, 0.05);
    EXPECT_EQ(Events(), "100021");
    EXPECT_EQ(Requests("RequestCameraPermission"), c.cameraRequests);
    EXPECT_EQ(Requests("RequestAudioPermission"), c.microphoneRequests);
  }
}

TEST_F(FaceUnityManagerTest, ANewRequestReplacesTheCheckingOfAnEarlierOne) {
  // The user leaves both dialogs open; later grants both in the settings.
  PermissionPlugins::SetRequestAnswer(RuntimePermissions::kCamera, std::nullopt);
  m_face->RequestAuthorization();
  StepFrames(30, 0.05);
  m_face->RequestAuthorization();
  StepFrames(30, 0.05);
  EXPECT_EQ(Events(), "");
  Grant(RuntimePermissions::kCamera);
  Grant(RuntimePermissions::kRecordAudio);
  StepFrames(30, 0.05);
  EXPECT_EQ(Events(), "100021") << "one routine checks, not two";
  EXPECT_EQ(Requests("RequestCameraPermission"), 2u);
}

}  // namespace
}  // namespace platform
