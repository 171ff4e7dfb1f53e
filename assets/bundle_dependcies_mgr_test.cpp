#include "assets/bundle_dependcies_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/engine_fixture.h"

namespace assets {
namespace {

using BT = BundleDependciesMgr::BundleType;

class BundleDependciesMgrTest : public testing_support::EngineTest {
 protected:
  BundleDependciesMgrTest() { BundleDependciesMgr::ResetForTesting(); }
  ~BundleDependciesMgrTest() override {
    BundleDependciesMgr::ResetForTesting();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
};

TEST_F(BundleDependciesMgrTest, InitEndsAtOnceInEitherModeAndRunsTheHandlerOnce) {
  for (auto type : {app::ELoaderType::LoaderType_AssetBundle, app::ELoaderType::LoaderType_Local}) {
    BundleDependciesMgr::ResetForTesting();
    app::ResourcesSetting::LoaderType = type;
    BundleDependciesMgr* m = BundleDependciesMgr::GetInstance();
    EXPECT_EQ(m, BundleDependciesMgr::GetInstance());
    int calls = 0;
    m->Init([&calls] { ++calls; });
    EXPECT_TRUE(m->loaded());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(m->onInitHandler);
    EXPECT_TRUE(RunRoutine(m->Wating(), 1));
    // No manifest is stored: nothing to answer.
    EXPECT_EQ(m->GetParticleRes("ParticleFire"), nullptr);
    EXPECT_EQ(m->GetManifest(BT::Particle), nullptr);
  }
}

TEST_F(BundleDependciesMgrTest, PackagePathsWithTheirDependencies) {
  auto manifest = engine::AssetBundleManifest::Parse(R"({"bundles": [
      {"name": "particle_fire.bundle", "hash": "00000000000000000000000000000000",
       "dependencies": ["shared.bundle"]},
      {"name": "shared.bundle", "hash": "00000000000000000000000000000000",
       "dependencies": ["base.bundle"]},
      {"name": "base.bundle", "hash": "00000000000000000000000000000000", "dependencies": []},
      {"name": "ifix_patch.bundle", "hash": "00000000000000000000000000000000",
       "dependencies": []}]})");
  ASSERT_TRUE(manifest.ok());
  BundleDependciesMgr* m = BundleDependciesMgr::GetInstance();
  m->StoreManifestForTesting(BT::Particle, manifest->get());
  m->StoreManifestForTesting(BT::IFix, manifest->get());
  struct Case {
    std::string res;
    BT type;
    std::vector<std::string> want;  // empty: null
  } cases[] = {
      {"Fire",
       BT::Particle,
       {"particle/particle_fire.bundle", "particle/shared.bundle", "particle/base.bundle"}},
      {"ParticleFire", BT::Particle, {"particle/particlefire.bundle"}},
      {"particleFire", BT::Particle, {"particle/particle_particlefire.bundle"}},
      {"Patch", BT::IFix, {"/ifix_patch.bundle"}},
      {"", BT::Particle, {}},
      {"Fire", BT::Object, {}},
  };
  for (const Case& c : cases) {
    auto got = m->GetRes(c.res, c.type);
    if (c.want.empty()) {
      EXPECT_EQ(got, nullptr) << c.res;
    } else {
      ASSERT_NE(got, nullptr) << c.res;
      EXPECT_EQ(*got, c.want) << c.res;
    }
  }
  m->AddBundleType("", BT::Particle);
  m->AddBundleType("config/particle", BT::None);
  m->AddBundleType("config/particle", BT::Particle);
  EXPECT_EQ(m->AllConfig(), std::vector<std::string>{"config/particle/particle"});
}

}  // namespace
}  // namespace assets
