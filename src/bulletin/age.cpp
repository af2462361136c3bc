#include "bulletin/age.h"

#include <chrono>
#include <cstring>

#include "bulletin/layout.h"

namespace kovran {
namespace {

// Where `c` lies last in `text`, or npos.
std::size_t last_of(std::string_view text, char c) {
#if defined(__GLIBC__)
  // glibc's memrchr looks at many bytes a step, rfind at one.
  const void* found = memrchr(text.data(), c, text.size());
  return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                          : std::string_view::npos;
#else
  return text.rfind(c);
#endif
}

// The two digits at `at`, or -1.
int two_digits(std::string_view line, std::size_t at) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(line[at]) || !digit(line[at + 1])) return -1;
  return (line[at] - '0') * 10 + (line[at + 1] - '0');
}

std::optional<int> age_at(std::string_view line, std::size_t marker, const LocalTime& today) {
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
  if (date(full_year, mm, dd) > now) full_year -= 100;
  const chrono::year_month_day posted = date(full_year, mm, dd);
  if (!posted.ok() || !now.ok()) return std::nullopt;
  return static_cast<int>((chrono::sys_days(now) - chrono::sys_days(posted)).count());
}

}  // namespace

std::optional<DatedMarker> dated_marker(std::string_view line, const LocalTime& today) {
  // The last dated marker counts: in a bar line the posting stamp follows
  // the headline, which may quote a marker of its own. Searched backward
  // from the last place a dated marker fits, which is where a bar line's
  // stamp stands, so that the headline is rarely read.
  constexpr std::size_t kDated = 16;  // "POSTED: MM/DD/YY"
  if (line.size() < kDated) return std::nullopt;
  for (std::size_t end = line.size() - kDated + 1; end > 0;) {
    const std::size_t at = last_of(line.substr(0, end), kMarker.front());
    if (at == std::string_view::npos) break;
    if (line.substr(at, kMarker.size()) == kMarker) {
      if (std::optional<int> age = age_at(line, at, today)) return DatedMarker{at, *age};
    }
    end = at;
  }
  return std::nullopt;
}

std::optional<int> article_age(std::string_view line, const LocalTime& today) {
  const std::optional<DatedMarker> marker = dated_marker(line, today);
  if (!marker) return std::nullopt;
  return marker->age;
}

}  // namespace kovran
