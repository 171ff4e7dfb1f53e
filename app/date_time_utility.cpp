#include "app/date_time_utility.h"

#include <cmath>
#include <ctime>

#include "app/app_const.h"
#include "engine/time.h"

namespace app {

int DateTimeUtility::LocalTimeZone() {
  if (zone == ZoneNotComputed) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    long offset = 0;
    if (localtime_r(&now, &local) != nullptr) offset = local.tm_gmtoff;
    zone = static_cast<int>(offset / 3600);  // truncates toward zero: minutes dropped
  }
  return zone;
}

UtcDateTime DateTimeUtility::ServerTime() {
  const double elapsed = engine::Time::realtimeSinceStartup() - realtimeSinceStartup;
  const auto elapsedMs = std::chrono::milliseconds(std::llround(elapsed * 1000.0));
  serverTime = Zero + std::chrono::milliseconds(AppConst::Ticks) + elapsedMs;
  return serverTime;
}

LocalDateTime DateTimeUtility::CurDateTime() {
  if (AppConst::Ticks == 0) return ClientTime::GetCurDataTime();
  return ClientTime::ToLocal(ServerTime());
}

}  // namespace app
