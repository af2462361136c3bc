// The local date and time, behind an interface so that tests fix the day.
#pragma once

#include <chrono>
#include <ctime>

namespace kovran {

struct LocalTime {
  int year = 0;   // full year, e.g. 2026
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
  // How far `local`, a time on this machine's clock, was or will be ahead
  // of UTC, in minutes (behind: negative); summer time counts where it was
  // in force on that day.
  virtual int utc_offset(const LocalTime& local) = 0;
  // Time for waiting, from some fixed moment: it only goes forward, even
  // when the local time is set back.
  virtual std::chrono::milliseconds steady_time() = 0;
  // Lets `how_long` pass before the run goes on.
  virtual void pause(std::chrono::milliseconds how_long) = 0;
};

// Minutes between two broken-down times.
inline long minutes_between(const std::tm& later, const std::tm& earlier) {
  namespace chrono = std::chrono;
  const auto days = [](const std::tm& t) {
    return chrono::sys_days(chrono::year(t.tm_year + 1900) /
                            chrono::month(static_cast<unsigned>(t.tm_mon + 1)) /
                            chrono::day(static_cast<unsigned>(t.tm_mday)))
        .time_since_epoch()
        .count();
  };
  return (days(later) - days(earlier)) * 1440L + (later.tm_hour - earlier.tm_hour) * 60L +
         (later.tm_min - earlier.tm_min);
}

// Clock::utc_offset() of a system clock, from the C library's zone rules;
// 0 when they cannot tell. `to_utc` is the system's own thread-safe
// gmtime (POSIX and Windows name and order it differently): it breaks
// `seconds` down into UTC, and gives whether it could.
inline int zone_offset(const LocalTime& local,
                       bool (*to_utc)(const std::time_t& seconds, std::tm& utc)) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_isdst = -1;  // the zone's rules tell whether summer time was in force
  const std::time_t seconds = std::mktime(&fields);
  std::tm utc{};
  if (seconds == static_cast<std::time_t>(-1) || !to_utc(seconds, utc)) return 0;
  return static_cast<int>(minutes_between(fields, utc));
}

}  // namespace kovran
