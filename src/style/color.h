// ANSI colour sequences for the ANSI bulletin.
#pragma once

#include <string>

namespace kovran {

// The colours of the four elements of the ANSI bulletin.
struct ColorSequences {
  std::string bar_colors;
  std::string headline_colors;
  std::string datetime_colors;
  std::string article_colors;  // also the notice text and the more-prompt line
};

// How an article asks for colours: as ANSI sequences typed into it, or
// also with the pipe codes of other BBS software (|00 to |23).
enum class ColorCodes { ansi, pipe };

// One SGR sequence setting intensity, foreground and background, such as
// "\x1b[0;37;41m". Foreground numbers 1..14 follow the ANSI colour order,
// 8..14 bright; any other number is bright white. Background numbers 1..7
// likewise; any other is black.
std::string convert_color(int foreground, int background);

}  // namespace kovran
