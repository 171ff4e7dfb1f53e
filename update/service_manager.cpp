#include "update/service_manager.h"

#include <charconv>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/app_const.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/player_prefs.h"
#include "engine/seam.h"
#include "net/http_accessor_manager.h"
#include "update/update_codes.h"
#include "update/update_controller.h"
#include "update/update_ui_control.h"

namespace update {
namespace {

using engine::PlayerPrefs;

std::unique_ptr<ServiceManager>& Shared() {
  static std::unique_ptr<ServiceManager> manager;
  return manager;
}

// Answers that arrive after the object was forgotten (tests) find no object and are dropped.
std::shared_ptr<int>& AliveToken() {
  static std::shared_ptr<int> token = std::make_shared<int>(0);
  return token;
}

template <class F>
auto WhileAlive(F f) {
  return [alive = std::weak_ptr<int>(AliveToken()), f = std::move(f)](auto&&... args) {
    if (alive.expired()) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

// The text of an answer's value: a text as it is, a whole number in decimal; none otherwise.
std::optional<std::string> ValueText(const nlohmann::json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  return std::nullopt;
}

// A port from its decimal text; none for anything else or a value outside 1..65535.
std::optional<int> PortOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  int value = 0;
  const char* end = text->data() + text->size();
  auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

ServiceManager& ServiceManager::GetInstance() {
  HOST_ASSERT_MAIN_THREAD("ServiceManager");
  std::unique_ptr<ServiceManager>& manager = Shared();
  if (!manager) manager.reset(new ServiceManager());
  return *manager;
}

void ServiceManager::ResetForTesting() {
  Shared().reset();
  AliveToken() = std::make_shared<int>(0);
  mResVersion = ResVersion();
}

// ---- server-address discovery ----

void ServiceManager::PostServerAddr(std::function<void(const PostResult&)> handler) {
  const nlohmann::json content = {{"game_id", app::AppConst::GameID}};
  const UpdatePlatform& platform = Platform();
  if (!platform.post) {
    handler(PostResult{});  // no SDK client: answered as a network failure
    return;
  }
  platform.post(app::AppConst::GlobalHttpAddr(), content, WhileAlive(std::move(handler)));
}

void ServiceManager::FirstLoadServerAddr() {
  PostServerAddr([this](const PostResult& result) {
    ylDataResult = result;
    if (ylDataResult_action) YLPassportResultCallback(*ylDataResult, ylDataResult_action);
  });
}

void ServiceManager::StartLoadServiceConf(ServiceDelegate delgt) {
  m_OnServiceConfLoaded = std::move(delgt);
  ylDataResult_action = [this] { LoadResVersion(); };
  if (ylDataResult) YLPassportResultCallback(*ylDataResult, ylDataResult_action);
}

void ServiceManager::LoadServerAddr(Action action) {
  PostServerAddr([this, action = std::move(action)](const PostResult& result) {
    YLPassportResultCallback(result, action);
  });
}

void ServiceManager::RetryLoadServerAddr() {
  LoadServerAddr([this] { LoadResVersion(); });
}

void ServiceManager::YLPassportResultCallback(const PostResult& result, const Action& action) {
  if (result.Code == 0 && result.Data.is_object()) {
    // All four values must be there (the addresses not empty, the ports decimal numbers);
    // nothing is stored otherwise.
    std::optional<std::string> serverAddr = ValueText(result.Data, "server_addr");
    std::optional<std::string> httpAddr = ValueText(result.Data, "http_addr");
    std::optional<int> serverPort = PortOf(ValueText(result.Data, "server_port"));
    std::optional<int> httpPort = PortOf(ValueText(result.Data, "http_port"));
    if (serverAddr && !serverAddr->empty() && httpAddr && !httpAddr->empty() && serverPort &&
        httpPort) {
      app::AppConst::SetServerAddr(*serverAddr);
      app::AppConst::SetServerPort(*serverPort);
      app::AppConst::SetHttpAddr(*httpAddr);
      app::AppConst::SetHttpPort(*httpPort);
      if (action) action();
      return;
    }
    engine::Debug::LogWarning("ServiceManager: the server-address answer lacks an address or port");
  } else if (result.Code == -9999) {
    MessageJson message{"title", "content"};
    const nlohmann::json parsed = nlohmann::json::parse(result.Message, nullptr, false);
    if (parsed.is_object()) {
      engine::Debug::LogWarning(result.Message);
      auto text = [&parsed](const char* key) {
        auto it = parsed.find(key);
        return it != parsed.end() && it->is_string() ? it->get<std::string>() : std::string();
      };
      message = {text("title"), text("content")};
    }
    engine::Debug::LogWarning(message.content);
    if (UpdateUIControl* screen = UpdateUIControl::Instance())
      screen->ShowSingleDialog(message.title, message.content,
                               WhileAlive([this] { RetryLoadServerAddr(); }), "Reconnect");
    if (app::LuaManager* lua = getLuaManager ? getLuaManager() : nullptr) {
      if (bridge::LuaFunction fn = lua->GetFunction("PlayerDataManager.StopService"))
        fn.Call(message.title, message.content, std::string("Reconnect"));
    }
    return;
  } else if (result.Code != 0) {
    engine::Debug::LogWarning(result.Message);
  }
  ReportScreen(UpdateControlState::CC_NotNetwork,
               {static_cast<int>(E_TitleType::E_NoConnect), CCommonErrCode::ERR_VERSION_NO_NEWWORK,
                UpdateAction(WhileAlive([this] { RetryLoadServerAddr(); })), std::monostate{},
                std::string("Reconnect")});
}

// ---- the packaged version file and the update control ----

// The web accessor refuses an address it is still loading, and it is still loading it while it
// delivers that address's answer, where the update flow's immediate retry comes from. A refused
// request therefore goes out again at the engine's next posted-task step, at most kMaxDeferrals
// times in a row; after that the step fails with its code instead of waiting for an answer that
// never comes.
void ServiceManager::SendOrDefer(const std::function<bool()>& send, void (ServiceManager::*again)(),
                                 int failCode) {
  if (send()) {
    m_deferrals = 0;
    return;
  }
  engine::Engine* frame = engine::Engine::CurrentOrNull();
  if (frame && m_deferrals < kMaxDeferrals) {
    ++m_deferrals;
    frame->Post(WhileAlive([this, again] { (this->*again)(); }));
    return;
  }
  m_deferrals = 0;
  engine::Debug::LogWarning("ServiceManager: the web accessor refused the request");
  Complete(failCode);
}

void ServiceManager::LoadResVersion() {
  const std::string url = app::ResourcesPath::streamingAssetWWWPath() + "conf/res_version.xml";
  SendOrDefer(
      [this, &url] {
        return net::HttpAccessorManager::instance()->StartRequestGet(
            url, WhileAlive([this](const std::string& text) { LoadResVersionConfig(text); }),
            kRequestTimeoutMs, false, nullptr);
      },
      &ServiceManager::LoadResVersion, CCommonErrCode::ERR_VERSION_LOAD_VERSIONXML);
}

void ServiceManager::LoadResVersionConfig(const std::string& text) {
  if (text.empty() || text.find("[error]") != std::string::npos) {
    engine::Debug::LogWarning("load res_version.xml Error！！！");
    Complete(CCommonErrCode::ERR_VERSION_LOAD_VERSIONXML);
    return;
  }
  engine::Result<ResVersion> record = XmlConfigManager::GetXmlByStringText<ResVersion>(text);
  if (!record.ok()) {
    engine::Debug::LogWarning("load res_version.xml Error！！！ " + record.status().message());
    Complete(CCommonErrCode::ERR_VERSION_LOAD_VERSIONXML);
    return;
  }
  mResVersion = std::move(record).value();
  RequestUpdateControl();
}

void ServiceManager::RequestUpdateControl() {
  mSrvDataPath.clear();
  SendOrDefer(
      [this] {
        return net::HttpAccessorManager::instance()->StartRequestJson(
            UpdateControlUrl(),
            WhileAlive([this](const std::string& text) { OnUpdateJasonReponse(text); }),
            kRequestTimeoutMs, false, "");
      },
      &ServiceManager::RequestUpdateControl, CCommonErrCode::ERR_VERSION_NO_NEWWORK);
}

void ServiceManager::OnUpdateJasonReponse(const std::string& text) {
  auto fail = [this](const std::string& why) {
    engine::Debug::LogWarning("1.3.7 OnUpdateJasonReponse :" + why);
    Complete(CCommonErrCode::ERR_VERSION_NO_NEWWORK);
  };
  if (text.empty()) return fail("empty answer");
  const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return fail("the answer is not a JSON object");
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return fail("the answer has no \"data\" object");
  auto xml = data->find("cfg_alpha_update");
  if (xml == data->end() || !xml->is_string())
    return fail("the answer has no \"cfg_alpha_update\" text");
  OnUpdateControlResponse(xml->get<std::string>());
}

void ServiceManager::OnUpdateControlResponse(const std::string& text) {
  if (!LoadUpdateControl(text)) Complete(CCommonErrCode::ERR_VERSION_NO_NEWWORK);
}

bool ServiceManager::LoadUpdateControl(const std::string& text) {
  if (text.empty() || text.find("[error]") != std::string::npos) {
    m_UpdateControl.reset();
    return false;
  }
  m_UpdateControl = UpdateControl::Load(text);
  if (!m_UpdateControl) return false;
  PlayerPrefs::SetString(UpdateCtrlKeyRes, text);
  PlayerPrefs::SetInt(ActiveGatewayIDKey, ActiveGatewayID());
  PlayerPrefs::SetInt(UpdateCtrlKey, m_UpdateControl->m_FileVersion);
  PlayerPrefs::SetString(AppUpgradeAddrKey, AppUpgradeAddr());
  PlayerPrefs::Save();
  LoadConfEnd(0);
  return true;
}

void ServiceManager::LoadConfEnd(int code) {
  if (code != 0) {
    Complete(code);
    return;
  }
  // Cleared before the call, so that a completion that starts the chain again keeps its own.
  ServiceDelegate done = std::move(m_OnServiceConfLoaded);
  m_OnServiceConfLoaded = nullptr;
  if (done) done(0);
}

void ServiceManager::Complete(int code) {
  ServiceDelegate done = m_OnServiceConfLoaded;  // kept for the retries
  if (done) done(code);
}

std::optional<std::string> ServiceManager::GetServerListInfoBytes() const {
  if (!m_ServerZoneList) return std::nullopt;
  return m_ServerZoneList->ToProtoBytes();
}

// ---- properties ----

bool ServiceManager::isUseMobile() {
  return PlayerPrefs::HasKey(UseMobileNetwork) && PlayerPrefs::GetInt(UseMobileNetwork) == 1;
}

void ServiceManager::set_isUseMobile(bool value) {
  PlayerPrefs::SetInt(UseMobileNetwork, value ? 1 : 0);
  PlayerPrefs::Save();
}

bool ServiceManager::isFirstInstall() { return PlayerPrefs::GetInt(FirstInstall, 0) != 1; }

void ServiceManager::set_isFirstInstall(bool value) {
  PlayerPrefs::SetInt(FirstInstall, value ? 1 : 0);
}

int ServiceManager::LocalAppVersion() {
  return PlayerPrefs::GetInt(ClientVersionKey(), AppVersion());
}

int ServiceManager::LocalResVersion() {
  return PlayerPrefs::GetInt(ResVersionKey(), mResVersion.ResVersionInt());
}

std::string ServiceManager::UpdateControlUrl() { return app::AppConst::UpdateControlUrl(); }

// Without a document: CC_None.
UpdateControl::EControlCode ServiceManager::AppForceUpgrade() const {
  if (!m_UpdateControl) return UpdateControl::EControlCode::CC_None;
  return m_UpdateControl->GetAppControl(AppVersion());
}

// Without a document: -1.
int ServiceManager::ResVersionInt32() const {
  if (!m_UpdateControl) return -1;
  return m_UpdateControl->GetDataVersionBygwId(AppVersion(), ActiveGatewayID());
}

std::string ServiceManager::ResVersionString() const {
  return "V" + VersionInt2String(ResVersionInt32());
}

bool ServiceManager::IsUpgradeZip() const {
  return m_UpdateControl && m_UpdateControl->GetResUpgradeVersion(LocalResVersion()) != -1;
}

// Without a document: -1.
int ServiceManager::ZipUpgradeVersion() const {
  if (!m_UpdateControl) return -1;
  return m_UpdateControl->GetResUpgradeVersion(LocalResVersion());
}

// Without a document: -1.
int ServiceManager::GetCdnDataVersion() const {
  if (!m_UpdateControl) return -1;
  return m_UpdateControl->GetCdnResVersion(LocalResVersion());
}

// Without a document: 0.
int ServiceManager::UpdateControlVersion() const {
  return m_UpdateControl ? m_UpdateControl->m_FileVersion : 0;
}

// Without a server list: 0.
int ServiceManager::ActiveGatewayID() const {
  return m_ServerZoneList ? m_ServerZoneList->ActiveGatewayId() : 0;
}

// Without a document: empty.
const std::string& ServiceManager::DataPath() {
  static const std::string empty;
  if (!m_UpdateControl) return empty;
  if (mSrvDataPath.empty())
    mSrvDataPath = m_UpdateControl->GetDataAddr(AppVersion(), ActiveGatewayID());
  return mSrvDataPath;
}

// The package, readme and CDN paths use the installed versions; without a document they are
// empty.
std::string ServiceManager::ZipDataFoldPath() const {
  return m_UpdateControl ? m_UpdateControl->GetZipDataPath(LocalAppVersion(), LocalResVersion())
                         : std::string();
}

std::string ServiceManager::ZipDataPath() const {
  return m_UpdateControl ? m_UpdateControl->GetZipDataAddr(LocalAppVersion(), LocalResVersion())
                         : std::string();
}

std::string ServiceManager::ReadmeFilePath() const {
  return m_UpdateControl ? m_UpdateControl->GetReadmeFileAddr(LocalAppVersion(), LocalResVersion())
                         : std::string();
}

std::string ServiceManager::CdnDataPath() const {
  return m_UpdateControl ? m_UpdateControl->GetCdnDataPath(LocalAppVersion(), LocalResVersion())
                         : std::string();
}

// Without a document: the store link of the application constants.
std::string ServiceManager::AppUpgradeAddr() {
  return m_UpdateControl ? m_UpdateControl->GetAppAddr() : app::AppConst::Google_Store_Url;
}

std::string ServiceManager::VersionInt2String(int v) {
  if (v < 10000000) return "0.0.0.0";
  return std::to_string(v / 10000000) + "." + std::to_string((v % 10000000) / 100000) + "." +
         std::to_string((v % 100000) / 1000) + "." + std::to_string(v % 1000);
}

}  // namespace update

namespace update {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"update.ServiceManager", engine::ResetLayer::Update,
                                         [] { ServiceManager::ResetForTesting(); }};

}  // namespace
}  // namespace update
