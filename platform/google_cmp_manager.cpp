#include "platform/google_cmp_manager.h"

#include <string>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/seam.h"
#include "phone/consent_service.h"
#include "platform/age_gate_manager.h"

namespace platform {
namespace {

struct CmpState {
  engine::Handle<engine::GameObject> _cmpSceneObject;
  engine::Handle<CMP> _cmpComponent;
  bool _isInitialized = false;
  bool _isGDPRRegionChecked = false;
  bool _isGDPRRegion = false;
};

CmpState& Cmp() {
  static CmpState state;
  return state;
}

bool _hasRequestedATT = false;

// The gate's mode; none without an age gate (no error line: these callers warn themselves).
std::optional<AppMode> GateMode() {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) return std::nullopt;
  return gate->CurrentMode();
}

}  // namespace

void CMP::Start() {
  phone::ConsentRequestParameters request;
  request.tagForUnderAgeOfConsent = false;
  engine::Handle<CMP> self(this);
  engine::Status started = phone::ConsentService::RequestConsentInfoUpdate(
      request, [self](std::optional<phone::ConsentError> error) {
        // The consent object may be gone by then (the mode left Adult): ask nothing more.
        if (!self) return;
        if (error) {
          engine::Debug::LogError("[GoogleCMP] Consent info update failed: " + error->message);
          return;
        }
        self->OnConsentInfoUpdated();
      });
  if (!started.ok())
    engine::Debug::LogError("[GoogleCMP] Consent info update failed: " + started.message());
}

void CMP::OnConsentInfoUpdated() {
  phone::ConsentService::LoadAndShowConsentFormIfRequired(
      [](std::optional<phone::ConsentError> error) {
        if (error) engine::Debug::LogError("[GoogleCMP] Consent form error: " + error->message);
      });
}

void GoogleCmpManager::InitializeAndShowCMP(const std::function<void(bool)>& callback) {
  if (std::optional<AppMode> mode = GateMode(); mode && *mode != AppMode::Adult) {
    engine::Debug::LogWarning(
        "[GoogleCMP] ⚠️ CMP should only be initialized in Adult Mode! Current mode: " +
        std::string(AppModeName(*mode)));
    engine::Debug::LogWarning("[GoogleCMP] Skipping CMP initialization per TDD requirements.");
    if (callback) callback(false);
    return;
  }
  engine::Debug::Log("[GoogleCMP] Initializing CMP for Adult Mode...");
  CmpState& s = Cmp();
  engine::GameObject* go = s._cmpSceneObject.get();
  if (go == nullptr) go = engine::GameObject::Find(kSceneObjectName);
  if (go == nullptr) {
    go = engine::GameObject::Create(kSceneObjectName);
    engine::Object::DontDestroyOnLoad(go);
  }
  s._cmpSceneObject = go;
  CMP* component = go->GetComponent<CMP>();
  if (component == nullptr) component = go->AddComponent<CMP>();
  s._cmpComponent = component;
  s._isInitialized = true;
  engine::Debug::Log("[GoogleCMP] ✅ CMP initialized successfully");
  if (callback) callback(true);
}

void GoogleCmpManager::googleCmpInvoke() {
  std::optional<AppMode> mode = GateMode();
  if (!mode) {
    engine::Debug::LogWarning("[GoogleCMP] ⚠️ AgeGateManager not found!");
    return;
  }
  if (*mode == AppMode::Adult) {
    InitializeAndShowCMP(nullptr);
    return;
  }
  engine::Debug::LogWarning("[GoogleCMP] ⚠️ CMP invocation blocked - Current mode: " +
                            std::string(AppModeName(*mode)));
  engine::Debug::LogWarning(
      "[GoogleCMP] CMP should only be shown in Adult Mode per TDD requirements.");
}

bool GoogleCmpManager::getCanRequestAD() {
  const bool can = phone::ConsentService::CanRequestAds();
  engine::Debug::Log(std::string("[GoogleCMP] Can request ads: ") + (can ? "True" : "False"));
  return can;
}

void GoogleCmpManager::DestroyCMP() {
  CmpState& s = Cmp();
  if (engine::GameObject* go = s._cmpSceneObject.get()) {
    engine::Debug::Log("[GoogleCMP] Destroying CMP scene object");
    // Inactive at once, so that nothing finds it by name before the end of the frame.
    go->SetActive(false);
    engine::Object::Destroy(go);
  }
  s._cmpSceneObject.reset();
  s._cmpComponent.reset();
  s._isInitialized = false;
}

