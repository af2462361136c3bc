// The age of an article, read from the posting date on its first line.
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

// Finds the article marker in `line` and gives the days from its posting
// date to `today`. The date stands after "POSTED: " as MM?DD?YY; a two-digit
// year means the latest such year that puts the date on or before today.
// Of several markers, the last one with a real date counts. Gives nothing
// when no marker in the line is followed by six digits that form a real
// calendar date; such a line is no article's first line.
std::optional<int> article_age(std::string_view line, const LocalTime& today);

// The marker that dates the article, as article_age finds it: where its
// "P" stands in `line`, and the age it gives.
struct DatedMarker {
  std::size_t at = 0;
  int age = 0;
};
std::optional<DatedMarker> dated_marker(std::string_view line, const LocalTime& today);

}  // namespace kovran
