#include "bulletin/layout.h"

#include <algorithm>

#include "bulletin/stamp.h"

namespace kovran {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string line_stops(std::string_view code) {
  std::string stops(1, kMarker.front());
  if (!code.empty() && code.front() != kMarker.front()) stops += code.front();
  return stops;
}

void remove_more_prompt_codes(std::string& text, std::string_view code) {
  if (code.empty()) return;
  // Removing one code can bring another together, so repeat until none is left.
  for (std::size_t at; (at = text.find(code)) != std::string::npos;) text.erase(at, code.size());
}

std::size_t control_sequence_length(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (is_letter(c)) return i + 1 - at;
    if ((c < '0' || c > '9') && c != ';') return 0;
  }
  return 0;
}

std::string without_control_sequences(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t sequence = control_sequence_length(text, i); sequence > 0) {
      i += sequence;
    } else {
      plain.push_back(text[i++]);
    }
  }
  return plain;
}

std::size_t visible_length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const std::size_t sequence = control_sequence_length(text, i);
    if (sequence > 0) --count;
    i += sequence > 0 ? sequence : 1;
  }
  return count;
}

std::string_view visible_prefix(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t shown = 0; i < text.size() && shown < count;) {
    if (const std::size_t sequence = control_sequence_length(text, i); sequence > 0) {
      i += sequence;
    } else {
      ++i;
      ++shown;
    }
  }
  return text.substr(0, i);
}

std::size_t unfinished_sequence_start(std::string_view text) {
  const std::size_t escape = text.rfind('\x1b');
  if (escape == std::string_view::npos) return text.size();
  const std::string_view tail = text.substr(escape);
  bool unfinished = tail.size() == 1 || tail[1] == '[';
  for (std::size_t i = 2; unfinished && i < tail.size(); ++i) {
    unfinished = (tail[i] >= '0' && tail[i] <= '9') || tail[i] == ';';
  }
  return unfinished ? escape : text.size();
}

namespace {

// What follows the colour sequence `sequence` (ESC "[" ... "m") to give
// back `colors` where it resets them: nothing where it does not.
std::string after_reset(std::string_view sequence, std::string_view colors) {
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  std::vector<std::string_view> values;
  for (;;) {
    const std::size_t semicolon = parameters.find(';');
    values.push_back(parameters.substr(0, semicolon));
    if (semicolon == std::string_view::npos) break;
    parameters.remove_prefix(semicolon + 1);
  }
  std::size_t reset_end = 0;  // the values up to here reset
  bool resets = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string_view value = values[i];
    if (value.find_first_not_of('0') == std::string_view::npos) {
      resets = true;
      reset_end = i + 1;
    } else if ((value == "38" || value == "48") && i + 1 < values.size()) {
      // A colour by number (5;n) or by red, green and blue (2;r;g;b):
      // its zeros are colours, not resets.
      i += values[i + 1] == "5" ? 2 : values[i + 1] == "2" ? 4 : 0;
    }
  }
  if (!resets) return {};
  std::string after(colors);
  if (reset_end < values.size()) {
    after += "\x1b[";
    for (std::size_t i = reset_end; i < values.size(); ++i) {
      if (i > reset_end) after += ';';
      after += values[i];
    }
    after += 'm';
  }
  return after;
}

}  // namespace

std::string with_colors_after_resets(std::string_view text, std::string_view colors) {
  if (colors.empty() || text.find('\x1b') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t sequence = control_sequence_length(text, i);
    if (sequence == 0) {
      out += text[i++];
      continue;
    }
    const std::string_view typed = text.substr(i, sequence);
    out += typed;
    i += sequence;
    if (typed.back() != 'm' || typed == colors) continue;
    const std::string after = after_reset(typed, colors);
    if (!after.empty() && !text.substr(i).starts_with(after)) out += after;
  }
  return out;
}

std::string SequenceStripper::strip(std::string_view chunk) {
  std::string text = std::move(waiting_);
  waiting_.clear();
  text += chunk;
  // An ESC near the end that may begin a sequence the next chunk finishes.
  const std::size_t keep = unfinished_sequence_start(text);
  waiting_ = text.substr(keep);
  return without_control_sequences(std::string_view(text).substr(0, keep));
}

std::string SequenceStripper::finish() {
  std::string rest = std::move(waiting_);
  waiting_.clear();
  return rest;
}

void replace_more_prompt_codes_with_blanks(std::string& line, std::string_view code) {
  // A code of blanks alone is its own blanking; any other loses a byte
  // that is no blank at each turn, so the search ends.
  if (code.find_first_not_of(' ') == std::string_view::npos) return;
  for (std::size_t at; (at = line.find(code)) != std::string::npos;) {
    line.replace(at, code.size(), code.size(), ' ');
  }
}

