#include "assets/vedio_res_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/media_clip.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// Editor mode over an authoring folder with one video file.
class VedioResMgrTest : public testing_support::EngineTest {
 protected:
  VedioResMgrTest() {
    fs::path project = temp.path() / "project";
    fs::create_directories(project / "Assets/Arts/vedio");
    std::ofstream(project / "Assets/Arts/vedio/intro.mp4", std::ios::binary) << "0123456789";
    engine::ApplicationFacts facts;
    facts.dataPath = (project / "Assets").string();
    engine::Application::Configure(facts);
    AssetManager::ResetForTesting();
    AssetVelotra::ResetForTesting();
    VedioResMgr::ResetForTesting();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
    EXPECT_NE(AssetVelotra::Instance(), nullptr);
  }
  ~VedioResMgrTest() override {
    if (VedioResMgr::HasInstance()) VedioResMgr::Instance()->Release();
    if (AssetVelotra::HasInstance()) AssetVelotra::Instance()->Release();
    if (AssetManager::HasInstance()) AssetManager::Instance()->Release();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  testing_support::TempDir temp{"vedio"};
};

TEST_F(VedioResMgrTest, CallsBackWithTheNamedClipOrNullAndTheArguments) {
  struct Case {
    std::string name;
    bool found;
  };
  for (const Case& c : {Case{"intro", true}, Case{"missing", false}}) {
    SCOPED_TRACE(c.name);
    log().Clear();
    std::vector<std::string> got;
    VedioResMgr::Instance()->LoadVedio(
        c.name,
        [&got](const std::string& n, engine::VideoClip* clip, const std::vector<std::any>& args) {
          got.push_back(n + ":" +
                        (clip ? clip->name() + "/" + std::to_string(clip->byteLength())
                              : std::string("null")) +
                        ":" + std::to_string(args.size()));
        },
        {std::any(7)});
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(StepFramesUntil([&got] { return !got.empty(); }, 10));
    EXPECT_EQ(got, std::vector<std::string>{
                       c.name + ":" + (c.found ? c.name + "/10" : std::string("null")) + ":1"});
    EXPECT_EQ(log().Count(engine::LogType::Warning, "load video clip failed." + c.name),
              c.found ? 0 : 1);
    EXPECT_EQ(log().Count(engine::LogType::Warning, "video asset is not managed yet!"), 1);
  }
}

TEST_F(VedioResMgrTest, AThrowingCallbackIsAWarning) {
  bool called = false;
  VedioResMgr::Instance()->LoadVedio(
      "intro",
      [&called](const std::string&, engine::VideoClip*, const std::vector<std::any>&) {
        called = true;
        throw std::runtime_error("player gone");
      },
      {});
  ASSERT_TRUE(StepFramesUntil([&called] { return called; }, 10));
  EXPECT_EQ(log().Count(engine::LogType::Warning, "player gone"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "video asset is not managed yet!"), 1);
}

}  // namespace
}  // namespace assets
