#include "app/client_time.h"

#include <ctime>

#include "engine/time.h"

namespace app {

void ClientTime::Advance(std::uint32_t now, std::uint32_t& reference, std::uint32_t& counter) {
  if (reference == 0) reference = now;
  // Modular difference: also right when the 32-bit millisecond clock wraps (after ~49.7 days).
  const std::uint32_t elapsed = now - reference;
  if (elapsed <= mMsPerTick) return;
  counter += (elapsed - 1) / mMsPerTick;  // steps r + 50 < now, r advancing by 50
  reference = now;
}

void ClientTime::OnUpdateTime() {
  const double realMs = engine::Time::realtimeSinceStartup() * 1000.0;
  const auto now = static_cast<std::uint32_t>(static_cast<std::uint64_t>(realMs));
  mTickTime = now;
  if (mLastFramTick != 0) mDeltaTime = static_cast<float>(now - mLastFramTick) / 1000.0f;
  Advance(now, mLastTickTime, mCurrentServerTick);
  Advance(now, mLastSynServerTickTime, mSynServerTick);
  mLastFramTick = mTickTime;
}

void ClientTime::UpdateCurClientTick(std::uint32_t serverTick) {
  mCurrentServerTick = serverTick;
  if (serverTick > mSynServerTick) mSynServerTick = serverTick;
}

void ClientTime::Clear() {
  mLastTickTime = 0;
  mLastSynServerTickTime = 0;
  mLastFramTick = 0;
  mDeltaTime = 0;
  mCurrentServerTick = 0;
  mSynServerTick = 0;
}

float ClientTime::GetStandardTimeByMillSeconds(std::uint32_t millSeconds) {
  return static_cast<float>(millSeconds) / 1000.0f;
}

float ClientTime::GetStandardTimeByTicks(std::uint32_t ticks) {
  return static_cast<float>(ticks) / 1000.0f * static_cast<float>(mMsPerTick);
}

float ClientTime::GetStandardTimeByMillSeconds(int millSeconds) {
  if (millSeconds < static_cast<int>(mMsPerTick)) return 0;
  return static_cast<float>(millSeconds) / 1000.0f;
}

LocalDateTime ClientTime::ToLocal(UtcDateTime utc) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(utc));
  std::tm local{};
  long offset = 0;
  if (localtime_r(&seconds, &local) != nullptr) offset = local.tm_gmtoff;
  return LocalDateTime(utc.time_since_epoch() + std::chrono::seconds(offset));
}

LocalDateTime ClientTime::GetDataTime(std::uint32_t seconds) {
  return ToLocal(UtcDateTime(std::chrono::seconds(seconds)));
}

LocalDateTime ClientTime::GetCurDataTime() {
  return ToLocal(
      std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

std::int64_t ClientTime::GetSecondsSince1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

bool ClientTime::ReachedTime(std::uint32_t seconds) {
  return GetSecondsSince1970() >= static_cast<std::int64_t>(seconds);
}

}  // namespace app
