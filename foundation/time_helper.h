// TimeHelper: date-time texts, "yyyy-MM-dd HH:mm:ss" and a short relative-time text.
//
// Any thread; pure functions over wall-clock date-times (local or UTC, as the caller has them).
#pragma once

#include <chrono>
#include <string>

namespace foundation {

using DateTime = std::chrono::local_time<std::chrono::milliseconds>;

class TimeHelper {
 public:
  // "yyyy-MM-dd HH:mm:ss"
  static std::string FormatTime(DateTime datetime);
  // The relative text of DateTime1 - DateTime2: whole days followed by "日" when at least one,
  // else the hours part followed by "小时前" when at least 2, else the minutes part followed by
  // "分钟前". Always true.
  static bool TimeDiff(DateTime DateTime1, DateTime DateTime2, std::string& result);
};

}  // namespace foundation
