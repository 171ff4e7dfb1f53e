// The real start-up fills every slot of the services it composes: the update flow's platform,
// the login manager's services and the scripts' utilities. A slot left empty on purpose is
// listed with the reason; once it is filled, its reason goes.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/util.h"
#include "engine/seam.h"
#include "net/net_managerto_lua.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "update/update_platform.h"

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

constexpr std::string_view kNoNetworkMonitor = "the network monitor is not built yet";
constexpr std::string_view kStudioPluginDeviceCalls =
    "the studio plugin's bridge has only its packaged-file calls so far";
constexpr std::string_view kNoAudioPlayback = "the audio manager plays nothing yet";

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
      HOST_SEAM("NetManagertoLua", login, closeCmsH5, "the CMS web panel is not built yet"),
      HOST_SEAM("NetManagertoLua", login, activePanelNames, ""),
      HOST_SEAM("NetManagertoLua", login, destroyPanel, ""),
      HOST_SEAM("NetManagertoLua", login, androidId,
                "the Android secure setting: empty answers the failure of every other platform"),
      HOST_SEAM("NetManagertoLua", login, ip,
                "the device-data plugin is not built yet: empty takes the interfaces' first IPv4"),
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
      HOST_SEAM("Util", util, netState, kNoNetworkMonitor),
      HOST_SEAM("Util", util, pingValue, ""),
      HOST_SEAM("Util", util, battery, kStudioPluginDeviceCalls),
      HOST_SEAM("Util", util, appIsExist, kStudioPluginDeviceCalls),
      HOST_SEAM("Util", util, copyToClipboard, kStudioPluginDeviceCalls),
      HOST_SEAM("Util", util, playBgMusic, kNoAudioPlayback),
      HOST_SEAM("Util", util, stopBgAudio, kNoAudioPlayback),
      HOST_SEAM("Util", util, playEffSound, kNoAudioPlayback),
      HOST_SEAM("Util", util, stopEffSound, kNoAudioPlayback),
      HOST_SEAM("Util", util, stopAllEffSound, kNoAudioPlayback),
      HOST_SEAM("Util", util, changeAudioVolume, kNoAudioPlayback),
      HOST_SEAM("Util", util, vibrate, "the engine has no vibration facility yet"),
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

// The seams of the application layer and the foundation, by their registry names: the composers
// fill each one, or it is named with who fills it instead; the one reset empties them all.
TEST_F(SeamsFilledTest, TheComposersFillTheApplicationAndFoundationSeams) {
  struct Case {
    std::string_view name;
    // Who fills it instead of the start-up; empty: the start-up must.
    std::string_view reason;
  };
  const Case cases[] = {
      {"AppConst.attributionSource", ""},
      {"AppConst.localResVersionSource", ""},
      {"CsToLuaHelper.host", ""},
      {"CsToLuaHelper.messageHandOver", ""},
      {"LocalizationAssistant.configStore", ""},
      {"LuaHelper.configSource", ""},
      {"LuaHelper.scriptCaller", ""},
      {"Util.services", ""},
      {"Util.sSheetSource", ""},
      {"LogManager.outputFactories", ""},
      {"LuaBundleSource.current", "the asset facade registers its own while it lives"},
      {"LuaHotfixSettings.keyInput", "the headless host has no keyboard"},
      {"PokerTableFocusStateMgr.callLuaFunc",
       "empty, the call goes to the Lua host among the scene objects"},
  };
  InstallSeams();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::SeamBase* seam = engine::FindSeam(c.name);
    ASSERT_NE(seam, nullptr) << "no seam of that name";
    EXPECT_EQ(seam->Filled(), c.reason.empty());
  }
  ResetHostForTesting();
  for (const Case& c : cases) EXPECT_FALSE(engine::FindSeam(c.name)->Filled()) << c.name;
}

#undef HOST_SEAM

}  // namespace
}  // namespace app
