// Which lines of an old bulletin start an article.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "bulletin/newspaper.h"
#include "platform/clock.h"

namespace kovran {

// The stamp that dates an article: where its marker's "P" stands in the
// article's first line, and the age the stamp gives.
struct DatedMarker {
  std::size_t at = 0;
  int age = 0;
};

// Whether a chunk of an old bulletin of `kind` starts an article, and if
// so its stamp. `text` is the chunk without its line end (and with the
// more-prompt code blanked); `line_end` says whether it had one.
//
// Only a chunk that ends as every bar line ends starts one: "POSTED: ",
// a date with digits where it is read, " at ", five characters of time,
// in the ANSI bulletin at most one colour sequence, the right cap of one
// of the bar styles, and the line end or the end of the file; a chunk cut
// short of its line end starts none. Whatever stands before the stamp
// (a headline may quote one) is not examined, and the stamp must carry a
// real date. Every other line, a body line that quotes a stamp included,
// belongs to the article above it. The expiry pass, the article index and
// the look for an article posted before all decide here, so that they
// always find the same articles.
// `ages`, when given, works the stamps' ages out for a reading that calls
// this for each line in turn.
class StampAges;
std::optional<DatedMarker> article_start(std::string_view text, bool line_end, Kind kind,
                                         const LocalTime& today, StampAges* ages = nullptr);

// Whether `line`, written into a new bulletin outside any article (a line
// of the extra information under the header), would start an article when
// a later run reads either bulletin back: whether the last chunk that is
// read of it, the one with its line end, ends as a bar line ends once the
// more-prompt code `more_prompt_code` in it is blanked.
bool reads_back_as_article_start(std::string_view line, std::string_view more_prompt_code);

}  // namespace kovran
