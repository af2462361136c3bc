/*
 * Turns the two-digit posting date of a stamp into an age in days, and lets a run of stamps with
 * the same date bytes and the same today share one calculation.
 */
#include "bulletin/age.h"

#include <chrono>
#include <cstring>

#include "bulletin/stamp.h"

namespace kovran {

std::optional<int> stamp_age(std::string_view line, std::size_t marker, const LocalTime& today) {
  const std::optional<StampDate> stamp = stamp_date(line, marker);
  if (!stamp) return std::nullopt;
  const int mm = stamp->month;
  const int dd = stamp->day;
  const int yy = stamp->year;
  if (mm < 0 || dd < 0 || yy < 0) return std::nullopt;

  namespace chrono = std::chrono;
  const auto date = [](int y, int m, int d) {
    return chrono::year_month_day{chrono::year(y), chrono::month(static_cast<unsigned>(m)),
                                  chrono::day(static_cast<unsigned>(d))};
  };
  const chrono::year_month_day now = date(today.year, today.month, today.day);
  // Today's century is tried first: on 12/21/2026 a stamp of 12/31/27 gives 2027, which is after
  // today, so it becomes 1927.
  int full_year = today.year - today.year % 100 + yy;
  if (date(full_year, mm, dd) > now) full_year -= 100;
  const chrono::year_month_day posted = date(full_year, mm, dd);
  // The comparison above goes field by field and also takes dates such as 02/30; counting days
  // needs real ones.
  if (!posted.ok() || !now.ok()) return std::nullopt;
  return static_cast<int>((chrono::sys_days(now) - chrono::sys_days(posted)).count());
}

std::optional<int> StampAges::age(std::string_view line, std::size_t marker,
                                  const LocalTime& today) {
  const std::size_t at = marker + StampLayout::kDateAt;
  if (line.size() < at + sizeof date_) return stamp_age(line, marker, today);
  const bool same_day =
      today.year == today_.year && today.month == today_.month && today.day == today_.day;
  // A result of nothing is remembered too, so known_ has to tell it from no result yet.
  if (!known_ || !same_day || std::memcmp(date_, line.data() + at, sizeof date_) != 0) {
    age_ = stamp_age(line, marker, today);
    std::memcpy(date_, line.data() + at, sizeof date_);
    today_ = today;
    known_ = true;
  }
  return age_;
}

}  // namespace kovran
