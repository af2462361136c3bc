#include "bulletin/earlier_posting.h"

#include <algorithm>

#include "bulletin/article_index.h"
#include "bulletin/layout.h"

namespace kovran {
namespace {

constexpr std::string_view kStampStart = "POSTED: ";
constexpr std::size_t kStampLength = 17;  // "MM/DD/YY at HH:MM"
// Enough of a line to find the marker of the article after one of ours.
constexpr std::size_t kMarkerReach = 200;

}  // namespace

EarlierPosting::EarlierPosting(std::string_view block) {
  std::size_t at = 0;
  while (at < block.size()) {
    const std::size_t end = block.find('\n', at);
    if (end == std::string_view::npos) {
      expected_.emplace_back(block.substr(at));
      break;
    }
    expected_.emplace_back(block.substr(at, end - at));
    at = end + 1;
  }
  if (expected_.empty()) {
    ended_ = true;
    return;
  }
  const std::string& bar = expected_.front();
  const std::size_t stamp = bar.rfind(kStampStart);
  if (stamp == std::string::npos || bar.size() < stamp + kStampStart.size() + kStampLength) {
    ended_ = true;
    return;
  }
  bar_before_ = bar.substr(0, stamp + kStampStart.size());
  bar_after_ = bar.substr(stamp + kStampStart.size() + kStampLength);
  for (const std::string& line : expected_) longest_ = std::max(longest_, line.size());
  longest_ = std::max(longest_, kMarkerReach);
}

bool EarlierPosting::is_bar_line(const std::string& line) const {
  return !line_cut_ && line.size() == expected_.front().size() &&
         line.compare(0, bar_before_.size(), bar_before_) == 0 &&
         line.compare(line.size() - bar_after_.size(), bar_after_.size(), bar_after_) == 0;
}

void EarlierPosting::take_line(const std::string& line) {
  std::vector<std::pair<std::size_t, std::string>> going_on;
  for (auto& [next, stamp] : candidates_) {
    if (next == expected_.size()) {
      // The whole block matched; it is one article only when the next
      // line begins another or ends the bulletin.
      if (line.find(kMarker) != std::string::npos ||
          line.find(kMorePromptCode) != std::string::npos) {
        found_ = stamp;
        return;
      }
    } else if (!line_cut_ && line == expected_[next]) {
      going_on.emplace_back(next + 1, std::move(stamp));
    }
  }
  candidates_ = std::move(going_on);
  if (is_bar_line(line)) {
    candidates_.emplace_back(1, line.substr(bar_before_.size(), kStampLength));
  }
}

void EarlierPosting::take(std::string_view bytes) {
  // A line at a time, so that a big bulletin costs a search for line ends.
  while (!bytes.empty() && !ended_ && !found_) {
    const std::size_t end = bytes.find_first_of("\n\x1a");
    const std::string_view part = bytes.substr(0, end);
    if (!line_cut_) {
      // Enough of it to tell a line longer than any of ours, CRs aside.
      const std::size_t taken = std::min(part.size(), 2 * (longest_ + 1));
      line_.append(part.substr(0, taken));
      std::erase(line_, '\r');
      if (line_.size() > longest_ || taken < part.size()) {
        line_cut_ = true;
        line_.resize(std::min(line_.size(), longest_));
      }
    }
    if (end == std::string_view::npos) return;
    if (bytes[end] == '\x1a') {
      finish();
      return;
    }
    take_line(line_);
    line_.clear();
    line_cut_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void EarlierPosting::finish() {
  if (ended_ || found_) return;
  if (!line_.empty() || line_cut_) take_line(line_);
  ended_ = true;
  if (found_) return;
  for (const auto& [next, stamp] : candidates_) {
    if (next == expected_.size()) {
      found_ = stamp;
      return;
    }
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
