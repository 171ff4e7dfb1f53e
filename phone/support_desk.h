// SupportDesk: the stand-in for the support-desk SDK (anonymous identity, support screen, help
// centre), as far as the client calls it. Ours shows nothing: it records every call in order and
// fails every call while FailCalls(true) holds. HasUi() is false until SetHasUi(true) (the desk's
// screens need their UI module).
//
// Main thread only. The caller owns the object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace phone {

class SupportDesk {
 public:
  struct Call {
    std::string method;
    std::vector<std::string> args;
    bool operator==(const Call&) const = default;
  };

  engine::Status SetAnonymousIdentity(std::string_view email, std::string_view name);
  bool HasUi() const { return m_hasUi; }
  engine::Status ShowSupport(std::string_view argument);
  engine::Status ShowHelpCenter();

  void SetHasUi(bool hasUi) { m_hasUi = hasUi; }
  void FailCalls(bool fail) { m_failing = fail; }
  const std::vector<Call>& Calls() const { return m_calls; }

 private:
  engine::Status Record(Call call);

  bool m_hasUi = false;
  bool m_failing = false;
  std::vector<Call> m_calls;
};

}  // namespace phone
