// Consent and app tracking under the age gate: consent is asked only in Adult mode.
//   GoogleCmpManager (static): creates or destroys the consent scene object "cmp" and answers
//     region questions through the consent platform (phone/consent_service.h);
//   CMP: the component on "cmp" that requests the consent information when it starts and shows
//     the form when the platform requires it;
//   AppTrackingTransparencyRequest (static): the entry point of the app-tracking prompt, which on
//     this platform only logs; AppTrackingTransparency: an empty component.
// The scripts reach GoogleCmpManager and AppTrackingTransparencyRequest through the script
// registry (platform/google_cmp_manager_bindings.h).
//
// Main thread only. The consent object belongs to the engine; the statics hold checked handles.
#pragma once

#include <functional>

#include "engine/component.h"

namespace platform {

class CMP : public engine::MonoBehaviour {
 public:
  void Start() override;

 private:
  void OnConsentInfoUpdated();
};

class GoogleCmpManager {
 public:
  // The name of the consent scene object.
  static constexpr const char* kSceneObjectName = "cmp";

  // In Adult mode (or without an age gate): makes (or finds) "cmp" with its CMP component and
  // reports true; otherwise creates nothing and reports false. `callback` may be empty.
  static void InitializeAndShowCMP(const std::function<void(bool)>& callback);
  static void googleCmpInvoke();
  static bool getCanRequestAD();
  // Destroys "cmp" when it exists and forgets it; the age gate calls it when Adult mode ends.
  static void DestroyCMP();
  static bool IsInitialized();
  static void EnsureCMPNotInitialized();
  static bool IsGDPRRegion();
  static bool IsNonGDPRRegion() { return !IsGDPRRegion(); }
  static void ResetGDPRRegionCache();

  // Tests: every static back to its start (the consent object is forgotten, not destroyed).
  static void ResetForTesting();
};

class AppTrackingTransparencyRequest {
 public:
  static void RequestATT();
  static void RequestATTInternal();
  static void RequestATTAfterCMPConsent();
  static void ResetATTRequestFlag();
  static bool HasRequestedATT();
};

class AppTrackingTransparency : public engine::MonoBehaviour {};

}  // namespace platform
