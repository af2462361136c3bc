#include "web/article_anchors.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "bulletin/age.h"
#include "bulletin/stamp.h"

namespace kovran {
namespace {

// What each byte is in an id: an ASCII letter in lower case or a digit,
// or 0 for what stands between words.
constexpr std::array<char, 256> kSlugBytes = [] {
  std::array<char, 256> slug{};
  for (int c = '0'; c <= '9'; ++c) slug[c] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) slug[c] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) slug[c] = static_cast<char>(c - 'A' + 'a');
  return slug;
}();

// Appends the words of a headline for an id: letters and digits of ASCII
// in lower case, one hyphen before each word, at most 40 characters after
// the first hyphen.
void append_slug(std::string& anchor, std::string_view headline) {
  constexpr std::size_t kLongest = 1 + 40;
  std::array<char, kLongest + 1> words{};
  std::size_t length = 0;
  bool gap = true;
  for (const char c : headline) {
    const char shown = kSlugBytes[static_cast<unsigned char>(c)];
    if (shown == 0) {
      gap = true;
      continue;
    }
    if (length + (gap ? 2 : 1) > kLongest) break;
    if (gap) words[length++] = '-';
    gap = false;
    words[length++] = shown;
  }
  anchor.append(words.data(), length);
}

}  // namespace

LocalTime posted_at(const ArticleId& id, int age, const LocalTime& today) {
  namespace chrono = std::chrono;
  const chrono::year_month_day now{chrono::year(today.year),
                                   chrono::month(static_cast<unsigned>(today.month)),
                                   chrono::day(static_cast<unsigned>(today.day))};
  LocalTime posted;
  if (age <= kMaxAge) {
    const chrono::year_month_day day{chrono::sys_days(now) - chrono::days(age)};
    posted.year = static_cast<int>(day.year());
    posted.month = static_cast<int>(static_cast<unsigned>(day.month()));
    posted.day = static_cast<int>(static_cast<unsigned>(day.day()));
  } else {
    // Digits that are not there count as 0.
    const StampDate date = date_digits(id.date);
    posted.year = today.year - today.year % 100 + std::max(date.year, 0);
    if (posted.year < today.year) posted.year += 100;
    posted.month = std::max(date.month, 0);
    posted.day = std::max(date.day, 0);
  }
  if (id.time.size() == 5) {
    posted.hour = (id.time[0] - '0') * 10 + (id.time[1] - '0');
    posted.minute = (id.time[3] - '0') * 10 + (id.time[4] - '0');
  }
  return posted;
}

const std::string& ArticleAnchors::next(const ArticleId& id, const LocalTime& posted) {
  const auto two_digits = [](std::string& text, int value) {
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
  };
  std::string& anchor = anchor_;
  anchor = "posted-";
  two_digits(anchor, posted.year / 100);
  two_digits(anchor, posted.year);
  anchor += '-';
  two_digits(anchor, posted.month);
  anchor += '-';
  two_digits(anchor, posted.day);
  if (!id.time.empty()) {
    anchor += '-';
    two_digits(anchor, posted.hour);
    two_digits(anchor, posted.minute);
  }
  append_slug(anchor, id.headline);
  repeats_ = anchor == previous_ ? repeats_ + 1 : 1;
  previous_ = anchor;
  if (repeats_ > 1) {
    anchor += '-';
    anchor += std::to_string(repeats_);
  }
  return anchor;
}

}  // namespace kovran
