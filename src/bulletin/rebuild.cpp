#include "bulletin/rebuild.h"

#include <algorithm>
#include <optional>

#include "bulletin/article_index.h"
#include "bulletin/layout.h"

namespace kovran {
namespace {

constexpr char kEscape = '\x1b';
// Longer than any colour sequence that a configuration gives.
constexpr std::size_t kLongestColor = 32;

bool is_parameter(char c) { return (c >= '0' && c <= '9') || c == ';'; }

class Pieces {
 public:
  Pieces(Kind kind, std::string_view text) : colored_(kind == Kind::ansi), text_(text) {}

  // Leaves out a colour sequence at the front or at the back, if one stands
  // there and the form has them.
  void skip_front_color() {
    if (colored_) text_.remove_prefix(color_sequence_length(text_, 0));
  }
  void skip_back_color() {
    if (!colored_) return;
    const std::size_t at = text_.rfind(kEscape);
    if (at != std::string_view::npos && color_sequence_length(text_, at) == text_.size() - at) {
      text_.remove_suffix(text_.size() - at);
    }
  }
  bool skip_front(std::string_view piece) {
    if (!text_.starts_with(piece)) return false;
    text_.remove_prefix(piece.size());
    return true;
  }
  bool skip_back(std::string_view piece) {
    if (!text_.ends_with(piece)) return false;
    text_.remove_suffix(piece.size());
    return true;
  }
  // Leaves out one or more `c` at the back.
  bool skip_back_run(char c) {
    const std::size_t before = text_.size();
    while (!text_.empty() && text_.back() == c) text_.remove_suffix(1);
    return text_.size() < before;
  }
  std::string_view rest() const { return text_; }

 private:
  bool colored_;
  std::string_view text_;
};

// The headline between the frame pieces of `bar`, as posting composes a bar
// line: bar_1, headline, bar_2, fill and bar_4, each coloured in the ANSI
// form.
std::optional<std::string_view> framed_headline(Kind kind, std::string_view before_marker,
                                                const BarStyle& bar) {
  Pieces pieces(kind, before_marker);
  pieces.skip_front_color();
  if (!pieces.skip_front(bar.bar_1)) return std::nullopt;
  pieces.skip_front_color();
  pieces.skip_back_color();
  if (!pieces.skip_back(bar.bar_4) || !pieces.skip_back_run(bar.bar_3.front()) ||
      !pieces.skip_back(bar.bar_2)) {
    return std::nullopt;
  }
  pieces.skip_back_color();
  return pieces.rest();
}

}  // namespace

std::size_t color_sequence_length(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'm') return i + 1 - at;
    if (!is_parameter(c)) return 0;
  }
  return 0;
}

BarLineParts read_bar_line(Kind kind, std::string_view line, std::size_t marker,
                           const BarStyle& fallback) {
  BarLineParts parts;
  parts.bar = fallback;
  // "POSTED: MM/DD/YY at HH:MM", then the right cap.
  const std::size_t date_at = std::min(line.size(), marker + kMarker.size() + 1);
  parts.date = std::string(line.substr(date_at, 8));
  std::string_view after = line.substr(std::min(line.size(), date_at + 8));
  if (after.starts_with(" at ")) {
    parts.time = std::string(after.substr(4, 5));
    after.remove_prefix(std::min(after.size(), std::size_t{9}));
  }
  Pieces cap(kind, after);
  cap.skip_front_color();
  for (int style = 1; style <= kBarStyleCount; ++style) {
    const BarStyle bar = select_bar_style(style);
    if (cap.rest() == bar.bar_5) parts.bar = bar;
  }
  const std::string_view before = line.substr(0, marker);
  if (const std::optional<std::string_view> headline = framed_headline(kind, before, parts.bar)) {
    parts.headline = std::string(*headline);
  } else {
    parts.headline = article_id(line, marker).headline;
  }
  return parts;
}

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
