// The phone's attribution SDK, as far as the host asks it: its current attribution record (the
// conversion data of the install). Ours answers from the device profile's "Attribution" member:
// `conversionData` (an object: the record; absent: no record) and `fail` (true: the SDK fails,
// which answers no record with a warning line).
//
// Main thread only (it reads the engine's profile).
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace phone {

class AttributionSdk {
 public:
  static std::optional<nlohmann::json> ConversionData();
};

}  // namespace phone
