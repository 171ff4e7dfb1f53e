// The application layer's seams: the scripts' helpers reach the Lua host, the configuration store,
// the game-server connection, the update flow and the analytics log through them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_const.h"
#include "app/cs_to_lua_helper.h"
#include "app/localization_assistant.h"
#include "app/lua_helper.h"
#include "app/lua_manager.h"
#include "app/util.h"
#include "net/net_manager.h"
#include "phone/attribution_sdk.h"
#include "platform/bi_log.h"
#include "platform/net_work_monitor.h"
#include "platform/plugin_tool.h"
#include "platform/vibration.h"
#include "schema/game_config_manager.h"
#include "schema/proto/envelope.pb.h"
#include "startup/app_facade.h"
#include "startup/composers.h"
#include "update/service_manager.h"
#include "widgets/media/audio_mgr.h"

namespace app {
namespace {

schema::GameConfigManager* ConfigManager() {
  return schema::GameConfigManager::HasInstance() ? schema::GameConfigManager::Instance() : nullptr;
}

// The localization's side of the configuration store: the manager while it lives.
class LocalizationConfigStore : public ILocalizationConfigStore {
 public:
  void RestSheetDataByBlockName(const std::string& block_name) override {
    if (schema::GameConfigManager* config = ConfigManager())
      config->RestSheetDataByBlockName(block_name);
  }
  std::optional<LocalTextList> GetLocalTextList(const std::string& xmlName) override {
    schema::GameConfigManager* config = ConfigManager();
    if (!config) return std::nullopt;
    auto source = config->GetXmlByName<Velotra::Common::Config::PBLocalTextList>(xmlName);
    if (!source) return std::nullopt;
    LocalTextList list;
    list.language_type = source->language_type();
    for (const auto& text : source->texts()) {
      list.texts.push_back(LocalText{text.text_id(), text.text(), text.path()});
    }
    return list;
  }
};

// The scripts' raw configuration reads, from the configuration manager while it lives.
LuaHelperConfigSource LuaHelperConfig() {
  LuaHelperConfigSource s;
  s.getXml = [](std::string_view name, std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetXMLBytes(name, type) : std::nullopt;
  };
  s.getISheet = [](std::uint32_t id, std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetISheetBytes(id, type) : std::nullopt;
  };
  s.getSSheet = [](std::string_view language, std::string_view key,
                   std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetSheetBytesLanguage(language, key, type) : std::nullopt;
  };
  s.getMessageCode = [](std::int32_t code, std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetSheetBytes(schema::GameConfigManager::MsgCodeSheetNameString, code, type)
             : std::nullopt;
  };
  s.restSheetDataByBlockName = [](std::string_view name) {
    if (auto* c = ConfigManager()) c->RestSheetDataByBlockName(name);
  };
  return s;
}

// The scripts' utilities: the packaged version record, the service manager, the connection's last
// ping, the network monitor, the studio plugin, the vibration plugin, the analytics log's text
// events and role, and the audio manager.
UtilServices UtilFromUpperLayers() {
  UtilServices util;
  util.appVersion = [] { return update::ServiceManager::PackResVersion().AppVersionTxt(); };
  util.appVersionInt = [] { return update::ServiceManager::AppVersion(); };
  util.resourceVersion = [] { return update::ServiceManager::PackResVersion().ResVersionInt(); };
  util.serviceVersion = [] { return update::ServiceManager::GetInstance().ResVersionString(); };
  util.startLoadServiceConf = [](std::function<void(int)> done) {
    update::ServiceManager::GetInstance().StartLoadServiceConf(std::move(done));
  };
  util.pingValue = [] { return net::NetManager::GetInstance()->PingValue; };
  // The network monitor's state and the studio plugin's battery, installed apps and clipboard.
  util.netState = [] {
    return static_cast<int>(platform::NetWorkMonitor::GetInstance()->currentNetState());
  };
  util.battery = [] { return platform::PluginTool::instance().GetBatLevel(); };
  util.appIsExist = [](const std::string& package) {
    return platform::PluginTool::instance().AppIsExist(package);
  };
  util.copyToClipboard = [](const std::string& text) {
    platform::PluginTool::instance().CopyToClipboard(text);
  };
  util.vibrate = [] { platform::Vibration::VibratePeek(); };
  util.serverListInfoBytes = []() -> std::optional<std::vector<std::uint8_t>> {
    std::optional<std::string> bytes =
        update::ServiceManager::GetInstance().GetServerListInfoBytes();
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  };
  util.biLog = [](const std::string& msgType, const std::string& msg) {
    platform::BILog::Log(msgType, msg);
  };
  util.initRoleInfo = [](const std::string& qvid, const std::string& roleId,
                         const std::string& roleName, int serverId, int roleLevel) {
    platform::BILog::InitRoleInfo(qvid, roleId, roleName, serverId, roleLevel);
  };
  util.setRoleName = [](const std::string& name) { platform::BILog::SetRoleName(name); };
  util.setRoleLevel = [](int level) { platform::BILog::SetRoleLevel(level); };
  // The audio functions go to the audio manager while it lives.
  using widgets::AudioMgr;
  auto audio = [] { return AudioMgr::IsReleased() ? nullptr : AudioMgr::Instance(); };
  util.playBgMusic = [audio](const std::string& name) {
    if (AudioMgr* m = audio()) m->CreateMusic(name);
  };
  util.stopBgAudio = [audio] {
    if (AudioMgr* m = audio()) m->StopMusic();
  };
  util.playEffSound = [audio](const std::string& name) {
    if (AudioMgr* m = audio()) m->CreateSound(name);
  };
  util.stopEffSound = [audio](const std::string& name) {
    if (AudioMgr* m = audio()) m->StopAudio(name);
  };
  util.stopAllEffSound = [audio] {
    if (AudioMgr* m = audio()) m->StopAudio();
  };
  util.changeAudioVolume = [audio](float volume) {
    if (AudioMgr* m = audio()) m->ChangeAudioVolume(volume);
  };
  return util;
}

}  // namespace

void ComposeApp() {
  CsToLuaHelper::host.Fill({
      [] { return AppFacade::HasInstance() ? AppFacade::Instance().LuaManager() : nullptr; },
      [] { return AppFacade::HasInstance() && AppFacade::Instance().hasSetupManager; },
      {},  // the account SDK's notifications do nothing
  });
  static LocalizationConfigStore localizationStore;
  LocalizationAssistant::configStore.Fill(&localizationStore);
  LuaHelper::configSource.Fill(LuaHelperConfig());
  LuaHelper::scriptCaller.Fill([](std::string_view funcName, const std::string& arg) {
    if (!AppFacade::HasInstance()) return;
    if (LuaManager* lua = AppFacade::Instance().LuaManager()) lua->CallLuaFunc(funcName, arg);
  });
  // The game-server connection: host-built messages reach the scripts through it.
  CsToLuaHelper::messageHandOver.Fill([](const std::string& key, std::vector<std::uint8_t> bytes) {
    net::NetManager::GetInstance()->HandOverToLua(key, bytes);
  });
  // The update flow's installed resource version for the frame.
  AppConst::localResVersionSource.Fill([] { return update::ServiceManager::LocalResVersion(); });
  // The login request's user tag: the attribution SDK's current record.
  AppConst::attributionSource.Fill([] { return phone::AttributionSdk::ConversionData(); });
  Util::services.Fill(UtilFromUpperLayers());
  // Util's text-keyed configuration rows, in the localization's current language.
  Util::sSheetSource.Fill([](std::string_view id, const google::protobuf::Descriptor* type)
                              -> std::shared_ptr<const google::protobuf::Message> {
    schema::GameConfigManager* config = ConfigManager();
    if (config == nullptr || !LocalizationAssistant::HasInstance()) return nullptr;
    std::optional<std::string> language = LocalizationAssistant::Instance()->CurrentLanguageName();
    if (!language) return nullptr;
    return config->SSheetMessage(id, *language, type);
  });
}

}  // namespace app
