// The local date and time, behind an interface so that tests fix the day.
#pragma once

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
};

}  // namespace kovran
