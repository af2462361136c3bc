// Whether a new article was posted before: an article in the previous
// ASCII bulletin with the same bar line but for its posting stamp and the
// same body. Colours and bar styles change between runs; the ASCII
// bulletin has neither colours nor anything else that changes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace kovran {

class EarlierPosting {
 public:
  // `block` is the new article's block as posting wrote it into the ASCII
  // bulletin, with "\n" for each line end.
  explicit EarlierPosting(std::string_view block);

  // The old ASCII bulletin's bytes, in order, as they are on the disk.
  void take(std::string_view bytes);
  // The bulletin has ended.
  void finish();

  // "MM/DD/YY at HH:MM" of the newest such article, once one was found.
  const std::optional<std::string>& found() const { return found_; }

 private:
  void take_line(const std::string& line);
  bool is_bar_line(const std::string& line) const;

  std::vector<std::string> expected_;  // the block's lines; the first is the bar line
  std::string bar_before_;             // the bar line up to its stamp
  std::string bar_after_;              // the bar line after its stamp
  std::size_t longest_ = 0;            // no line longer than this can be one of them
  std::vector<std::pair<std::size_t, std::string>> candidates_;  // next line, stamp
  std::string line_;
  bool line_cut_ = false;  // the line was longer than any of ours
  bool ended_ = false;     // a Ctrl-Z, or finish()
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
