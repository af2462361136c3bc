// DOS text, the sample's colours and the texts every run prints, as every
// test and fuzz target writes and expects them; without GoogleTest, so that
// the fuzz targets share it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/version.h"
#include "style/color.h"

namespace kovran::testing {

// ---------------------------------------------------------------------------
// What the program prints and writes of itself

// The version the build gives the program, as it prints it.
inline const std::string kVersion = KOVRAN_VERSION;

// The line that opens every bulletin, after its clear-screen code.
inline const std::string kHeaderLine = " -=- Kovran Version " + kVersion + " =-=  -=- ";

// The banner every run prints first.
inline const std::string kBanner = "\nKovran Version " + kVersion +
                                   "\n"
                                   "A news bulletin keeper for hosts that show text screens to "
                                   "their callers.\n"
                                   "Each run rebuilds the ASCII and the ANSI bulletin from the "
                                   "last ones.\n"
                                   "Usage: kovran [article file]\n";

// A progress line as a console of code page 437 shows it: block FE, the text.
inline std::string block(const std::string& text) { return " \xFE " + text + "\n"; }

// ---------------------------------------------------------------------------
// DOS text

// Every "\n" becomes the CR LF of a DOS text file; other bytes pass.
inline std::string to_dos(std::string_view text) {
  std::string dos;
  dos.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  return dos;
}

// What a reader of DOS text sees: every CR gone, nothing after a Ctrl-Z.
inline std::string from_dos(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (const char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text.push_back(c);
  }
  return text;
}

// Each of `lines` followed by CR LF.
inline std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return to_dos(text);
}

// ---------------------------------------------------------------------------
// Colour sequences

// The length of the colour sequence (ESC [ digits and semicolons, a
// letter) at `at`, or 0.
inline std::size_t sequence_at(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return i + 1 - at;
    if ((c < '0' || c > '9') && c != ';') return 0;
  }
  return 0;
}

// `text` without its colour sequences, as the ASCII bulletin has what the
// sysop typed.
inline std::string without_sequences(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequence_at(text, i);
    if (length == 0) plain += text[i];
    i += length == 0 ? 1 : length;
  }
  return plain;
}

// Where the first `count` characters that `text` shows end, its colour
// sequences counting for nothing, and how many it shows up to there.
struct Shown {
  std::size_t end = 0;
  std::size_t visible = 0;
};

inline Shown first_shown(std::string_view text, std::size_t count) {
  Shown shown;
  while (shown.end < text.size() && shown.visible < count) {
    const std::size_t length = sequence_at(text, shown.end);
    shown.visible += length == 0 ? 1 : 0;
    shown.end += length == 0 ? 1 : length;
  }
  return shown;
}

// What a bar line shows of a headline as posting keeps it: up to where it
// shows 45 characters, the colour sequences among them counting for
// nothing, or all of it where only sequences follow; and how many
// characters that shows.
struct ShownHeadline {
  std::string text;
  std::size_t visible = 0;
};

inline ShownHeadline shown_headline(const std::string& headline) {
  const auto [cut, visible] = first_shown(headline, 45);
  const bool fits = without_sequences(std::string_view(headline).substr(cut)).empty();
  return {fits ? headline : headline.substr(0, cut), visible};
}

// Where posting cuts a first line (without its line end) that the bar
// cannot show whole: it reads 79 bytes for the headline, the more-prompt
// code left out; where they show more than 45 characters or the line goes
// on after them, the headline ends with the last blank among the first 45
// shown that has more than blanks before it, else with the 45th (or, where
// the 79 bytes show no more, before a sequence they leave unfinished). The
// rest, the line's start left over and what follows the 79 bytes, is the
// first body line.
struct CutFirstLine {
  std::string headline;
  std::string rest;
};

inline CutFirstLine cut_first_line(const std::string& line) {
  const bool goes_on = line.size() >= 79;
  std::string chunk = line.substr(0, 79);
  for (std::size_t at; (at = chunk.find("\x05\x10")) != std::string::npos;) chunk.erase(at, 2);
  const std::size_t shown = first_shown(chunk, 45).end;
  std::size_t cut = chunk.size();
  if (goes_on || !without_sequences(std::string_view(chunk).substr(shown)).empty()) {
    cut = shown;
    if (cut == chunk.size()) {
      const std::size_t escape = chunk.rfind('\x1b');
      if (escape != std::string::npos &&
          (escape + 1 == chunk.size() ||
           (chunk[escape + 1] == '[' &&
            chunk.find_first_not_of("0123456789;", escape + 2) == std::string::npos))) {
        cut = escape;
      }
    }
    for (std::size_t blank = shown; blank-- > 0;) {
      if (chunk[blank] != ' ') continue;
      if (without_sequences(chunk.substr(0, blank)).find_first_not_of(' ') != std::string::npos) {
        cut = blank + 1;
      }
      break;
    }
  }
  return {chunk.substr(0, cut), chunk.substr(cut) + (goes_on ? line.substr(79) : "")};
}

// `text` with `colors` after each colour reset it holds (ESC [ m, or a
// parameter 0 or empty, not one of the numbers of a 38 or 48 colour), and
// the parameters after the last reset again; not where the sequence is
// those colours, nor where the text goes on with what would be added; as
// the ANSI bulletin has what the sysop typed into one of its elements.
inline std::string with_colors_after_resets(std::string_view text, const std::string& colors) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sequence_at(text, i);
    if (length == 0) {
      out += text[i++];
      continue;
    }
    const std::string sequence(text.substr(i, length));
    out += sequence;
    i += length;
    if (sequence.back() != 'm' || sequence == colors) continue;
    std::vector<std::string> values;
    const std::string parameters = sequence.substr(2, length - 3) + ";";
    for (std::size_t from = 0, end; (end = parameters.find(';', from)) != std::string::npos;
         from = end + 1) {
      values.push_back(parameters.substr(from, end - from));
    }
    std::size_t after_reset = 0;
    bool reset = false;
    for (std::size_t v = 0; v < values.size(); ++v) {
      if (values[v].find_first_not_of('0') == std::string::npos) {
        reset = true;
        after_reset = v + 1;
      } else if ((values[v] == "38" || values[v] == "48") && v + 1 < values.size()) {
        // 5;n and 2;r;g;b give a colour: their zeros are not resets.
        if (values[v + 1] == "5") {
          v += 2;
        } else if (values[v + 1] == "2") {
          v += 4;
        }
      }
    }
    if (!reset) continue;
    std::string after = colors;
    if (after_reset < values.size()) {
      after += "\x1b[";
      for (std::size_t v = after_reset; v < values.size(); ++v) {
        after += (v > after_reset ? ";" : "") + values[v];
      }
      after += "m";
    }
    if (!text.substr(i).starts_with(after)) out += after;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The colours of the sample configuration: bar 14 on 4, headline 15 on 4,
// posting date 11 on 4, article 7 on 0, as KOVRAN.CFG numbers them, and
// as the ANSI bulletin writes them.

inline const std::vector<int> kSampleColorNumbers = {14, 4, 15, 4, 11, 4, 7, 0};

inline const std::string kBarColors = "\x1b[1;36;44m";
inline const std::string kHeadlineColors = "\x1b[1;37;44m";
inline const std::string kDatetimeColors = "\x1b[1;33;44m";
inline const std::string kArticleColors = "\x1b[0;37;40m";

inline ColorSequences sample_colors() {
  return {kBarColors, kHeadlineColors, kDatetimeColors, kArticleColors};
}

}  // namespace kovran::testing
