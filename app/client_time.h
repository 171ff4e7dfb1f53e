// ClientTime: the client tick time in milliseconds, two 50-millisecond tick counters (the
// current server tick and the synchronised server tick) and conversions of Unix seconds to local
// dates. Nothing in the start-up drives OnUpdateTime(), so the counters stay 0 unless a caller
// does.
//
// Main thread only (OnUpdateTime reads the engine's clock). The singleton lives until the process
// ends; GetInstance() hands out a borrowed pointer.
#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/singleton_base.h"

namespace app {

// A date and time on the local wall clock, and an instant in UTC, to the millisecond.
using LocalDateTime = std::chrono::local_time<std::chrono::milliseconds>;
using UtcDateTime = std::chrono::sys_time<std::chrono::milliseconds>;

class ClientTime : public foundation::SingletonBase<ClientTime> {
 public:
  static constexpr std::uint32_t mMsPerTick = 50;

  // The per-update step: tick time, frame delta and the two tick counters.
  void OnUpdateTime();
  // Current server tick = serverTick; the synchronised tick follows when serverTick is larger.
  void UpdateCurClientTick(std::uint32_t serverTick);
  // References, previous frame tick, delta and both counters back to 0 (TickTime stays).
  void Clear();

  std::uint32_t TickTime() const { return mTickTime; }
  std::uint32_t LastFramTick() const { return mLastFramTick; }
  float DeltaTime() const { return mDeltaTime; }
  std::uint32_t LastTickTime() const { return mLastTickTime; }
  std::uint32_t LastSynServerTickTime() const { return mLastSynServerTickTime; }
  std::uint32_t CurrentServerTick() const { return mCurrentServerTick; }
  std::uint32_t SynServerTick() const { return mSynServerTick; }
  static std::uint32_t MsPerTick() { return mMsPerTick; }

  // Seconds: millSeconds / 1000.
  static float GetStandardTimeByMillSeconds(std::uint32_t millSeconds);
  // Seconds of a tick count: ticks / 1000 * 50.
  static float GetStandardTimeByTicks(std::uint32_t ticks);
  // Seconds; 0 below 50 milliseconds.
  static float GetStandardTimeByMillSeconds(int millSeconds);

  // The local date and time `seconds` after 1970-01-01 00:00 UTC.
  static LocalDateTime GetDataTime(std::uint32_t seconds);
  static LocalDateTime GetCurDataTime();
  // The current Unix time in whole seconds.
  static std::int64_t GetSecondsSince1970();
  static bool ReachedTime(std::uint32_t seconds);

  // The local wall-clock time of a UTC instant (the device's zone at that instant).
  static LocalDateTime ToLocal(UtcDateTime utc);

 private:
  friend class foundation::SingletonBase<ClientTime>;
  ClientTime() = default;

  // Adds to `counter` one tick per whole 50 ms step strictly inside the time since `reference`
  // and moves the reference to now when it added any.
  static void Advance(std::uint32_t now, std::uint32_t& reference, std::uint32_t& counter);

  std::uint32_t mTickTime = 0;
  std::uint32_t mLastFramTick = 0;
  float mDeltaTime = 0;
  std::uint32_t mLastTickTime = 0;
  std::uint32_t mLastSynServerTickTime = 0;
  std::uint32_t mCurrentServerTick = 0;
  std::uint32_t mSynServerTick = 0;
};

}  // namespace app
