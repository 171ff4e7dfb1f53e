// The real start-up fills the seams of the panels, the widgets and the platform services through
// their composers, each by its name in the seam registry; a seam the start-up leaves to someone
// else, or to nobody yet, is listed with the reason. The one reset empties every one of them.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/seam.h"
#include "platform/bi_log.h"
#include "platform/iap_manager.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "ui/panel_manager.h"

namespace app {
namespace {

struct Expected {
  std::string_view name;
  // Why the start-up leaves the seam empty; empty: the start-up must fill it.
  std::string_view reason;
};

constexpr std::string_view kPanelSetUp = "filled by the registry's panel set-up while it lives";
constexpr std::string_view kViewLoaders = "filled by the panel set-up (installViewLoaders)";
constexpr std::string_view kNoHeadPositions = "nothing provides an entity's head position yet";

class ViewPlatformSeamsTest : public StartupTest {};

TEST_F(ViewPlatformSeamsTest, TheStartUpFillsEverySeamOrSaysWhyNot) {
  const std::vector<Expected> seams = {
      {"PanelManager.installViewLoaders", ""},
      {"PanelManager.callLuaFuncAdapter", kPanelSetUp},
      {"PanelManager.getCameraScale", kPanelSetUp},
      {"UIParticle.getParticleManagerFakeNum", kPanelSetUp},
      {"PanelManager.getGetHeadPosition", kNoHeadPositions},
      {"UIEntityPos.s_GetEntityHeadPosHandler", kNoHeadPositions},
      {"PanelManager.worldToUIWorld", "nothing projects the world to the UI yet"},
      {"UIIcon.loadRenderTextureAtlas", "filled by the atlas manager while it lives"},
      {"UITexture.loadTextureRes", kViewLoaders},
      {"UISpine.loadSpineRes", kViewLoaders},
      {"UIParticle.loadParticleRes", kViewLoaders},
      {"LoadScence.biLogLoading", ""},
      {"LoadScence.loadPackageScene", "empty loads content-package scenes through SceneResMgr"},
      {"ScreenAdaptHooks.isNotchScreen", ""},
      {"ScreenAdaptHooks.offsetSafeArea", ""},
      {"ScreenAdaptHooks.statusBarHidden", ""},
      {"ScreenAdaptHooks.qualityWhiteList", "the quality settings are not built yet"},
      {"IAPManager.services", ""},
      {"BILog.tickSources", ""},
      {"YLSDK_Passport.appleProvider", "the Sign in with Apple provider is not built yet"},
      {"YLSDK_Passport.socialProvider", "the social login provider is not built yet"},
  };
  InstallSeams();
  for (const Expected& e : seams) {
    const engine::SeamBase* seam = engine::FindSeam(e.name);
    ASSERT_NE(seam, nullptr) << e.name << " is not in the registry";
    EXPECT_EQ(seam->Filled(), e.reason.empty()) << e.name << ": " << e.reason;
  }
  // The composed services fill each of their slots, but the purchase service's debug flag: empty
  // reads the application constants' flag.
  EXPECT_TRUE(platform::IAPManager::services->qvid);
  EXPECT_FALSE(platform::IAPManager::services->isDebug);
  EXPECT_TRUE(platform::BILog::tickSources->fps && platform::BILog::tickSources->ping &&
              platform::BILog::tickSources->activePanelNames);
  // The view loaders come with the panel set-up.
  ui::PanelManager::Instance()->Initialize();
  for (std::string_view name :
       {"UITexture.loadTextureRes", "UISpine.loadSpineRes", "UIParticle.loadParticleRes"})
    EXPECT_TRUE(engine::FindSeam(name)->Filled()) << name;

  ResetHostForTesting();
  for (const Expected& e : seams) EXPECT_FALSE(engine::FindSeam(e.name)->Filled()) << e.name;
}

}  // namespace
}  // namespace app
