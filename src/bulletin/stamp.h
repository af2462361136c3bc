// The stamp that dates an article, "POSTED: MM/DD/YY at HH:MM": where
// its pieces stand, how it is written and how its date and time are read.
// Part of the bulletin format (bulletin/format.h); on its own so that the
// bar line's composing, the article start and the age, below the format's
// reading of a bulletin, know the layout from here alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kovran {

// The stamp, "POSTED: MM/DD/YY at HH:MM", as offsets from its marker's "P".
struct StampLayout {
  static constexpr std::string_view kMarkerAndBlank = "POSTED: ";
  static constexpr std::string_view kBeforeTime = " at ";
  static constexpr std::size_t kDateAt = 8;  // MM/DD/YY
  static constexpr std::size_t kDateSize = 8;
  static constexpr std::size_t kMonthAt = kDateAt;
  static constexpr std::size_t kDayAt = kDateAt + 3;
  static constexpr std::size_t kYearAt = kDateAt + 6;
  static constexpr std::size_t kBeforeTimeAt = kDateAt + kDateSize;  // " at "
  static constexpr std::size_t kTimeAt = kBeforeTimeAt + 4;          // HH:MM
  static constexpr std::size_t kTimeSize = 5;
  static constexpr std::size_t kSize = kTimeAt + kTimeSize;
  // "MM/DD/YY at HH:MM", the part that tells one posting from another.
  static constexpr std::size_t kPostingAt = kDateAt;
  static constexpr std::size_t kPostingSize = kSize - kDateAt;
};

// The stamp's date digits as numbers, each -1 where the line holds no two
// digits there; nothing when the line ends before the date does.
struct StampDate {
  int month = -1;
  int day = -1;
  int year = -1;  // two digits
};

// The same of a date alone, laid out as the stamp's: MM/DD/YY, as an
// article's id holds it.
inline StampDate date_digits(std::string_view date) {
  const auto two_digits = [&](std::size_t at) {
    at -= StampLayout::kDateAt;
    if (date.size() < at + 2) return -1;
    const char a = date[at];
    const char b = date[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  return StampDate{two_digits(StampLayout::kMonthAt), two_digits(StampLayout::kDayAt),
                   two_digits(StampLayout::kYearAt)};
}

inline std::optional<StampDate> stamp_date(std::string_view line, std::size_t marker) {
  if (line.size() < marker + StampLayout::kBeforeTimeAt) return std::nullopt;
  return date_digits(line.substr(marker + StampLayout::kDateAt, StampLayout::kDateSize));
}

// "POSTED: " + date + " at " + time.
inline std::string compose_stamp(std::string_view date, std::string_view time) {
  std::string stamp(StampLayout::kMarkerAndBlank);
  stamp += date;
  stamp += StampLayout::kBeforeTime;
  stamp += time;
  return stamp;
}

// The time of a stamp as an article's id has it: HH:MM when the date is
// followed by " at " and digits so placed; empty otherwise.
inline std::string_view id_time(std::string_view line, std::size_t marker) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::string_view after = line.substr(marker + StampLayout::kBeforeTimeAt);
  if (after.size() >= StampLayout::kBeforeTime.size() + StampLayout::kTimeSize &&
      after.starts_with(StampLayout::kBeforeTime) && digit(after[4]) && digit(after[5]) &&
      after[6] == ':' && digit(after[7]) && digit(after[8])) {
    return after.substr(StampLayout::kBeforeTime.size(), StampLayout::kTimeSize);
  }
  return {};
}

}  // namespace kovran
