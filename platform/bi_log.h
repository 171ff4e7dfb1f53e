// BILog: the analytics event log, in the least form the panel set-up needs until the platform
// services are built: its panel entry, which records nothing yet.
//
// Any thread; no state.
#pragma once

#include <string_view>

namespace platform {

struct BILog {
  static void BILogInterface(std::string_view panelName, bool active) {}
};

}  // namespace platform
