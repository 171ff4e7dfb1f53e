// DateTimeUtility: the local time-zone offset in whole hours (sent with the login request) and a
// server clock derived from the base time AppConst::Ticks (milliseconds since 1970-01-01 UTC,
// set by the scripts) plus the real time elapsed since realtimeSinceStartup.
//
// Main thread only (reads the engine's clock and the application constants); plain statics.
#pragma once

#include "app/client_time.h"

namespace app {

class DateTimeUtility {
 public:
  static constexpr int ZoneNotComputed = 100;

  // 100 until LocalTimeZone first computes it.
  static inline int zone = ZoneNotComputed;
  // Real seconds since start-up that correspond to the base time (the connection writes it when
  // the login is answered).
  static inline float realtimeSinceStartup = 0;
  // The last computed server time.
  static inline UtcDateTime serverTime{};
  static constexpr UtcDateTime Zero{};  // 1970-01-01 00:00:00 UTC

  // Hours part of the local offset from UTC at the first call (+5:30 gives 5, -3:30 gives -3);
  // later changes of the device's zone are not seen.
  static int LocalTimeZone();
  // Zero + AppConst::Ticks ms + (real time since start-up now - realtimeSinceStartup) s; kept in
  // serverTime.
  static UtcDateTime ServerTime();
  // The local time now while AppConst::Ticks is 0, else ServerTime() on the local clock.
  static LocalDateTime CurDateTime();
};

}  // namespace app
