// DeviceRegion: the stand-in for the phone's region setting (the country the user chose in the
// device's settings), as far as the host asks it: the setting's name, a region code such as "US".
// Ours answers, first that applies: the device profile's "Device" member `region` (a non-empty
// text, given as it is); the region of the system locale (LC_ALL, else LANG: "de_DE.UTF-8" gives
// "DE"); "US" when the locale names no region ("C", "POSIX", unset).
//
// Main thread only (it reads the engine's profile and the process environment).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phone {

class DeviceRegion {
 public:
  static std::string CurrentRegionName();
  // The region part of a locale name ("en_US.UTF-8@euro" gives "US"), upper-cased; none when the
  // name has no region of two letters or three digits.
  static std::optional<std::string> RegionOfLocale(std::string_view locale);
  // The region when neither the profile nor the locale gives one.
  static constexpr std::string_view kDefaultRegion = "US";
};

}  // namespace phone
