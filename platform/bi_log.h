// BILog: the analytics event log, in the least form the panel set-up and the start-up flow need
// until the platform services are built: its panel entry, which records nothing yet, and the
// login-process step, which builds its record with the role base and hands it to the analytics
// envelope (app/bi_base.h; the envelope forwards nothing until it is initialised).
//
// Main thread only (the envelope's statics); no state of its own.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct BILog {
  // The account id of the analytics records (the questionnaire's keys and address use it).
  static inline std::string qvid;

  static void BILogInterface(std::string_view panelName, bool active) {}
  // The "loading" record of a scene load (seconds since the load began).
  static void BILogLoading(std::string_view scene, float seconds) {}

  // The "login_process" record: `action`; `detail` when not empty; "device_id" and "android_id"
  // of the account SDK's analytics attributes when they are texts there. Always true.
  static bool SetLoginProcessBI(const std::string& action, const std::string& detail);
};

}  // namespace platform
