// The real start-up fills every seam the seam registry lists, and every slot of the services it
// composes (the update flow's platform, the login manager's services and the scripts'
// utilities). A seam or slot left empty on purpose is listed with the reason; once it is filled,
// its reason goes.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/util.h"
#include "assets/particle_info.h"
#include "engine/seam.h"
#include "net/game_socket_client.h"
#include "net/net_managerto_lua.h"
#include "platform/agora_manager.h"
#include "platform/bi_log.h"
#include "platform/game_quality.h"
#include "platform/game_quality_setting.h"
#include "platform/iap_manager.h"
#include "schema/group_file.h"
#include "schema/xml_row.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "ui/panel_manager.h"
#include "update/update_platform.h"
#include "update/update_proxy.h"
#include "widgets/media/audio_mgr.h"
#include "widgets/screen/screen_adapters.h"

namespace app {
namespace {

struct Seam {
  std::string name;
  bool filled;
  // Why the slot stays empty; empty: the start-up must fill it.
  std::string_view reason;
};

#define HOST_SEAM(group, services, slot, reason) \
  Seam { group "." #slot, static_cast<bool>((services).slot), reason }

// Every slot of these service sets is a std::function, all of one size.
template <typename Services>
constexpr std::size_t SlotsOf() {
  return sizeof(Services) / sizeof(std::function<void()>);
}

class SeamsFilledTest : public StartupTest {};

TEST_F(SeamsFilledTest, TheStartUpFillsEverySlotOrSaysWhyNot) {
  InstallSeams();
  const update::UpdatePlatform& up = update::Platform();
  const net::NetManagertoLua::Services& login = net::NetManagertoLua::TheServicesForScripts();
  const UtilServices& util = *Util::services;
  const std::vector<Seam> updatePlatform = {
      HOST_SEAM("update::Platform", up, post, ""),
      HOST_SEAM("update::Platform", up, pluginToolInstance, ""),
      HOST_SEAM("update::Platform", up, copyAFile, ""),
      HOST_SEAM("update::Platform", up, assetFileExist, ""),
      HOST_SEAM("update::Platform", up, freeDiskSize, ""),
      HOST_SEAM("update::Platform", up, openURL, ""),
      HOST_SEAM("update::Platform", up, setLoginProcessBI, ""),
  };
  const std::vector<Seam> loginServices = {
      HOST_SEAM("NetManagertoLua", login, addPassportHandler, ""),
      HOST_SEAM("NetManagertoLua", login, login, ""),
      HOST_SEAM("NetManagertoLua", login, resetAccount, ""),
      HOST_SEAM("NetManagertoLua", login, bindAccount, ""),
      HOST_SEAM("NetManagertoLua", login, offlineUserQvid, ""),
      HOST_SEAM("NetManagertoLua", login, deviceId, ""),
      HOST_SEAM("NetManagertoLua", login, closeCmsH5, ""),
      HOST_SEAM("NetManagertoLua", login, activePanelNames, ""),
      HOST_SEAM("NetManagertoLua", login, destroyPanel, ""),
      HOST_SEAM("NetManagertoLua", login, androidId,
                "the Android secure setting: empty answers the failure of every other platform"),
      HOST_SEAM("NetManagertoLua", login, ip, ""),
      HOST_SEAM("NetManagertoLua", login, osVersion, ""),
      HOST_SEAM("NetManagertoLua", login, region, ""),
      HOST_SEAM("NetManagertoLua", login, ageMode, ""),
      HOST_SEAM("NetManagertoLua", login, toggleDebug, ""),
      HOST_SEAM("NetManagertoLua", login, restartApp, ""),
      HOST_SEAM("NetManagertoLua", login, registerWidgetActiveNotice, ""),
      HOST_SEAM("NetManagertoLua", login, unregisterWidgetActiveNotice, ""),
      HOST_SEAM("NetManagertoLua", login, registerImageGrayNotice, ""),
      HOST_SEAM("NetManagertoLua", login, unregisterImageGrayNotice, ""),
      HOST_SEAM("NetManagertoLua", login, analyticsQvid, ""),
      HOST_SEAM("NetManagertoLua", login, showWebView, ""),
      HOST_SEAM("NetManagertoLua", login, biLogGuid, ""),
      HOST_SEAM("NetManagertoLua", login, biLogPlot, ""),
      HOST_SEAM("NetManagertoLua", login, biLogMapTaskClick, ""),
      HOST_SEAM("NetManagertoLua", login, biLogNaming, ""),
      HOST_SEAM("NetManagertoLua", login, biPushMessage, ""),
      HOST_SEAM("NetManagertoLua", login, setLoginProcessBI, ""),
      HOST_SEAM("NetManagertoLua", login, firebaseToken, ""),
      HOST_SEAM("NetManagertoLua", login, panelObject, ""),
      HOST_SEAM("NetManagertoLua", login, loadGame, ""),
      HOST_SEAM("NetManagertoLua", login, setPortrait, ""),
      HOST_SEAM("NetManagertoLua", login, getPortrait, ""),
      HOST_SEAM("NetManagertoLua", login, gameSceneName, ""),
  };
  const std::vector<Seam> utilServices = {
      HOST_SEAM("Util", util, appVersion, ""),
      HOST_SEAM("Util", util, appVersionInt, ""),
      HOST_SEAM("Util", util, resourceVersion, ""),
      HOST_SEAM("Util", util, serviceVersion, ""),
      HOST_SEAM("Util", util, netState, ""),
      HOST_SEAM("Util", util, pingValue, ""),
      HOST_SEAM("Util", util, battery, ""),
      HOST_SEAM("Util", util, appIsExist, ""),
      HOST_SEAM("Util", util, copyToClipboard, ""),
      HOST_SEAM("Util", util, playBgMusic, ""),
      HOST_SEAM("Util", util, stopBgAudio, ""),
      HOST_SEAM("Util", util, playEffSound, ""),
      HOST_SEAM("Util", util, stopEffSound, ""),
      HOST_SEAM("Util", util, stopAllEffSound, ""),
      HOST_SEAM("Util", util, changeAudioVolume, ""),
      HOST_SEAM("Util", util, vibrate, ""),
      HOST_SEAM("Util", util, biLog, ""),
      HOST_SEAM("Util", util, initRoleInfo, ""),
      HOST_SEAM("Util", util, setRoleName, ""),
      HOST_SEAM("Util", util, setRoleLevel, ""),
      HOST_SEAM("Util", util, startLoadServiceConf, ""),
      HOST_SEAM("Util", util, serverListInfoBytes, ""),
  };
  // A slot added to a set and not to its table shows here.
  EXPECT_EQ(updatePlatform.size(), SlotsOf<update::UpdatePlatform>());
  EXPECT_EQ(loginServices.size(), SlotsOf<net::NetManagertoLua::Services>());
  EXPECT_EQ(utilServices.size(), SlotsOf<UtilServices>());
  for (const std::vector<Seam>* table : {&updatePlatform, &loginServices, &utilServices}) {
    for (const Seam& seam : *table) {
      if (seam.reason.empty()) {
        EXPECT_TRUE(seam.filled) << seam.name << " is left empty by the start-up";
      } else {
        EXPECT_FALSE(seam.filled) << seam.name << " is filled: its reason goes";
      }
    }
  }
}

// Every seam the registry lists, by its name: the real start-up fills it, or the table says who
// fills it instead or why it stays empty (a row whose seam is filled, or that names no seam, is
// stale and fails). The one reset empties them all.
TEST_F(SeamsFilledTest, EverySeamTheRegistryListsIsFilledOrSaysWhyNot) {
  constexpr std::string_view kPanelSetUp = "filled by the registry's panel set-up while it lives";
  constexpr std::string_view kViewLoaders = "filled by the panel set-up (installViewLoaders)";
  constexpr std::string_view kNoHeadPositions = "nothing provides an entity's head position yet";
  // The seams the start-up leaves empty, with the reason.
  const std::map<std::string, std::string_view, std::less<>> leftEmpty = {
      {"LuaBundleSource.current", "the asset facade registers its own while it lives"},
      {"AssetRequestHost.current", "the asset manager installs itself while it lives"},
      {"LuaHotfixSettings.keyInput", "the headless host has no keyboard"},
      {"PokerTableFocusStateMgr.callLuaFunc",
       "empty, the call goes to the Lua host among the scene objects"},
      {"update.screenTap", "the host program fills it: its timeline of the update flow"},
      {"PanelManager.callLuaFuncAdapter", kPanelSetUp},
      {"PanelManager.getCameraScale", kPanelSetUp},
      {"UIParticle.getParticleManagerFakeNum", kPanelSetUp},
      {"PanelManager.getGetHeadPosition", kNoHeadPositions},
      {"UIEntityPos.s_GetEntityHeadPosHandler", kNoHeadPositions},
      {"UIIcon.loadRenderTextureAtlas", "filled by the atlas manager while it lives"},
      {"UITexture.loadTextureRes", kViewLoaders},
      {"UISpine.loadSpineRes", kViewLoaders},
      {"UIParticle.loadParticleRes", kViewLoaders},
      {"LoadScence.loadPackageScene", "empty loads content-package scenes through SceneResMgr"},
  };
  const std::vector<engine::SeamState> before = engine::ListSeams();
  ASSERT_FALSE(before.empty());
  for (const engine::SeamState& seam : before) EXPECT_FALSE(seam.filled) << seam.name;

  InstallSeams();
  std::set<std::string, std::less<>> listed;
  for (const engine::SeamState& seam : engine::ListSeams()) {
    listed.insert(seam.name);
    const auto reason = leftEmpty.find(seam.name);
    if (reason == leftEmpty.end()) {
      EXPECT_TRUE(seam.filled) << seam.name << " is left empty by the start-up";
    } else {
      EXPECT_FALSE(seam.filled) << seam.name << " is filled: its reason goes";
    }
  }
  for (const auto& [name, reason] : leftEmpty)
    EXPECT_TRUE(listed.contains(name)) << name << " is not a seam of the registry";

  // What some of them hold: the local notices are the update proxy's envelopes, the configuration
  // store reads the template rows' XML form and resolves their stored type names (they are no
  // generated classes), the purchase service's debug flag stays empty (it
  // reads the application constants' flag), and the view loaders come with the panel set-up.
  EXPECT_EQ(net::GameSocketClient::funcMessageToBytes(5), update::UpdateProxy::MessageToBytes(5));
  EXPECT_NE(*schema::xmlFormCheck, nullptr);
  ASSERT_NE(*schema::groupTypeLookup, nullptr);
  const google::protobuf::Descriptor* row =
      (*schema::groupTypeLookup)("Velotra.Common.Config.PBWeaponConfig");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->file()->name(), "gamedata/proto/weapon_map_rows.proto");
  EXPECT_TRUE(platform::IAPManager::services->qvid);
  EXPECT_FALSE(platform::IAPManager::services->isDebug);
  EXPECT_TRUE(platform::BILog::tickSources->fps && platform::BILog::tickSources->ping &&
              platform::BILog::tickSources->activePanelNames);
  // The effects' particle level is the platform's quality row's (1 while none is chosen).
  EXPECT_EQ(assets::GameQuality::ParticleLevel(), 1);
  platform::GameQuality::SetParticleEffect(2);
  EXPECT_EQ(assets::GameQuality::ParticleLevel(), 2);
  // The layout code's white list is the stored quality flag.
  EXPECT_FALSE(widgets::ScreenAdaptHooks::qualityWhiteList());
  platform::GameQualitySetting::SetQualityWhiteList(true);
  EXPECT_TRUE(widgets::ScreenAdaptHooks::qualityWhiteList());
  ui::PanelManager::Instance()->Initialize();
  for (std::string_view name :
       {"UITexture.loadTextureRes", "UISpine.loadSpineRes", "UIParticle.loadParticleRes"})
    EXPECT_TRUE(engine::FindSeam(name)->Filled()) << name;

  ResetHostForTesting();
  for (const engine::SeamState& seam : engine::ListSeams()) EXPECT_FALSE(seam.filled) << seam.name;
}

TEST_F(SeamsFilledTest, TheAudioManagerReadsWhetherTheVoiceChatIsInAChannel) {
  InstallSeams();
  ASSERT_TRUE(widgets::AudioMgr::inVoiceRoom);
  EXPECT_FALSE(widgets::AudioMgr::inVoiceRoom());  // no voice chat manager yet
  platform::AgoraManager::Instance()->SetInRoom(true);
  EXPECT_TRUE(widgets::AudioMgr::inVoiceRoom());
  platform::AgoraManager::Instance()->SetInRoom(false);
  EXPECT_FALSE(widgets::AudioMgr::inVoiceRoom());
}

#undef HOST_SEAM

}  // namespace
}  // namespace app
