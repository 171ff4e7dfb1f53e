#include "phone/runtime_permissions.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/seam.h"

namespace phone {
namespace {

std::map<std::string, bool>& Overrides() {
  static std::map<std::string, bool> overrides;
  return overrides;
}

bool DeniedByProfile(const std::string& permission) {
  const nlohmann::json& settings = engine::Application::facts().settings;
  if (!settings.is_object()) return false;
  const auto section = settings.find("Permissions");
  if (section == settings.end() || !section->is_object()) return false;
  const auto denied = section->find("Denied");
  if (denied == section->end() || !denied->is_array()) return false;
  for (const nlohmann::json& name : *denied)
    if (name.is_string() && name.get<std::string>() == permission) return true;
  return false;
}

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.RuntimePermissions", engine::ResetLayer::StandIns,
                                         [] { RuntimePermissions::Reset(); }};

}  // namespace

bool RuntimePermissions::HasUserAuthorizedPermission(const std::string& permission) {
  const auto it = Overrides().find(permission);
  if (it != Overrides().end()) return it->second;
  return !DeniedByProfile(permission);
}

void RuntimePermissions::SetGranted(const std::string& permission, bool granted) {
  Overrides()[permission] = granted;
}

void RuntimePermissions::Reset() { Overrides().clear(); }

}  // namespace phone
