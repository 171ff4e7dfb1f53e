#include "update/update_proxy.h"

#include <array>
#include <optional>
#include <string>

#include "app/client_event_manager.h"
#include "app/localization_assistant.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/seam.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "foundation/log_utils.h"
#include "net/game_socket_client.h"
#include "net/net_manager.h"
#include "schema/envelope.h"
#include "update/launcher.h"
#include "update/service_manager.h"
#include "update/ui_update_info_panel.h"
#include "update/update_controller.h"
#include "update/update_platform.h"
#include "update/update_ui_control.h"

namespace update {
namespace {

constexpr int kGameStarted = 3013;
constexpr int kChangeResolution = 100014;
constexpr int kLanguageChanged = 5001;
constexpr int kEnglish = 1;

using app::ClientEventManager;
using Delegate = ClientEventManager::EventDelegate;

}  // namespace

std::vector<std::uint8_t> UpdateProxy::MessageToBytes(int messageId) {
  std::string packet;
  if (!schema::WrapPacket(messageId, std::nullopt, schema::PassThrough::kNone, &packet).ok())
    return {};
  return std::vector<std::uint8_t>(packet.begin(), packet.end());
}

void UpdateProxy::Awake() {
  ServiceManager::GetInstance().FirstLoadServerAddr();
  constexpr std::array<engine::LogType, 3> kTypes = {engine::LogType::Log, engine::LogType::Warning,
                                                     engine::LogType::Error};
  foundation::LogUtils::RegisterLogType(kTypes);
}

void UpdateProxy::Start() {
  // The platform the client runs as; for every instance, also when the rest is skipped.
  app::ResourcesSetting::SetPlatform(engine::Application::platform());
  if (mInitialized) return;
  Init();
  net::GameSocketClient::funcMessageToBytes.Fill(&UpdateProxy::MessageToBytes);
  ClientEventManager* events = ClientEventManager::Instance();
  if (!events) return;
  events->RegisterEvent(kGameStarted, Delegate::Bind<&UpdateProxy::GameStartEnd>(this));
  events->RegisterEvent(kChangeResolution, Delegate::Bind<&UpdateProxy::ChangeResolution>(this));
}

void UpdateProxy::Init() {
  app::LocalizationAssistant::GameEventID_Language_Change = kLanguageChanged;
  if (app::LocalizationAssistant* language = app::LocalizationAssistant::Instance()) {
    language->AddLanguage("English", kEnglish);
    language->set_CurrentLanguage(kEnglish);
  }
  mInitialized = true;
  engine::Application::set_runInBackground(true);
  engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
  if (Platform().pluginToolInstance) Platform().pluginToolInstance();
  StartCoroutine(StartUpdate());
}

engine::Routine UpdateProxy::StartUpdate() {
  co_await LoadUpdatePanel();
  UpdateController* controller = UpdateController::instance();
  if (!controller) co_return;
  // The flow may outlive this component (a scene load): its report then finds no listener.
  engine::Handle<UpdateProxy> self(this);
  controller->AddCtrlDelegate([self](int stateCode, int errorCode, const UpdateArgs& info) {
    if (UpdateProxy* proxy = self.get()) proxy->UpdateEnd(stateCode, errorCode, info);
  });
  controller->BeginUpdate();
}

engine::Routine UpdateProxy::LoadUpdatePanel() {
  engine::GameObject* screen = mUpdateObj.get();
  if (!screen) co_return;
  engine::GameObject* root = engine::GameObject::Find("Canvas0");
  if (!root) co_return;
  if (auto* rect = screen->GetComponent<engine::RectTransform>()) {
    engine::Transform* t = screen->transform();
    t->SetParent(root->transform(), true);
    rect->set_offsetMax({0, 0});
    rect->set_offsetMin({0, 0});
    t->set_localPosition({0, 0, 0});
    t->set_localScale({1, 1, 1});
    t->set_localRotation(engine::Quaternion::identity());
  }
  if (auto* panel = screen->GetComponent<UIUpdateInfoPanel>()) {
    if (UpdateUIControl* control = UpdateUIControl::Instance()) control->mUpdateInfoUI = panel;
  }
}

void UpdateProxy::UpdateEnd(int stateCode, int errorCode, const UpdateArgs& info) {
  if (stateCode == static_cast<int>(UpdateControlState::CC_UpdateEnd)) StartCoroutine(_StartGame());
}

void UpdateProxy::StartGame() { StartCoroutine(_StartGame()); }

engine::Routine UpdateProxy::_StartGame() {
  engine::GameObject* holder = engine::GameObject::Find("LauncherGame");
  if (!holder) holder = engine::GameObject::Create("LauncherGame");
  LauncherGame* launcher = holder->GetComponent<LauncherGame>();
  if (!launcher) launcher = holder->AddComponent<LauncherGame>();
  co_await launcher->Launch();
  UpdateController::Free();
}

void UpdateProxy::GameStartEnd(app::ClientEvent& eve) {
  if (mUpdateObj.get()) StartCoroutine(WaitDestory());
}

engine::Routine UpdateProxy::WaitDestory() {
  co_await engine::WaitForSeconds{0.5};
  engine::GameObject* screen = mUpdateObj.get();
  mUpdateObj = {};
  if (screen) engine::Object::Destroy(screen);
}

void UpdateProxy::GenReport() {
  // The host ships no built-in "Reporter" resource, so there is nothing to copy.
}

void UpdateProxy::OnApplicationPause(bool paused) {
  net::NetManager::GetInstance()->ClearUnRspMsgList();
}

void UpdateProxy::OnDestroy() {
  if (!ClientEventManager::HasInstance() || ClientEventManager::IsReleased()) return;
  ClientEventManager* events = ClientEventManager::Instance();
  events->UnRegisterEvent(kGameStarted, Delegate::Bind<&UpdateProxy::GameStartEnd>(this), true);
  events->UnRegisterEvent(kChangeResolution, Delegate::Bind<&UpdateProxy::ChangeResolution>(this),
                          true);
}

}  // namespace update

namespace update {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"update.UpdateProxy", engine::ResetLayer::Update,
                                         [] { UpdateProxy::ResetForTesting(); }};

}  // namespace
}  // namespace update
