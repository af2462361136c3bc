/*
 * Turns the six date digits after a marker into the count of calendar days back from today,
 * picking the century by comparing the candidate date with today.
 */
#include "bulletin/age.h"

#include <chrono>

namespace kovran {
namespace {

// The two digits at `at`, or -1.
int two_digits(std::string_view line, std::size_t at) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(line[at]) || !digit(line[at + 1])) return -1;
  return (line[at] - '0') * 10 + (line[at + 1] - '0');
}

}  // namespace

std::optional<int> stamp_age(std::string_view line, std::size_t marker, const LocalTime& today) {
  // Eight characters of "POSTED: " and eight of date; this one check covers the unchecked indexing
  // in two_digits.
  if (line.size() < marker + 16) return std::nullopt;
  const int mm = two_digits(line, marker + 8);
  const int dd = two_digits(line, marker + 11);
  const int yy = two_digits(line, marker + 14);
  if (mm < 0 || dd < 0 || yy < 0) return std::nullopt;

  namespace chrono = std::chrono;
  const auto date = [](int y, int m, int d) {
    return chrono::year_month_day{chrono::year(y), chrono::month(static_cast<unsigned>(m)),
                                  chrono::day(static_cast<unsigned>(d))};
  };
  const chrono::year_month_day now = date(today.year, today.month, today.day);
  int full_year = today.year - today.year % 100 + yy;
  // On 12/21/2026, 12/31/27 first becomes 2027, lies ahead and drops to 1927. A date later this
  // year drops a century too, giving an age above kMaxAge.
  if (date(full_year, mm, dd) > now) full_year -= 100;
  const chrono::year_month_day posted = date(full_year, mm, dd);
  if (!posted.ok() || !now.ok()) return std::nullopt;
  return static_cast<int>((chrono::sys_days(now) - chrono::sys_days(posted)).count());
}

}  // namespace kovran
