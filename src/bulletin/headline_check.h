// Warnings about a new article's first line that the bar line will not
// show as the sysop wrote it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/newspaper.h"

namespace kovran {

// What posting read of an article's first line.
struct FirstLine {
  std::string_view headline;  // as posting cut it for the bar (headline_cut())
  std::size_t length = 0;     // characters of the whole line shown, colour sequences not counted
  bool file_empty = false;    // the article file holds nothing at all
  std::string_view rest;      // the start of what of the line begins the body, if any
  std::string_view more_prompt_code = kDefaultMorePromptCode;  // the host's, left out of the bar
};

// How much of the start of the rest of a first line posting keeps for the
// warning that quotes it.
inline constexpr std::size_t kRestShown = 40;

// Counted as a caller's screen shows the bar: after the more-prompt code
// is left out, with colour sequences counting for nothing. A first
// line longer than the bar shows says how long it is, and a line after it
// where the rest went, quoting the rest's first word; a blank one (or an empty file) that the bar
// shows no headline. A tab or another control byte warns once; an ANSI sequence (ESC [ digits and
// semicolons, then a letter) does not.
std::vector<std::string> headline_warnings(const FirstLine& first_line);

// The same for a first line that the headline holds whole.
std::vector<std::string> headline_warnings(std::string_view headline);

}  // namespace kovran
