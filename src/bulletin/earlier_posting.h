// Whether a new article was posted before: an article in the previous
// ASCII bulletin with the same bar line but for its posting stamp and the
// same body. Colours and bar styles change between runs; the ASCII
// bulletin has neither colours nor anything else that changes. The old
// bulletin's articles are the ones the carry-over finds in it, read in the
// same chunks and told apart by the same first lines: the carry-over's
// own pass shows it what it reads (carry_over_old_bulletins()).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/format.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace kovran {

class EarlierPosting {
 public:
  // `block` is the new article's block as posting wrote it into the ASCII
  // bulletin, with "\n" for each line end; `today` is the run's, by which
  // the carry-over tells whether an old stamp's date is a real day.
  EarlierPosting(std::string_view block, const LocalTime& today, std::string_view more_prompt_code);

  // What a pass over the old ASCII bulletin meets (ArticleScanner's
  // events), in order: an article's first line, the more-prompt code
  // blanked; a chunk of a body, which it needs only while wants_text(); the
  // end. The more-prompt line that a run writes is dropped, as the
  // carry-over drops it, and need not be shown.
  void article(std::string_view line, bool line_end);
  void text(std::string_view text, bool line_end);
  void end();
  // Whether the article being read may still be the new one: only then are
  // its body's chunks needed.
  bool wants_text() const { return matched_.has_value() && !found_; }

  // Reads the old ASCII bulletin through on its own, as a preview does.
  Status read(ReadableFile& bulletin);

  // "MM/DD/YY at HH:MM" of the newest such article, once one was found.
  const std::optional<std::string>& found() const { return found_; }

 private:
  // Shows it what `scanner` reads, up to the end or a failure.
  Status scan(ArticleScanner& scanner);
  // Where in block_ the article read so far ends, if it matches the block
  // up to there and goes on with `text` (and a line end, if `line_end`).
  std::optional<std::size_t> goes_on(std::size_t at, std::string_view text, bool line_end) const;

  std::string block_;
  std::size_t bar_size_ = 0;      // the block's bar line, without its line end
  std::size_t stamp_at_ = 0;      // where the posting stamp ("MM/DD/YY at HH:MM") stands in it
  std::string more_prompt_code_;  // the one the bulletin was written with
  LocalTime today_;               // by which the carry-over tells a stamp's date real
  // How much of the block the article being read matches, while it does,
  // and its stamp.
  std::optional<std::size_t> matched_;
  std::string stamp_;
  bool line_open_ = false;  // the last chunk of the article had no line end
  bool ended_ = false;      // end(), or a block that no bulletin line can match
  std::optional<std::string> found_;
};

// The warning for an article posted before on `stamp`.
std::string posted_before_warning(const std::string& stamp);

}  // namespace kovran
