/*
 * Checks the warnings as exact lists, so that wording, order and number all count. One table feeds
 * bare headlines to the short overload, a second test fills in FirstLine by hand, and the last
 * composes real bar lines to show that the warnings and the bar agree on where the cut falls.
 */
#include "bulletin/headline_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/layout.h"
#include "style/bar_style.h"

namespace kovran {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The 45 is written out instead of taken from kMaxHeadline, so a change to the limit shows up here
// as a failure.
std::string too_long(int characters) {
  return "Warning: the headline has " + std::to_string(characters) +
         " characters; the bar shows the first 45.\n";
}

const std::string kBlank =
    "Warning: the article has no headline: its first line is blank, so its bar shows none.\n";

const std::string kControl =
    "Warning: the headline holds a tab or another control character; callers' screens may show "
    "the bar wider or broken.\n";

// Two rows need a closer look. In 05 05 10 10 the inner pair goes first, the outer bytes then meet
// and go as well, and 43 characters remain. The NUL row passes its size of 5 to the string so that
// the NUL is kept; it counts as a character, which makes 5 + 45 = 50, and the length warning comes
// ahead of the control one.
TEST(HeadlineWarnings, WarnsAboutLengthAndStrayControlBytes) {
  const std::string x45(45, 'x');
  const struct {
    const char* name;
    std::string headline;
    std::vector<std::string> warnings;
  } cases[] = {
      {"plain", "Board moves to a new number", {}},
      {"empty", "", {kBlank}},
      {"blanks only", "   ", {kBlank}},
      {"colour sequences only", "\x1b[1;31m\x1b[0m", {kBlank}},
      {"exactly 45", x45, {}},
      {"46", x45 + "y", {too_long(46)}},
      {"79, a whole first line", std::string(79, 'x'), {too_long(79)}},
      {"more-prompt codes left out before counting",
       x45.substr(0, 20) + "\x05\x10" + x45.substr(20) + "\x05\x10",
       {}},
      {"a code that comes together once another is left out",
       x45.substr(0, 43) + "\x05\x05\x10\x10",
       {}},
      {"a lone 05 is no code", x45.substr(0, 44) + "\x05", {kControl}},
      {"colour sequences count for nothing", "\x1b[1;31m" + x45 + "\x1b[0m", {}},
      {"46 shown among colour sequences", "\x1b[1;31m" + x45 + "\x1b[0my", {too_long(46)}},
      {"colour sequence with no parameters and a cursor move",
       "\x1b[mRed\x1b[2CNews\x1b[0;1;33m",
       {}},
      {"tab", "Tab\there", {kControl}},
      {"several control bytes warn once", "\x01\x02\x7F", {kControl}},
      {"ESC without a sequence", "\x1bNews", {kControl}},
      {"sequence cut off at the end", "News\x1b[1;31", {kControl}},
      {"sequence with other bytes", "\x1b[1?m", {kControl}},
      {"long and with a NUL", std::string("News\0", 5) + x45, {too_long(50), kControl}},
      {"CP437 frames and letters are no control bytes",
       "\xC9\xCD\xBB Caf\x82 \xB0\xB1\xB2\xFF",
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headline_warnings(c.headline), c.warnings) << c.name;
  }
}

// The headline here is already cut, so the length handed in has to win over the 45 or 6 characters
// that can be counted. A rest is reported even when the line is short enough to give no length
// warning, as the line of 11 shows.
TEST(HeadlineWarnings, SaysHowLongAFirstLineIsAndWhereTheRestWent) {
  const std::string line(122, 'x');
  EXPECT_THAT(
      headline_warnings(
          FirstLine{std::string_view(line).substr(0, 45), 122, false, "\x1b[1mgoing on and on"}),
      ElementsAre("Warning: the headline has 122 characters; the bar shows the first 45.\n",
                  "The rest of the first line, from \"going\", begins the article's body.\n"));
  // A long word is quoted in part; a cut among colours counts them for nothing.
  EXPECT_THAT(headline_warnings(FirstLine{"Short ", 50, false, std::string(40, 'w')}),
              ElementsAre("Warning: the headline has 50 characters; the bar shows the first 45.\n",
                          "The rest of the first line, from \"" + std::string(20, 'w') +
                              "\", begins the article's body.\n"));
  // A short rest comes with the line end that follows it, which is not quoted.
  EXPECT_THAT(headline_warnings(FirstLine{"Short ", 11, false, "jk\n"}),
              ElementsAre("The rest of the first line, from \"jk\", begins the article's body.\n"));
  // The headline is blank as well, yet only the empty-file message may come.
  EXPECT_THAT(headline_warnings(FirstLine{"", 0, true, {}}),
              ElementsAre("Warning: the article file is empty; its bar shows no headline.\n"));
}

// The warning speaks of what compose_bar_line does: the bar holds the first
// 45 characters of the headline that a screen shows, and the warning counts those.
TEST(HeadlineWarnings, AgreesWithTheBarLine) {
  // Any style will do, because the expected text is built from the glyphs of the same style.
  const BarStyle bar = select_bar_style(0);
  // One character more reaches the limit exactly and two pass it, so the rows stand on both sides
  // of the cut.
  const std::string x44(44, 'x');
  const struct {
    std::string headline;
    std::string shown;  // the headline as the bar has it, before the cut
  } cases[] = {
      {x44 + "y", x44 + "y"},
      {x44 + "yz", x44 + "yz"},
      {"\x05\x10" + x44 + "\x05\x10y", x44 + "y"},
      {"\x05\x10" + x44 + "yz\x05\x10", x44 + "yz"},
      {"\x1b[0;31m" + x44 + "y", x44 + "y"},
      {"\x1b[0;31m" + x44 + "\x1b[0myz", x44 + "yz"},
  };
  for (const auto& c : cases) {
    // In the ASCII form the bar leaves out colour sequences typed into the headline, so the line
    // can be compared with plain text.
    const std::string line = compose_bar_line(Kind::ascii, bar, ColorSequences{}, c.headline,
                                              "01/02/03", "04:05", kDefaultMorePromptCode);
    // The closing glyphs directly after the cut are part of the comparison: for 44 x and "yz" the
    // bar must close after the y, and a 46th character let through would fail.
    const std::string framed =
        std::string(bar.bar_1) + c.shown.substr(0, 45) + std::string(bar.bar_2);
    EXPECT_EQ(line.substr(0, framed.size()), framed) << c.shown;
    // The expected text holds no sequences or codes, so its size is the number of characters a
    // screen shows: 46 must warn and 45 must not.
    if (c.shown.size() > 45) {
      EXPECT_THAT(headline_warnings(c.headline),
                  ElementsAre(too_long(static_cast<int>(c.shown.size()))))
          << c.shown;
    } else {
      EXPECT_THAT(headline_warnings(c.headline), IsEmpty()) << c.shown;
    }
  }
}

}  // namespace
}  // namespace kovran
