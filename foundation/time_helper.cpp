#include "foundation/time_helper.h"

#include <cstdio>

namespace foundation {

std::string TimeHelper::FormatTime(DateTime datetime) {
  using namespace std::chrono;
  const auto day = floor<days>(datetime);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{datetime - day};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return text;
}

bool TimeHelper::TimeDiff(DateTime DateTime1, DateTime DateTime2, std::string& result) {
  using namespace std::chrono;
  // Whole parts truncated toward zero, as a time span's components are.
  const milliseconds d = DateTime1 - DateTime2;
  const long long dayCount = duration_cast<days>(d).count();
  const long long hourPart = duration_cast<hours>(d).count() % 24;
  const long long minutePart = duration_cast<minutes>(d).count() % 60;
  if (dayCount >= 1)
    result = std::to_string(dayCount) + "日";
  else if (hourPart >= 2)
    result = std::to_string(hourPart) + "小时前";
  else
    result = std::to_string(minutePart) + "分钟前";
  return true;
}

}  // namespace foundation