bool GoogleCmpManager::IsInitialized() {
  return Cmp()._isInitialized && static_cast<bool>(Cmp()._cmpComponent);
}

void GoogleCmpManager::EnsureCMPNotInitialized() {
  if (Cmp()._isInitialized || Cmp()._cmpSceneObject) {
    engine::Debug::LogWarning(
        "[GoogleCMP] ⚠️ CMP was initialized but should not be in current mode. Destroying...");
    DestroyCMP();
  }
}

bool GoogleCmpManager::IsGDPRRegion() {
  CmpState& s = Cmp();
  if (s._isGDPRRegionChecked) return s._isGDPRRegion;
  phone::ConsentRequestParameters request;
  request.debugGeographyDisabled = true;
  engine::Status started = phone::ConsentService::RequestConsentInfoUpdate(
      request, [](std::optional<phone::ConsentError> error) {
        CmpState& st = Cmp();
        if (error) {
          engine::Debug::LogWarning("[GoogleCMP] Error checking GDPR region: " + error->message);
          // An answer that could not be had counts as a region where consent is asked.
          st._isGDPRRegion = true;
        } else {
          const phone::ConsentStatus status = phone::ConsentService::consentStatus();
          st._isGDPRRegion =
              status == phone::ConsentStatus::Required || status == phone::ConsentStatus::Unknown;
          engine::Debug::Log(std::string("[GoogleCMP] GDPR region check: ") +
                             (st._isGDPRRegion ? "True" : "False") +
                             " (Status: " + phone::ConsentStatusName(status) + ")");
        }
        st._isGDPRRegionChecked = true;
      });
  if (!started.ok()) {
    engine::Debug::LogWarning("[GoogleCMP] Exception checking GDPR region: " + started.message());
    s._isGDPRRegion = true;
    s._isGDPRRegionChecked = true;
    return true;
  }
  return s._isGDPRRegion;
}

void GoogleCmpManager::ResetGDPRRegionCache() {
  Cmp()._isGDPRRegionChecked = false;
  Cmp()._isGDPRRegion = false;
  engine::Debug::Log("[GoogleCMP] GDPR region cache reset");
}

void GoogleCmpManager::ResetForTesting() {
  Cmp() = CmpState();
  _hasRequestedATT = false;
}

void AppTrackingTransparencyRequest::RequestATT() {
  engine::Debug::Log("[ATT] ========== Starting ATT Request Flow ==========");
  std::optional<AppMode> mode = GateMode();
  if (!mode || *mode == AppMode::Adult) {
    engine::Debug::Log("[ATT] ✅ Age Gate check passed: Adult Mode");
    engine::Debug::Log("[ATT] Not iOS platform, skipping ATT request");
    return;
  }
  engine::Debug::LogWarning(
      "[ATT] ⚠️ ATT should only be requested in Adult Mode! Current mode: " +
      std::string(AppModeName(*mode)));
  engine::Debug::LogWarning("[ATT] Skipping ATT request per TDD requirements.");
}

void AppTrackingTransparencyRequest::RequestATTInternal() {
  if (_hasRequestedATT)
    engine::Debug::Log("[ATT] ATT already requested in this session, skipping duplicate request");
}

void AppTrackingTransparencyRequest::RequestATTAfterCMPConsent() {
  engine::Debug::Log("[ATT] ========== Requesting ATT After CMP Consent ==========");
  if (std::optional<AppMode> mode = GateMode(); mode && *mode != AppMode::Adult)
    engine::Debug::LogWarning("[ATT] Mode changed to " + std::string(AppModeName(*mode)) +
                              ", canceling ATT request");
}

void AppTrackingTransparencyRequest::ResetATTRequestFlag() {
  _hasRequestedATT = false;
  engine::Debug::Log("[ATT] Request flag reset");
}

bool AppTrackingTransparencyRequest::HasRequestedATT() { return _hasRequestedATT; }

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.GoogleCmpManager", engine::ResetLayer::Platform,
                                         [] { GoogleCmpManager::ResetForTesting(); }};

}  // namespace
}  // namespace platform
