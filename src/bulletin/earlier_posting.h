// Whether a new article was posted before: an article in the previous
// ASCII bulletin with the same bar line but for its posting stamp and the
// same body. Colours and bar styles change between runs; the ASCII
// bulletin has neither colours nor anything else that changes. The old
// bulletin's articles are the ones the carry-over finds in it, read in the
// same chunks and told apart by the same first lines.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace kovran {

class EarlierPosting {
 public:
  // `block` is the new article's block as posting wrote it into the ASCII
  // bulletin, with "\n" for each line end; `today` is the run's, by which
  // the carry-over tells whether an old stamp's date is a real day.
  EarlierPosting(std::string_view block, const LocalTime& today);

  // The old ASCII bulletin's bytes, in order, as they are on the disk.
  void take(std::string_view bytes);
  // The bulletin has ended.
  void finish();

  // "MM/DD/YY at HH:MM" of the newest such article, once one was found.
  const std::optional<std::string>& found() const { return found_; }

 private:
  // The chunk gathered in chunk_ has been read whole.
  void take_chunk(bool line_end);
  // Where in block_ the article read so far ends, if it matches the block
  // up to there and goes on with `text` (and a line end, if `line_end`).
  std::optional<std::size_t> goes_on(std::size_t at, std::string_view text, bool line_end) const;

  std::string block_;
  std::size_t bar_size_ = 0;  // the block's bar line, without its line end
  std::size_t stamp_at_ = 0;  // where the stamp's date stands in it
  LocalTime today_;           // by which the carry-over tells a stamp's date real
  std::string chunk_;         // the chunk being read, CRs left out
  // How much of the block the article being read matches, while it does,
  // and its stamp.
  std::optional<std::size_t> matched_;
  std::string stamp_;
  bool line_open_ = false;  // the last chunk of the article had no line end
  bool ended_ = false;      // a Ctrl-Z, or finish()
  std::optional<std::string> found_;
};

// A reader that shows `earlier` every byte read from `inner`.
class WatchedFile final : public ReadableFile {
 public:
  WatchedFile(std::unique_ptr<ReadableFile> inner, EarlierPosting& earlier)
      : inner_(std::move(inner)), earlier_(earlier) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override;
  // The file itself, read again unwatched.
  Result<std::unique_ptr<ReadableFile>> read_again() override { return inner_->read_again(); }

 private:
  std::unique_ptr<ReadableFile> inner_;
  EarlierPosting& earlier_;
};

// The warning for an article posted before on `stamp`.
std::string posted_before_warning(const std::string& stamp);

}  // namespace kovran
