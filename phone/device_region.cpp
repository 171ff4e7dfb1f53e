#include "phone/device_region.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/application.h"

namespace phone {

std::optional<std::string> DeviceRegion::RegionOfLocale(std::string_view locale) {
  const auto sep = locale.find_first_of("_-");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view rest = locale.substr(sep + 1);
  rest = rest.substr(0, rest.find_first_of(".@"));
  const bool letters = rest.size() == 2 && std::all_of(rest.begin(), rest.end(), [](char c) {
                         return std::isalpha(static_cast<unsigned char>(c)) != 0;
                       });
  const bool digits = rest.size() == 3 && std::all_of(rest.begin(), rest.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c)) != 0;
                      });
  if (!letters && !digits) return std::nullopt;
  std::string region(rest);
  for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return region;
}

std::string DeviceRegion::CurrentRegionName() {
  if (std::string set = engine::Application::ProfileString("Device.region", ""); !set.empty())
    return set;
  for (const char* variable : {"LC_ALL", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    // The first variable that is set decides, as it does for the locale itself.
    return RegionOfLocale(value).value_or(std::string(kDefaultRegion));
  }
  return std::string(kDefaultRegion);
}

}  // namespace phone
