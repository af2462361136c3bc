#include "bulletin/rebuild.h"

#include <algorithm>

#include "bulletin/layout.h"

namespace kovran {
namespace {

constexpr char kEscape = '\x1b';
// Longer than any colour sequence that a configuration gives.
constexpr std::size_t kLongestColor = 32;

bool is_parameter(char c) { return (c >= '0' && c <= '9') || c == ';'; }

}  // namespace

void BodyRestorer::start() {
  under_bar_ = true;
  checked_for_color_ = false;
  pending_.clear();
  chunk_.clear();
  holding_ = false;
}

void BodyRestorer::take(std::string_view bytes) {
  while (!bytes.empty()) {
    const char c = bytes.front();
    if (under_bar_) {
      under_bar_ = false;
      // The blank line that posting puts under every bar line.
      if (c == '\n') {
        bytes.remove_prefix(1);
        continue;
      }
    }
    if (strip_colors_ && !checked_for_color_) {
      // Posting put the article colours in front of every chunk; what looks
      // like them is decided on once the sequence ends or turns out none.
      if (pending_.empty() && c != kEscape) {
        checked_for_color_ = true;
        continue;
      }
      bytes.remove_prefix(1);
      pending_ += c;
      const std::size_t size = pending_.size();
      const bool may_go_on = size == 1 || (size == 2 ? c == '[' : is_parameter(c));
      if (size > 2 && color_sequence_length(pending_, 0) == size) {
        pending_.clear();
        checked_for_color_ = true;
      } else if (!may_go_on || size > kLongestColor) {
        flush_pending();
      }
      continue;
    }
    // The rest of the chunk at once: up to its line end or its last byte.
    std::size_t count = std::min(bytes.size(), kTextChunk - chunk_.size());
    if (const std::size_t line_end = bytes.substr(0, count).find('\n');
        line_end != std::string_view::npos) {
      count = line_end + 1;
    }
    chunk_.append(bytes.substr(0, count));
    bytes.remove_prefix(count);
    if (chunk_.back() == '\n' || chunk_.size() == kTextChunk) complete_chunk();
  }
}

void BodyRestorer::flush_pending() {
  checked_for_color_ = true;
  // Fewer bytes than a chunk, of which only the last can be a line end:
  // no chunk begins among them.
  const std::string bytes = std::move(pending_);
  pending_.clear();
  for (const char c : bytes) add(c);
}

void BodyRestorer::add(char c) {
  chunk_ += c;
  if (c == '\n' || chunk_.size() == kTextChunk) complete_chunk();
}

void BodyRestorer::complete_chunk() {
  if (holding_) sink_(held_);
  held_.swap(chunk_);
  chunk_.clear();
  holding_ = true;
  checked_for_color_ = false;
}

void BodyRestorer::finish() {
  under_bar_ = false;
  if (!pending_.empty()) flush_pending();
  if (!chunk_.empty()) complete_chunk();
  if (holding_) {
    // The line end that posting closes every article with.
    if (!held_.empty() && held_.back() == '\n') held_.pop_back();
    if (!held_.empty()) sink_(held_);
  }
  holding_ = false;
  held_.clear();
  checked_for_color_ = false;
}

}  // namespace kovran
