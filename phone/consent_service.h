// ConsentService: the stand-in for the phone's consent-management platform (consent information
// and the consent form). An information update asks for the user's consent status and answers
// later on the main thread; the form is loaded and shown when the status requires it.
//
// What it answers, first that applies: the value set by a test (Set...), the device profile's
// member "Consent" → "status" ("Unknown", "Required", "NotRequired", "Obtained"; "NotRequired"
// when absent), "delaySeconds" (0.1 when absent; negative: the update never answers),
// "updateError" (a text: the update answers that error), "formError" (a text: the form is
// dismissed with that error), "canRequestAds" (true when absent). FailStart() makes starting an
// update fail (as a service that throws).
//
// Main thread only; Reset() forgets what tests set and what was asked.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace phone {

// The failures of the consent platform (0 is success).
enum class ConsentCode : int {
  kOk = 0,
  kUnavailable = 1,   // an update cannot start (FailStart)
  kUpdateFailed = 2,  // the information update answered an error
  kFormFailed = 3,    // the form was dismissed with an error
};

// "ok", "consent platform unavailable", ...; "unknown consent code" for other values.
std::string_view CodeText(ConsentCode code);

enum class ConsentStatus : int { Unknown = 0, Required = 1, NotRequired = 2, Obtained = 3 };

// "UNKNOWN", "REQUIRED", "NOT_REQUIRED", "OBTAINED".
const char* ConsentStatusName(ConsentStatus status);

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  // Debug settings: the debug geography switched off.
  bool debugGeographyDisabled = false;
};

struct ConsentError {
  int code = 0;
  std::string message;
};

class ConsentService {
 public:
  using Done = std::function<void(std::optional<ConsentError>)>;

  // Starts an information update; `done` runs later with the error or none. A failure when the
  // update cannot start (FailStart): `done` never runs then.
  static engine::Status RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                                 Done done);
  // The status of the last update that answered without error (Unknown before).
  static ConsentStatus consentStatus();
  static bool CanRequestAds();
  // Loads the form and shows it when the status is Required; `done` runs later with the error
  // of the dismissal or none.
  static void LoadAndShowConsentFormIfRequired(Done done);

  // Tests.
  static void SetStatus(ConsentStatus status);
  static void SetDelay(double seconds);
  static void SetUpdateError(std::optional<std::string> message);
  static void SetFormError(std::optional<std::string> message);
  static void FailStart(bool fail = true);
  static int updateCount();
  static int formsShown();
  static const std::optional<ConsentRequestParameters>& lastParameters();
  static void Reset();
};

}  // namespace phone
