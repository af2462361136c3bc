/*
 * Builds the sequence in order, intensity and foreground first, then background and the closing m,
 * so 9 and 4 give "\x1b[1;31;44m".
 */
#include "style/color.h"

namespace kovran {

std::string convert_color(int colornum, int colornum2) {
  std::string sequence = "\x1b[";
  if (colornum >= 1 && colornum <= 7) {
    sequence += "0;3";
    sequence += std::to_string(colornum) + ";";
  } else if (colornum >= 8 && colornum <= 14) {
    sequence += "1;3";
    // Subtracting 8 turns 8 into "1;30;" and 14 into "1;36;".
    sequence += std::to_string(colornum - 8) + ";";
  } else {
    sequence += "1;37;";
  }
  if (colornum2 >= 1 && colornum2 <= 7) {
    sequence += "4";
    sequence += std::to_string(colornum2) + "m";
  } else {
    sequence += "40m";
  }
  return sequence;
}

}  // namespace kovran
