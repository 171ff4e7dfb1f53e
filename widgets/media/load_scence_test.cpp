#include "widgets/media/load_scence.h"

#include <gtest/gtest.h>

#include <any>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/scene_res_mgr.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "ui/panel_manager.h"
#include "widgets/media/lua_host_fixture_test.h"

namespace widgets {
namespace {

using engine::LogType;
using engine::SceneManager;

// The scene loader over the Lua host of the fixture, and a recorder of the progress events and of
// the analytics entries.
class LoadScenceTest : public LuaHostTest {
 protected:
  LoadScenceTest() {
    LoadScence::ResetForTesting();
    assets::SceneResMgr::ResetForTesting();
    ui::PanelManager::ResetForTesting();
    app::ClientEventManager::Instance()->RegisterEvent(
        LoadScence::GameEventID_LoadingProgress,
        app::EventDelegate::FromCallable(
            this, this,
            [this](app::ClientEvent& e) {
              m_events.push_back({e.GetParameter<int>(0), e.GetParameter<std::string>(1)});
            },
            "test", "progress"));
    LoadScence::biLogLoading.Fill([this](std::string_view scene, float seconds) {
      m_loadings.push_back({std::string(scene), seconds});
    });
    m_loader = LoadScence::Instance();
    log().Clear();
  }
  ~LoadScenceTest() override { LoadScence::ResetForTesting(); }

  // The application's scene list; read by the loader's first LoadGame.
  static void SceneList(std::initializer_list<const char*> scenes) {
    for (const char* scene : scenes)
      SceneManager::RegisterScene(
          scene, [scene] { engine::GameObject::Create(std::string(scene) + "Root"); });
  }
  static constexpr std::initializer_list<const char*> kAllScenes = {"Start", "City", "LaunchGame",
                                                                    "Arena"};

