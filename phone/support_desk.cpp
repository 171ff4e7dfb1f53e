#include "phone/support_desk.h"

#include <utility>

#include "phone/plugin_registry.h"

namespace phone {

engine::Status SupportDesk::Record(Call call) {
  std::string method = call.method;
  m_calls.push_back(std::move(call));
  if (m_failing)
    return engine::Failure(PluginCode::kCallFailed, "support desk: " + method + " failed");
  return engine::Status::Ok();
}

engine::Status SupportDesk::SetAnonymousIdentity(std::string_view email, std::string_view name) {
  return Record({"SetAnonymousIdentity", {std::string(email), std::string(name)}});
}

engine::Status SupportDesk::ShowSupport(std::string_view argument) {
  return Record({"ShowSupport", {std::string(argument)}});
}

engine::Status SupportDesk::ShowHelpCenter() { return Record({"ShowHelpCenter", {}}); }

}  // namespace phone
