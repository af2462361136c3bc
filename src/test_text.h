// DOS text and the sample's colours, as every test and fuzz target writes
// and expects them; without GoogleTest, so that the fuzz targets share it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "style/color.h"

namespace kovran::testing {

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
// The colours of the sample configuration (bar 14 on 4, headline 15 on 4,
// posting date 11 on 4, article 7 on 0), as the ANSI bulletin writes them.

inline const std::string kBarColors = "\x1b[1;36;44m";
inline const std::string kHeadlineColors = "\x1b[1;37;44m";
inline const std::string kDatetimeColors = "\x1b[1;33;44m";
inline const std::string kArticleColors = "\x1b[0;37;40m";

inline ColorSequences sample_colors() {
  return {kBarColors, kHeadlineColors, kDatetimeColors, kArticleColors};
}

}  // namespace kovran::testing
