// Warnings about a new article's first line that the bar line will not
// show as the sysop wrote it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovran {

// What posting read of an article's first line.
struct FirstLine {
  std::string_view headline;  // without its line end, at most 79 characters
  std::size_t length = 0;     // of the whole line without its line end
  bool file_empty = false;    // the article file holds nothing at all
};

// Counted as a caller's screen shows the bar: after the more-prompt code
// 05 10 is left out, with colour sequences counting for nothing. A first
// line longer than the headline takes says how long it is and where the
// rest went; a blank one (or an empty file) that the bar shows no
// headline. A tab or another control byte warns once; an ANSI sequence
// (ESC [ digits and semicolons, then a letter) does not.
std::vector<std::string> headline_warnings(const FirstLine& first_line);

// The same for a first line that the headline holds whole.
std::vector<std::string> headline_warnings(std::string_view headline);

}  // namespace kovran
