// BatteryManager: the battery temperature, read through the app's Android battery reader
// (`com.ombrelune.permission.BatteryHandler`, phone/permission_plugins.h). Init makes the reader
// once and starts it with the current activity; GetTemperature answers whole degrees and keeps the
// reader's last raw reading (tenths of a degree) in BatteryT.
//
// Main thread only; static, owns nothing but the reader's handle.
#pragma once

#include <cstdint>

namespace platform {

class BatteryManager {
 public:
  // The last raw reading, in tenths of a degree (0 until one is read).
  static inline std::int32_t BatteryT = 0;

  static void Init();
  // The reader's reading divided by 10 (whole degrees); without a reader, or when it fails, the
  // last reading's.
  static int GetTemperature();

  // Whether Init made the reader.
  static bool HasPlugin() { return m_plugin; }

 private:
  friend struct BatteryManagerReset;
  static inline bool m_plugin = false;
};

}  // namespace platform
