// The age of an article, read from the posting date of its bar line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace kovran {

// The most days a 16-bit count holds. An article that seems older lies in
// truth after today: the clock was set back, or the bulletin came from a
// machine ahead in time.
inline constexpr int kMaxAge = 32767;

// The days from the posting date of the marker at `marker` in `line` to
// `today`. The date stands after "POSTED: " as MM?DD?YY (the separators are
// not examined); a two-digit year means the latest such year that puts the
// date on or before today. Gives nothing when those six places hold no
// digits that form a real calendar date.
std::optional<int> stamp_age(std::string_view line, std::size_t marker, const LocalTime& today);

// stamp_age() of the stamps a reading meets one after another: articles
// next to each other are mostly of one day, whose age is worked out once.
class StampAges {
 public:
  std::optional<int> age(std::string_view line, std::size_t marker, const LocalTime& today);

 private:
  char date_[8] = {};  // the stamp's date bytes when last worked out
  LocalTime today_;
  std::optional<int> age_;
  bool known_ = false;
};

}  // namespace kovran
