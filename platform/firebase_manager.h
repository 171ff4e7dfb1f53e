// FirebaseManager: the analytics and push service of the client (over the phone's service,
// phone/firebase_sdk.h). When it is created it asks the service to check its dependencies; once
// they are available it switches analytics collection on and listens for the push registration
// token (kept in MsgToken, which the login reads) and for push messages. TraceEvent logs an
// analytics event with one text parameter per payload entry.
//
// The token is a credential of the device's push registration: it is never written to a log in
// the clear (the log line shows MaskedToken).
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "foundation/component_singleton.h"
#include "phone/firebase_sdk.h"

namespace platform {

class FirebaseManager : public foundation::ComponentSingleton<FirebaseManager> {
 public:
  // The push registration token; empty until the service delivers one.
  static inline std::string MsgToken;

  // What the last dependency check answered (UnavailableOther until one has answered).
  phone::FirebaseDependencyStatus dependencyStatus() const { return m_dependencyStatus; }

  // Logs the analytics event `name` with the payload's entries as text parameters, in the map's
  // order; a failing analytics call is logged as an error.
  void TraceEvent(const std::string& name, const std::map<std::string, std::string>& payload);

  // The token as the log shows it: its first four characters and its length, or "***" for a
  // token of eight characters or fewer.
  static std::string MaskedToken(std::string_view token);

 protected:
  void OnInit() override;
  void OnRelease() override;

 private:
  void OnDependencies(engine::Result<phone::FirebaseDependencyStatus> answer);

  phone::FirebaseDependencyStatus m_dependencyStatus =
      phone::FirebaseDependencyStatus::UnavailableOther;
};

}  // namespace platform