  std::vector<int> Displays() const {
    std::vector<int> out;
    for (const auto& [display, scene] : m_events) out.push_back(display);
    return out;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  // Steps until the load has handed its time to the analytics log; the frames stepped.
  int StepUntilLogged(int maxFrames = 400) {
    int frames = 0;
    while (m_loadings.empty() && frames < maxFrames) {
      Step();
      ++frames;
    }
    return frames;
  }

  struct Loading {
    std::string scene;
    float seconds;
  };
  LoadScence* m_loader = nullptr;
  std::vector<std::pair<int, std::string>> m_events;
  std::vector<Loading> m_loadings;
};

TEST_F(LoadScenceTest, EngineScenesCountOnePerFrameToAHundredAndShowTheirStartPanel) {
  SceneList(kAllScenes);
  struct Case {
    const char* scene;
    int loadFrames;
    const char* panel;
  } cases[] = {
      {"City", 1, "p_citymainPanel"},
      {"LaunchGame", 1, "p_loginPanel"},
      {"Arena", 1, ""},
      {"City", 200, "p_citymainPanel"},  // a slow load: the display waits for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " in " + std::to_string(c.loadFrames) + " frames");
    m_events.clear();
    m_loadings.clear();
    SceneManager::SetAsyncLoadFrames(c.loadFrames);
    m_loader->LoadGame(c.scene);
    int silentFrames = 0;
    bool activeEarly = false;
    for (int frame = 0; frame < 600 && m_loadings.empty(); ++frame) {
      const size_t before = m_events.size();
      Step();
      if (m_events.size() == before) ++silentFrames;
      if (m_loadings.empty() && SceneManager::GetActiveScene()->name() == c.scene &&
          m_events.size() < 100)
        activeEarly = true;
    }
    ASSERT_EQ(m_loadings.size(), 1u);
    EXPECT_EQ(Displays(), Range(1, 100));
    for (const auto& [display, scene] : m_events) EXPECT_EQ(scene, c.scene);
    EXPECT_FALSE(activeEarly) << "the scene was activated before the display reached 100";
    if (c.loadFrames > 1) {
      EXPECT_GT(silentFrames, 50);  // frames where the display had caught up pushed nothing
    } else {
      EXPECT_LE(silentFrames, 2);
    }
    Step();
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), c.scene);
    EXPECT_EQ(m_loadings[0].scene, c.scene);
    EXPECT_GT(m_loadings[0].seconds, 100.0f / 60 - 0.05f);  // at least a frame per step
    EXPECT_EQ(Shown(), c.panel);
  }
}

TEST_F(LoadScenceTest, BuiltInScenesGoThroughTheEngineEvenWithContentPackages) {
  SceneList(kAllScenes);
  int packageLoads = 0;
  LoadScence::loadPackageScene.Fill(
      [&packageLoads](const std::string&, LoadScence::PackageCompletion done) {
        ++packageLoads;
        done("", true, {});
      });
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  m_loader->LoadGame("Arena");
  StepUntilLogged();
  EXPECT_EQ(packageLoads, 0);
  EXPECT_EQ(m_events.front().first, 1);  // the package path would have pushed 0 first

  // A scene outside the scene list comes from the packages.
  m_events.clear();
  m_loadings.clear();
  m_loader->LoadGame("Harbor");
  StepUntilLogged();
  EXPECT_EQ(packageLoads, 1);
  EXPECT_EQ(Displays(), Range(0, 100));
}

TEST_F(LoadScenceTest, WithoutContentPackagesEveryNameGoesToTheEngine) {
  SceneList(kAllScenes);
  int packageLoads = 0;
  LoadScence::loadPackageScene.Fill(
      [&packageLoads](const std::string&, LoadScence::PackageCompletion) { ++packageLoads; });
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  m_loader->LoadGame("Harbor");  // not a known scene: refused, logged, nothing waits
  StepFrames(5);
  EXPECT_EQ(packageLoads, 0);
  EXPECT_TRUE(m_events.empty());
  EXPECT_TRUE(m_loadings.empty());
  EXPECT_EQ(log().Count(LogType::Error, "LoadScence: scene 'Harbor'"), 1);
  // The loader goes on working.
  m_loader->LoadGame("City");
  StepUntilLogged();
  EXPECT_EQ(Displays(), Range(1, 100));
}

TEST_F(LoadScenceTest, PackageScenesCountWhileLoadingAndFinishOnePerFrame) {
  SceneList(kAllScenes);
  LoadScence::PackageCompletion pending;
  std::string asked;
  LoadScence::loadPackageScene.Fill(
      [&](const std::string& scene, LoadScence::PackageCompletion done) {
        asked = scene;
        pending = std::move(done);
      });
  m_loader->LoadGame("City_Pkg");
  EXPECT_EQ(Displays(), std::vector<int>{0});  // at once
  EXPECT_TRUE(asked.empty());                  // asked on the next frame
  Step();
  EXPECT_EQ(asked, "City_Pkg");
  EXPECT_EQ(Displays(), (std::vector<int>{0, 1}));
  StepFrames(9);
  EXPECT_EQ(Displays(), Range(0, 10));
  EXPECT_FALSE(m_loader->isLoad());
  pending("City_Pkg", true, {});
  EXPECT_TRUE(m_loader->isLoad());
  const int frames = StepUntilLogged();
  EXPECT_EQ(Displays(), Range(0, 100));
  EXPECT_EQ(frames, 91);  // 11..100, one per frame, then the end
  EXPECT_EQ(Shown(), "");
}

TEST_F(LoadScenceTest, APackageLoadThatTakesLongStaysBelowAHundredUntilLoaded) {
  SceneList({"Start"});
  LoadScence::PackageCompletion pending;
  LoadScence::loadPackageScene.Fill(
      [&](const std::string&, LoadScence::PackageCompletion done) { pending = std::move(done); });
  m_loader->LoadGame("City");
  StepFrames(150);
  EXPECT_EQ(Displays(), Range(0, 99));  // no value pushed twice, none above 99
  EXPECT_TRUE(m_loadings.empty());
  EXPECT_EQ(Shown(), "");
  pending("City", true, {});
  StepUntilLogged();
  EXPECT_EQ(Displays(), Range(0, 100));
  ASSERT_EQ(m_loadings.size(), 1u);
  EXPECT_EQ(Shown(), "p_citymainPanel");
}

TEST_F(LoadScenceTest, OverlappingPackageLoadsEachWaitForTheirOwnScene) {
  SceneList({"Start"});
  std::map<std::string, LoadScence::PackageCompletion> pending;
  LoadScence::loadPackageScene.Fill(
      [&](const std::string& scene, LoadScence::PackageCompletion done) {
        pending[scene] = std::move(done);
      });
  m_loader->LoadGame("Harbor");
  Step();
  m_loader->LoadGame("Docks");
  StepFrames(3);
  pending["Harbor"]("Harbor", true, {});
  StepFrames(120);
  ASSERT_EQ(m_loadings.size(), 1u);
  EXPECT_EQ(m_loadings[0].scene, "Harbor");
  int docksLast = 0;
  for (const auto& [display, scene] : m_events)
    if (scene == "Docks") docksLast = display;
  EXPECT_EQ(docksLast, 99);  // still waiting for its own package
  pending["Docks"]("Docks", true, {});
  StepFrames(5);
  ASSERT_EQ(m_loadings.size(), 2u);
  EXPECT_EQ(m_loadings[1].scene, "Docks");
}

TEST_F(LoadScenceTest, PanelsStillLoadingHoldTheLastStep) {
  SceneList({"Start", "City"});
  ui::PanelManager* panels = ui::PanelManager::Instance();
  ASSERT_NE(panels, nullptr);

  // Engine path: one frame of delay, one request.
  m_loader->LoadGame("City");
  ASSERT_TRUE(StepFramesUntil([&] { return m_events.size() == 99; }, 400));
  panels->m_LoadingUI = {"p_citymainPanel"};
  Step();
  EXPECT_EQ(m_events.size(), 99u);  // the frame of the check: no event yet
  Step();
  EXPECT_EQ(m_events.size(), 100u);
  EXPECT_EQ(Shown(), "p_citymainPanel");
  panels->m_LoadingUI.clear();
  StepUntilLogged();

  // Package path: the request repeats every frame until nothing is loading.
  m_events.clear();
  m_loadings.clear();
  LoadScence::loadPackageScene.Fill(
      [](const std::string&, LoadScence::PackageCompletion done) { done("LaunchGame", true, {}); });
  m_loader->LoadGame("LaunchGame");
  ASSERT_TRUE(StepFramesUntil([&] { return m_events.size() == 100; }, 400));
  panels->m_LoadingUI = {"p_loginPanel"};
  StepFrames(4);
  EXPECT_EQ(m_events.size(), 100u);
  // 0..99 pushed; from the step to 100 on, one request per frame.
  EXPECT_EQ(Shown(), "p_loginPanel,p_loginPanel,p_loginPanel,p_loginPanel");
  panels->m_LoadingUI.clear();
  StepUntilLogged();
  EXPECT_EQ(Displays(), Range(0, 100));
  EXPECT_EQ(Shown(), "p_loginPanel");
  ASSERT_EQ(m_loadings.size(), 1u);
}

}  // namespace
}  // namespace widgets
