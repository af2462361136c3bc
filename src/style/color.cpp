/*
 * Builds one colour sequence from left to right, the foreground part leaving a semicolon open for
 * the background part to follow and close.
 */
#include "style/color.h"

namespace kovran {

std::string convert_color(int foreground, int background) {
  std::string sequence = "\x1b[";
  if (foreground >= 1 && foreground <= 7) {
    sequence += "0;3";
    sequence += std::to_string(foreground) + ";";
  } else if (foreground >= 8 && foreground <= 14) {
    sequence += "1;3";
    // Foreground 14 gives digit 6, so 14 on 4 becomes ESC[1;36;44m.
    sequence += std::to_string(foreground - 8) + ";";
  } else {
    sequence += "1;37;";
  }
  if (background >= 1 && background <= 7) {
    sequence += "4";
    sequence += std::to_string(background) + "m";
  } else {
    sequence += "40m";
  }
  return sequence;
}

}  // namespace kovran
