#include "assets/audio_res_mgr.h"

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
#include "engine/handle.h"
#include "engine/media_clip.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// Editor mode over an authoring folder with one sound file.
class AudioResMgrTest : public testing_support::EngineTest {
 protected:
  AudioResMgrTest() {
    fs::path project = temp.path() / "project";
    fs::create_directories(project / "Assets/Arts/audio");
    std::ofstream(project / "Assets/Arts/audio/click.wav", std::ios::binary) << "RIFF....";
    engine::ApplicationFacts facts;
    facts.dataPath = (project / "Assets").string();
    engine::Application::Configure(facts);
    AssetManager::ResetForTesting();
    AssetVelotra::ResetForTesting();
    AudioResMgr::ResetForTesting();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
    EXPECT_NE(AssetVelotra::Instance(), nullptr);
    mgr = AudioResMgr::Instance();
  }
  ~AudioResMgrTest() override {
    if (AudioResMgr::HasInstance()) AudioResMgr::Instance()->Release();
    if (AssetVelotra::HasInstance()) AssetVelotra::Instance()->Release();
    if (AssetManager::HasInstance()) AssetManager::Instance()->Release();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  // Asks for a clip and steps until the callback ran; null when it never did.
  engine::AudioClip* Get(const std::string& key, bool accept = true) {
    bool called = false;
    engine::AudioClip* got = nullptr;
    mgr->LoadRes(key, nullptr, [&](const std::string&, engine::AudioClip* clip) {
      called = true;
      got = clip;
      return accept;
    });
    if (!called) StepFramesUntil([&called] { return called; }, 10);
    return got;
  }

  testing_support::TempDir temp{"audio"};
  AudioResMgr* mgr = nullptr;
};

TEST_F(AudioResMgrTest, FirstLoadIsTheTemplateThenCopiesAndIdleClips) {
  engine::AudioClip* first = Get("click");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "_t_click");
  EXPECT_TRUE(mgr->HasTemplete("click"));
  // The template's copy comes in the same call, named by the number of clips in use; a refusing
  // caller's clip is counted all the same.
  engine::AudioClip* second = nullptr;
  mgr->LoadRes("click", nullptr, [&second](const std::string&, engine::AudioClip* clip) {
    second = clip;
    return false;
  });
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->name(), "1");
  EXPECT_EQ(mgr->ActiveCount("click"), 2);

  mgr->AddCache("click", first);
  mgr->AddCache("click", second);
  EXPECT_EQ(mgr->IdleCount("click"), 2);
  EXPECT_EQ(mgr->UselessList(), std::vector<std::string>{"click"});
  // An idle clip is handed out at once and takes the key out of the useless list.
  EXPECT_EQ(Get("click"), second);
  EXPECT_TRUE(mgr->UselessList().empty());
  mgr->AddCache("click", second);
  EXPECT_EQ(mgr->UselessList(), std::vector<std::string>{"click"});
}

TEST_F(AudioResMgrTest, ClearUselessDestroysIdleClipsAndTheTemplateAtOnce) {
  engine::Handle<engine::AudioClip> first(Get("click"));
  engine::Handle<engine::AudioClip> copy(Get("click"));
  engine::Handle<engine::AudioClip> third(Get("click"));
  ASSERT_TRUE(first.get() && copy.get() && third.get());
  mgr->AddCache("click", first.get());
  mgr->AddCache("click", copy.get());
  mgr->AddCache("click", third.get());  // beyond the cap of 2: destroyed
  EXPECT_EQ(mgr->IdleCount("click"), 2);
  EXPECT_EQ(mgr->ActiveCount("click"), 0);
  mgr->ClearUseless("click");
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(copy.get(), nullptr);
  EXPECT_FALSE(mgr->HasTemplete("click"));
  EXPECT_EQ(mgr->IdleCount("click"), 0);
  EXPECT_TRUE(mgr->UselessList().empty());
  // Without template the next one is loaded again.
  engine::AudioClip* again = Get("click");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name(), "_t_click");
}

TEST_F(AudioResMgrTest, EmptyKeysFailedLoadsAndThrowingCallbacks) {
  bool emptyCalled = false;
  mgr->LoadRes("", nullptr, [&emptyCalled](const std::string& k, engine::AudioClip* clip) {
    emptyCalled = k.empty() && clip == nullptr;
    return true;
  });
  EXPECT_TRUE(emptyCalled);

  bool missingCalled = false;
  mgr->LoadRes("missing", nullptr, [&missingCalled](const std::string&, engine::AudioClip*) {
    missingCalled = true;
    return true;
  });
  StepFrames(5);
  EXPECT_FALSE(missingCalled);

  ASSERT_NE(Get("click"), nullptr);  // the template, in use
  mgr->LoadRes("click", nullptr, [](const std::string&, engine::AudioClip*) -> bool {
    throw std::runtime_error("no mixer");
  });
  EXPECT_EQ(mgr->ActiveCount("click"), 1);
  EXPECT_EQ(mgr->IdleCount("click"), 1);
}

}  // namespace
}  // namespace assets
