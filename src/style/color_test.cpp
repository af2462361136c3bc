/*
 * Holds convert_color to whole sequences written out by hand, for pairs of numbers in range and
 * beyond it.
 */
#include "style/color.h"

#include <gtest/gtest.h>

namespace kovran {
namespace {

struct ColorCase {
  int foreground;
  int background;
  const char* sequence;
};

TEST(ConvertColor, MapsNumbersToSgrSequences) {
  // Foreground 14 is code 6 made bright, 1;36; background 8 falls back to 40, as -1 does.
  const ColorCase cases[] = {
      {7, 1, "\x1b[0;37;41m"},   {14, 7, "\x1b[1;36;47m"},         {15, 8, "\x1b[1;37;40m"},
      {0, 0, "\x1b[1;37;40m"},   {1, 4, "\x1b[0;31;44m"},          {8, 0, "\x1b[1;30;40m"},
      {-1, -1, "\x1b[1;37;40m"}, {-32768, 32767, "\x1b[1;37;40m"},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(convert_color(c.foreground, c.background), c.sequence)
        << "foreground " << c.foreground << ", background " << c.background;
  }
}

}  // namespace
}  // namespace kovran
