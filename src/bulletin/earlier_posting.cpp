/*
 * Looks through the ASCII bulletin for an article that equals a given block in all but the date
 * and time of its stamp. The scanner's events drive it: a bar line closes the article before it
 * and may open a new candidate, text moves the candidate on through the block, and the end closes
 * the last one. The first full match ends the reading.
 */
#include "bulletin/earlier_posting.h"

#include <algorithm>

#include "bulletin/article_index.h"
#include "bulletin/layout.h"

namespace kovran {
EarlierPosting::EarlierPosting(std::string_view block, const LocalTime& today,
                               std::string_view more_prompt_code)
    : block_(block), more_prompt_code_(more_prompt_code), today_(today) {
  // Without a dated bar line there is nothing to compare, so the search counts as ended from the
  // start and scan reads nothing.
  const std::string_view bar = std::string_view(block_).substr(0, block_.find('\n'));
  const std::optional<DatedMarker> start = article_start(bar, true, Kind::ascii, today_);
  if (!start || start->at != bar.rfind(kMarker) || bar.size() < start->at + StampLayout::kSize) {
    ended_ = true;
    return;
  }
  stamp_at_ = start->at + StampLayout::kPostingAt;
  bar_size_ = bar.size();
}

// Gives the place in the block after `text`, or nothing once they differ. "Hi" with its line end
// moves `at` on by 3. A block that ends sooner than the text differs too.
std::optional<std::size_t> EarlierPosting::goes_on(std::size_t at, std::string_view text,
                                                   bool line_end) const {
  if (block_.compare(at, text.size(), text) != 0) return std::nullopt;
  at += text.size();
  if (!line_end) return at;
  if (at == block_.size() || block_[at] != '\n') return std::nullopt;
  return at + 1;
}

void EarlierPosting::article(std::string_view line, bool line_end) {
  if (ended_ || found_) return;
  // The article read so far ends here.
  if (matched_ == block_.size()) {
    found_ = stamp_;
    return;
  }
  matched_.reset();
  constexpr std::size_t kStampSize = StampLayout::kPostingSize;
  const std::string_view block(block_);
  // The sizes are compared first, so that the pieces around the date and time lie at the same
  // places in both lines.
  if (line.size() == bar_size_ && line.substr(0, stamp_at_) == block.substr(0, stamp_at_) &&
      line.substr(stamp_at_ + kStampSize) ==
          block.substr(stamp_at_ + kStampSize, bar_size_ - stamp_at_ - kStampSize)) {
    matched_ = goes_on(bar_size_, {}, line_end);
    stamp_ = std::string(line.substr(stamp_at_, kStampSize));
  }
  line_open_ = !line_end;
}

void EarlierPosting::text(std::string_view text, bool line_end) {
  if (ended_ || found_) return;
  if (matched_) matched_ = goes_on(*matched_, text, line_end);
  line_open_ = !line_end;
}

void EarlierPosting::end() {
  if (ended_ || found_) return;
  ended_ = true;
  // An empty `matched_` means that the last article differed somewhere, or that no candidate was
  // open.
  if (!matched_) return;
  // The carry-over gives a last line that lacks its line end one.
  if (*matched_ == block_.size() || (line_open_ && goes_on(*matched_, {}, true) == block_.size())) {
    found_ = stamp_;
  }
}

Status EarlierPosting::scan(ArticleScanner& scanner) {
  using Event = ArticleScanner::Event;
  // A match is known only when the next article or the end arrives, so a full block alone does not
  // stop the loop.
  while (!ended_ && !found_) {
    const ArticleScanner::Lines lines =
        wants_text() ? ArticleScanner::Lines::each : ArticleScanner::Lines::passed;
    if (Status read = scanner.next(lines); !read.ok()) return read;
    switch (scanner.event()) {
      case Event::article:
        article(scanner.line(), scanner.chunk().line_end);
        break;
      case Event::text:
        text(scanner.chunk().text, scanner.chunk().line_end);
        break;
      case Event::end:
        end();
        break;
      case Event::plain_lines:
      case Event::more_prompt:
        break;
    }
  }
  return Status();
}

Status EarlierPosting::read(ReadableFile& bulletin) {
  ArticleScanner scanner(bulletin, Kind::ascii, today_, more_prompt_code_);
  return scan(scanner);
}

// article_start does not examine the time, so the stamp may hold odd bytes and goes through
// printable first.
std::string posted_before_warning(const std::string& stamp) {
  return "Warning: an article with the same headline and body is in the bulletin already, posted "
         "before on " +
         printable(stamp) + "; it is posted again.\n";
}

}  // namespace kovran