std::string compose_header_block(Kind kind, bool clear_screen, std::string_view header,
                                 const std::vector<std::string>* extra) {
  std::string block;
  if (clear_screen) block += kind == Kind::ascii ? "\x0C\n" : "\x1b[2J\n";
  block += header;
  block += "\n\n";
  if (extra != nullptr) {
    for (const std::string& chunk : *extra) block += chunk;
    block += "\n";
  }
  block += "\n";
  return block;
}

namespace {

// The headline without colour sequences and the more-prompt code. Taking
// one out can bring the other together, so until neither is left.
std::string plain_headline(std::string headline, std::string_view code) {
  for (;;) {
    const std::size_t before = headline.size();
    headline = without_control_sequences(headline);
    remove_more_prompt_codes(headline, code);
    if (headline.size() == before) return headline;
  }
}

std::string bar_line_of(Kind kind, const BarStyle& bar, const ColorSequences& colors,
                        std::string_view headline, std::string_view date, std::string_view time) {
  const bool ansi = kind == Kind::ansi;
  const std::size_t headline_length = std::min(visible_length(headline), kMaxHeadline);
  const std::size_t fill_count = kMaxHeadline - headline_length + 1;
  std::string line;
  if (ansi) line += colors.bar_colors;
  line += bar.bar_1;
  if (ansi) line += colors.headline_colors;
  // Sequences after the last character shown are no use before the bar's
  // own colours, but a headline that fits is written whole.
  const std::string_view shown = headline_length < visible_length(headline)
                                     ? visible_prefix(headline, headline_length)
                                     : headline;
  // A reset typed into the headline would leave the rest of it, and the
  // bar up to the next colours, in the terminal's own.
  line += ansi ? with_colors_after_resets(shown, colors.headline_colors) : std::string(shown);
  if (ansi) line += colors.bar_colors;
  line += bar.bar_2;
  line += bar.bar_3.substr(0, fill_count);
  line += bar.bar_4;
  if (ansi) line += colors.datetime_colors;
  line += compose_stamp(date, time);
  if (ansi) line += colors.bar_colors;
  line += bar.bar_5;
  return line;
}

}  // namespace

bool keeps_headline_colors(const BarStyle& bar, const ColorSequences& colors,
                           std::string_view full_headline, std::string_view more_prompt_code) {
  std::string headline(full_headline);
  remove_more_prompt_codes(headline, more_prompt_code);
  // The stamp's length is all that matters of it here.
  return bar_line_of(Kind::ansi, bar, colors, headline, "MM/DD/YY", "HH:MM").size() < kTextChunk;
}

std::string compose_bar_line(Kind kind, const BarStyle& bar, const ColorSequences& colors,
                             std::string_view full_headline, std::string_view date,
                             std::string_view time, std::string_view more_prompt_code) {
  std::string headline(full_headline);
  remove_more_prompt_codes(headline, more_prompt_code);
  if (kind == Kind::ascii || !keeps_headline_colors(bar, colors, headline, more_prompt_code)) {
    headline = plain_headline(std::move(headline), more_prompt_code);
  }
  return bar_line_of(kind, bar, colors, headline, date, time);
}

std::string compose_notice_block(Kind kind, const BarStyle& bar, const ColorSequences& colors) {
  const bool ansi = kind == Kind::ansi;
  // 15 of fill on each side, two tabs and the 47 characters of text make 79 columns. The tabs
  // change sides compared with a bar line, bar_4 before the text and bar_2 after it, so that they
  // face it.
  const std::string_view fill = bar.bar_3.substr(0, 15);
  std::string block;
  if (ansi) block += colors.bar_colors;
  block += fill;
  block += bar.bar_4;
  if (ansi) block += colors.article_colors;
  block += "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!";
  if (ansi) block += colors.bar_colors;
  block += bar.bar_2;
  block += fill;
  block += "\n\n";
  return block;
}

std::string compose_more_prompt_line(Kind kind, const ColorSequences& colors,
                                     std::string_view code) {
  std::string line = kind == Kind::ansi ? colors.article_colors : std::string();
  line += code;
  line += "\n";
  return line;
}

void write_header_block(Newspaper& paper, bool clear_screen,
                        const std::vector<std::string>* extra) {
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    bulletin->temp->write(compose_header_block(bulletin->kind, clear_screen, paper.header, extra));
  }
}

}  // namespace kovran
