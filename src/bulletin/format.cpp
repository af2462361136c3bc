#include "bulletin/format.h"

#include <algorithm>

#include "bulletin/layout.h"

namespace kovran {
namespace {

constexpr char kEscape = '\x1b';

bool is_parameter(char c) { return (c >= '0' && c <= '9') || c == ';'; }

// The length of the colour sequence (ESC, "[", digits and semicolons, "m")
// that starts at `at` in `text`, or 0.
std::size_t color_sequence_at(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'm') return i + 1 - at;
    if (!is_parameter(c)) return 0;
  }
  return 0;
}

// What a bar line holds, read from both ends, leaving out in the ANSI form
// the colour sequences posting puts between its pieces.
class Pieces {
 public:
  Pieces(Kind kind, std::string_view text) : colored_(kind == Kind::ansi), text_(text) {}

  void skip_front_color() {
    if (colored_) text_.remove_prefix(color_sequence_at(text_, 0));
  }
  void skip_back_color() {
    if (!colored_) return;
    const std::size_t at = text_.rfind(kEscape);
    if (at != std::string_view::npos && color_sequence_at(text_, at) == text_.size() - at) {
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

// The headline between the frame pieces of `bar` as posting composes them:
// bar_1, headline, bar_2, fill and bar_4, each coloured in the ANSI form.
std::optional<std::string_view> headline_framed_as_posted(Kind kind, std::string_view before_marker,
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

// Every glyph that a bar piece of some style is made of.
bool is_frame_glyph(char c) {
  static const std::string glyphs = [] {
    std::string all;
    for (int style = 1; style <= kBarStyleCount; ++style) {
      const BarStyle bar = select_bar_style(style);
      for (const std::string_view piece : {bar.bar_1, bar.bar_2, bar.bar_3, bar.bar_4, bar.bar_5}) {
        all += piece;
      }
    }
    return all;
  }();
  return glyphs.find(c) != std::string::npos;
}

// The headline in what a bar line holds before its marker, colours left
// out: bar_1, the headline, bar_2, one or more fill glyphs and bar_4, in
// any of the styles.
std::optional<std::string_view> headline_framed_in_any_style(std::string_view before) {
  for (int style = 1; style <= kBarStyleCount; ++style) {
    if (const std::optional<std::string_view> headline =
            headline_framed_as_posted(Kind::ascii, before, select_bar_style(style))) {
      return headline;
    }
  }
  return std::nullopt;
}

static_assert(StampLayout::kMarkerAndBlank.starts_with(kMarker));

}  // namespace

std::size_t color_sequence_length(std::string_view text, std::size_t at) {
  return color_sequence_at(text, at);
}

std::string BarLine::compose(Kind kind, const ColorSequences& colors,
                             std::string_view more_prompt_code) const {
  return compose_bar_line(kind, bar, colors, headline, date, time, more_prompt_code);
}

BarLine BarLine::parse(Kind kind, std::string_view line, const DatedMarker& marker,
                       const BarStyle& fallback) {
  BarLine parts;
  parts.bar = fallback;
  parts.age = marker.age;
  const std::size_t date_at = std::min(line.size(), marker.at + StampLayout::kDateAt);
  parts.date = std::string(line.substr(date_at, StampLayout::kDateSize));
  std::string_view after = line.substr(std::min(line.size(), date_at + StampLayout::kDateSize));
  if (after.starts_with(StampLayout::kBeforeTime)) {
    parts.time = std::string(after.substr(StampLayout::kBeforeTime.size(), StampLayout::kTimeSize));
    after.remove_prefix(
        std::min(after.size(), StampLayout::kBeforeTime.size() + StampLayout::kTimeSize));
  }
  Pieces cap(kind, after);
  cap.skip_front_color();
  for (int style = 1; style <= kBarStyleCount; ++style) {
    const BarStyle bar = select_bar_style(style);
    if (cap.rest() == bar.bar_5) parts.bar = bar;
  }
  const std::string_view before = line.substr(0, marker.at);
  if (const std::optional<std::string_view> headline =
          headline_framed_as_posted(kind, before, parts.bar)) {
    parts.headline = std::string(*headline);
  } else {
    parts.headline = listed_headline(line, marker.at);
  }
  return parts;
}

std::string listed_headline(std::string_view line, std::size_t marker) {
  const std::string before = without_control_sequences(line.substr(0, marker));
  if (const std::optional<std::string_view> headline = headline_framed_in_any_style(before)) {
    return std::string(*headline);
  }
  // Not framed as a bar line of any style, such as a frame drawn by hand
  // or the end of a line longer than a chunk: frame glyphs and blanks at
  // both ends are left out.
  const auto framing = [](char c) { return is_frame_glyph(c) || c == ' '; };
  std::string_view headline(before);
  while (!headline.empty() && framing(headline.front())) headline.remove_prefix(1);
  while (!headline.empty() && framing(headline.back())) headline.remove_suffix(1);
  return std::string(headline);
}

bool is_more_prompt_line(Kind kind, std::string_view line, std::string_view code) {
  if (kind == Kind::ansi) line.remove_prefix(color_sequence_at(line, 0));
  return line == code;
}

ArticleScanner::ArticleScanner(ReadableFile& file, Kind kind, const LocalTime& today,
                               std::string_view more_prompt_code)
    : code_(more_prompt_code), reader_(file, line_stops(code_)), kind_(kind), today_(today) {}

ArticleScanner::ArticleScanner(std::string_view text, Kind kind, const LocalTime& today,
                               std::string_view more_prompt_code)
    : code_(more_prompt_code), reader_(text, line_stops(code_)), kind_(kind), today_(today) {}

Status ArticleScanner::next(Lines lines) {
  if (lines == Lines::passed) {
    if (reader_.skip_unwatched_lines()) line_start_ = true;
  } else if (lines == Lines::runs && event_ != Event::plain_lines) {
    // Right after a run, the line ahead is not plain (or not whole in the
    // buffer): asking again would find nothing, at the cost of a scan per
    // run.
    plain_ = reader_.plain_lines(kTextChunk);
    if (!plain_.empty()) {
      event_ = Event::plain_lines;
      line_start_ = true;
      return Status();
    }
  }
  if (Status read = reader_.next(kTextChunk, chunk_); !read.ok()) {
    event_ = Event::end;
    return read;
  }
  if (chunk_.at_end()) {
    event_ = Event::end;
    return Status();
  }
  const bool line_start = line_start_;
  line_start_ = chunk_.line_end;
  // Blanking changes no byte of a marker or a date, so a line without the
  // code is read as it stands.
  has_code_ = !code_.empty() && chunk_.text.find(code_) != std::string_view::npos;
  if (has_code_) {
    blanked_.assign(chunk_.text);
    replace_more_prompt_codes_with_blanks(blanked_, code_);
    line_ = blanked_;
  } else {
    line_ = chunk_.text;
  }
  if (const std::optional<DatedMarker> marker =
          article_start(line_, chunk_.line_end, kind_, today_, &ages_)) {
    marker_ = *marker;
    ++articles_;
    event_ = Event::article;
  } else {
    // A whole line: one that starts here and ends with its line end or
    // the bulletin's end, which is all a chunk shorter than the limit can
    // end without.
    const bool whole_line = line_start && (chunk_.line_end || chunk_.text.size() < kTextChunk);
    event_ = has_code_ && whole_line && is_more_prompt_line(kind_, chunk_.text, code_)
                 ? Event::more_prompt
                 : Event::text;
  }
  return Status();
}

BarLine ArticleScanner::bar_line(const BarStyle& fallback) const {
  return BarLine::parse(kind_, line_, marker_, fallback);
}

}  // namespace kovran
