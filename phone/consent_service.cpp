#include "phone/consent_service.h"

#include <utility>

#include "engine/application.h"
#include "engine/seam.h"
#include "phone/native_message.h"

namespace phone {
namespace {

constexpr double kDefaultDelaySeconds = 0.1;
constexpr int kUpdateErrorCode = static_cast<int>(ConsentCode::kUpdateFailed);
constexpr int kFormErrorCode = static_cast<int>(ConsentCode::kFormFailed);

struct State {
  std::optional<ConsentStatus> status;
  std::optional<double> delay;
  std::optional<std::optional<std::string>> updateError;
  std::optional<std::optional<std::string>> formError;
  bool failStart = false;
  ConsentStatus answered = ConsentStatus::Unknown;
  int updates = 0;
  int forms = 0;
  std::optional<ConsentRequestParameters> lastParameters;
};

State& TheState() {
  static State state;
  return state;
}

ConsentStatus ProfileStatus() {
  const std::string name = engine::Application::ProfileString("Consent.status", "NotRequired");
  if (name == "Required") return ConsentStatus::Required;
  if (name == "Obtained") return ConsentStatus::Obtained;
  if (name == "Unknown") return ConsentStatus::Unknown;
  return ConsentStatus::NotRequired;
}

double Delay() {
  const State& s = TheState();
  return s.delay ? *s.delay
                 : engine::Application::ProfileNumber("Consent.delaySeconds", kDefaultDelaySeconds);
}

}  // namespace

std::string_view CodeText(ConsentCode code) {
  switch (code) {
    case ConsentCode::kOk:
      return "ok";
    case ConsentCode::kUnavailable:
      return "consent platform unavailable";
    case ConsentCode::kUpdateFailed:
      return "consent information update failed";
    case ConsentCode::kFormFailed:
      return "consent form failed";
  }
  return "unknown consent code";
}

const char* ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Required:
      return "REQUIRED";
    case ConsentStatus::NotRequired:
      return "NOT_REQUIRED";
    case ConsentStatus::Obtained:
      return "OBTAINED";
    case ConsentStatus::Unknown:
      break;
  }
  return "UNKNOWN";
}

engine::Status ConsentService::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                                        Done done) {
  State& s = TheState();
  if (s.failStart) return engine::Failure(ConsentCode::kUnavailable);
  ++s.updates;
  s.lastParameters = parameters;
  std::optional<std::string> error =
      s.updateError ? *s.updateError : engine::Application::ProfileText("Consent.updateError");
  ConsentStatus status = s.status ? *s.status : ProfileStatus();
  PostLater(Delay(), [done = std::move(done), error = std::move(error), status] {
    if (error) {
      if (done) done(ConsentError{kUpdateErrorCode, *error});
      return;
    }
    TheState().answered = status;
    if (done) done(std::nullopt);
  });
  return engine::Status::Ok();
}

ConsentStatus ConsentService::consentStatus() { return TheState().answered; }

bool ConsentService::CanRequestAds() {
  return engine::Application::ProfileBool("Consent.canRequestAds", true);
}

void ConsentService::LoadAndShowConsentFormIfRequired(Done done) {
  State& s = TheState();
  std::optional<std::string> error =
      s.formError ? *s.formError : engine::Application::ProfileText("Consent.formError");
  const bool show = s.answered == ConsentStatus::Required;
  PostLater(Delay(), [done = std::move(done), error = std::move(error), show] {
    if (show) {
      ++TheState().forms;
      TheState().answered = ConsentStatus::Obtained;
    }
    if (done)
      done(error ? std::optional<ConsentError>(ConsentError{kFormErrorCode, *error})
                 : std::nullopt);
  });
}

void ConsentService::SetStatus(ConsentStatus status) { TheState().status = status; }
void ConsentService::SetDelay(double seconds) { TheState().delay = seconds; }
void ConsentService::SetUpdateError(std::optional<std::string> message) {
  TheState().updateError = std::move(message);
}
void ConsentService::SetFormError(std::optional<std::string> message) {
  TheState().formError = std::move(message);
}
void ConsentService::FailStart(bool fail) { TheState().failStart = fail; }
int ConsentService::updateCount() { return TheState().updates; }
int ConsentService::formsShown() { return TheState().forms; }
const std::optional<ConsentRequestParameters>& ConsentService::lastParameters() {
  return TheState().lastParameters;
}
void ConsentService::Reset() { TheState() = State(); }

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.ConsentService", engine::ResetLayer::StandIns,
                                         [] { ConsentService::Reset(); }};

}  // namespace
}  // namespace phone
