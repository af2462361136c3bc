#include "bulletin/earlier_posting.h"

#include <algorithm>

#include "bulletin/article_index.h"
#include "bulletin/article_start.h"
#include "bulletin/layout.h"

namespace kovran {
namespace {

constexpr std::size_t kStampLength = 17;  // "MM/DD/YY at HH:MM"

}  // namespace

EarlierPosting::EarlierPosting(std::string_view block, const LocalTime& today)
    : block_(block), today_(today) {
  const std::string_view bar = std::string_view(block_).substr(0, block_.find('\n'));
  const std::optional<DatedMarker> start = article_start(bar, true, Kind::ascii, today_);
  if (!start || start->at != bar.rfind(kMarker) ||
      bar.size() < start->at + kMarker.size() + 1 + kStampLength) {
    ended_ = true;
    return;
  }
  stamp_at_ = start->at + kMarker.size() + 1;
  bar_size_ = bar.size();
}

std::optional<std::size_t> EarlierPosting::goes_on(std::size_t at, std::string_view text,
                                                   bool line_end) const {
  if (block_.compare(at, text.size(), text) != 0) return std::nullopt;
  at += text.size();
  if (!line_end) return at;
  if (at == block_.size() || block_[at] != '\n') return std::nullopt;
  return at + 1;
}

void EarlierPosting::take_chunk(bool line_end) {
  // The carry-over reads a line holding the more-prompt code with the code
  // blanked, and drops it unless it opens an article.
  const bool has_code = chunk_.find(kMorePromptCode) != std::string::npos;
  if (has_code) blank_more_prompt_code(chunk_);
  if (article_start(chunk_, line_end, Kind::ascii, today_)) {
    // The article read so far ends here.
    if (matched_ == block_.size()) {
      found_ = stamp_;
      return;
    }
    matched_.reset();
    if (chunk_.size() == bar_size_ && chunk_.compare(0, stamp_at_, block_, 0, stamp_at_) == 0 &&
        chunk_.compare(stamp_at_ + kStampLength, std::string::npos, block_,
                       stamp_at_ + kStampLength, bar_size_ - stamp_at_ - kStampLength) == 0) {
      matched_ = goes_on(bar_size_, {}, line_end);
      stamp_ = chunk_.substr(stamp_at_, kStampLength);
    }
  } else if (has_code) {
    chunk_.clear();
    return;
  } else if (matched_) {
    matched_ = goes_on(*matched_, chunk_, line_end);
  }
  line_open_ = !line_end;
  chunk_.clear();
}

void EarlierPosting::take(std::string_view bytes) {
  // Cut into chunks as the carry-over's reader cuts a DOS text: at each
  // line end or after a chunk's length, CRs left out, up to a Ctrl-Z. Runs
  // of plain bytes are copied at once.
  while (!bytes.empty() && !ended_ && !found_) {
    // Outside an article that may be the new one, only a line that may
    // start an article matters: one without the marker's first byte (nor a
    // Ctrl-Z) is passed over whole, as most lines are.
    if (!matched_ && chunk_.empty()) {
      const std::size_t lf = bytes.find('\n');
      if (lf != std::string_view::npos) {
        const std::string_view line = bytes.substr(0, lf);
        if (line.find(kMarker.front()) == std::string_view::npos &&
            line.find('\x1a') == std::string_view::npos) {
          bytes.remove_prefix(lf + 1);
          line_open_ = false;
          continue;
        }
      }
    }
    const std::size_t room = kTextChunk - chunk_.size();
    const std::size_t special = bytes.substr(0, room).find_first_of("\r\n\x1a");
    if (special == std::string_view::npos) {
      const std::size_t plain = std::min(room, bytes.size());
      chunk_.append(bytes.substr(0, plain));
      bytes.remove_prefix(plain);
      if (chunk_.size() == kTextChunk) take_chunk(false);
      continue;
    }
    chunk_.append(bytes.substr(0, special));
    const char c = bytes[special];
    bytes.remove_prefix(special + 1);
    if (c == '\x1a') {
      finish();
    } else if (c == '\n') {
      take_chunk(true);
    }
  }
}

void EarlierPosting::finish() {
  if (ended_ || found_) return;
  if (!chunk_.empty()) take_chunk(false);
  ended_ = true;
  if (found_ || !matched_) return;
  // The carry-over gives a last line that lacks its line end one.
  if (*matched_ == block_.size() || (line_open_ && goes_on(*matched_, {}, true) == block_.size())) {
    found_ = stamp_;
  }
}

Result<std::size_t> WatchedFile::read(char* buffer, std::size_t size) {
  Result<std::size_t> got = inner_->read(buffer, size);
  if (got.ok()) {
    if (got.value() == 0) {
      earlier_.finish();
    } else {
      earlier_.take(std::string_view(buffer, got.value()));
    }
  }
  return got;
}

std::string posted_before_warning(const std::string& stamp) {
  return "Warning: an article with the same headline and body is in the bulletin already, posted "
         "before on " +
         printable(stamp) + "; it is posted again.\n";
}

}  // namespace kovran
