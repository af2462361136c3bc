/*
 * Tests which lines article_start takes for the first line of an article, and the offset and age
 * it gives for them. Composed bar lines of every style must be accepted in both kinds of bulletin,
 * whatever their headline quotes. A table of near misses then changes one part of the line ending
 * at a time, and a last test checks ages on, before and after the fixed day.
 */
#include "bulletin/article_start.h"

#include <gtest/gtest.h>

#include <string>

#include "bulletin/age.h"
#include "bulletin/layout.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

const LocalTime kToday{1993, 12, 21, 10, 7, 0};

const ColorSequences kColors = testing::sample_colors();

// Right caps of styles 0 (the default), 1 and 6.
const std::string kDefaultCap = "\xC6\xCD\xCD";
const std::string kSingleCap = "\xC3\xC4\xC4";
const std::string kShadeCap = "\xB2\xB1\xB0";

TEST(ArticleStart, EveryBarLineInEveryStyleAndColourStartsAnArticle) {
  const std::string x50(50, 'x');
  // The shortest colour sequence, ESC, bracket and "m" without parameters. color_sequence_at_end
  // then finds no digit to step over and must still give a length of 3.
  const ColorSequences plain{"\x1b[m", "\x1b[m", "\x1b[m", "\x1b[m"};
  // Two of the headlines quote a stamp with another date. The bar line's own stamp comes last,
  // which is why the offset is compared with the last marker in the line.
  for (const std::string& headline :
       {std::string("Board news"), std::string(), x50, std::string("POSTED: 03/14/92 at 10:00"),
        std::string("As POSTED: 12/01/25 in the minutes"), std::string("\x1b[1;31mRed\x1b[0m")}) {
    for (int style = 0; style <= kBarStyleCount; ++style) {
      for (const Kind kind : {Kind::ascii, Kind::ansi}) {
        for (const ColorSequences& colors : {kColors, plain}) {
          // Leaves out the ESC, so that the trace shows the sequence as text instead of colouring
          // the terminal.
          SCOPED_TRACE(headline + ", style " + std::to_string(style) + ", " +
                       std::string(kind_name(kind)) + ", bar colours " +
                       colors.bar_colors.substr(1));
          const std::string line = compose_bar_line(kind, select_bar_style(style), colors, headline,
                                                    "12/18/93", "09:15", kDefaultMorePromptCode);
          const std::optional<DatedMarker> start = article_start(line, true, kind, kToday);
          ASSERT_TRUE(start);
          // Dated by its own stamp, whatever the headline quotes.
          EXPECT_EQ(start->at, line.rfind("POSTED:"));
          EXPECT_EQ(start->age, 3);
        }
      }
    }
  }
}

TEST(ArticleStart, OnlyALineThatEndsAsABarLineEndsStartsAnArticle) {
  const std::string stamp = "POSTED: 12/20/93 at 09:15";
  // Stamp and cap take 28 characters, so 159 - 28 dashes fill a chunk exactly, which without a
  // line end counts as cut short; one dash less counts as the end of the file. "9:15" leaves the
  // stamp one short of 25 characters, and "09:15x" shifts the place where the marker is looked
  // for. The x before "POSTED:12" makes up for the missing blank, so that the marker decides and
  // not the length. Of two colour sequences one is taken off, and the other still parts stamp from
  // cap.
  const struct {
    const char* name;
    std::string text;
    bool line_end;
    bool ascii;  // whether it starts an article in the ASCII bulletin
    bool ansi;   // and in the ANSI bulletin
  } cases[] = {
      {"the stamp and a cap alone", stamp + kDefaultCap, true, true, true},
      {"separators are not examined", "POSTED: 12-20.93 at 09:15" + kSingleCap, true, true, true},
      {"the time is not examined", "POSTED: 12/20/93 at ab\x05:?" + kShadeCap, true, true, true},
      {"a hand-made frame", "\xCD\xCD Old frame \xCD\xCD" + stamp + kDefaultCap, true, true, true},
      {"the cap of another style than the front",
       "\xC4\xC4\xB4News\xC3\xC4\xB4" + stamp + kShadeCap, true, true, true},
      {"a colour sequence before the cap", stamp + "\x1b[1;37;40m" + kDefaultCap, true, false,
       true},
      {"an empty colour sequence before the cap", stamp + "\x1b[m" + kDefaultCap, true, false,
       true},
      {"a body line quoting a stamp", "As POSTED: 12/01/93 in the minutes, we agreed.", true, false,
       false},
      {"a body line ending in a stamp", "See the line: " + stamp, true, false, false},
      {"a body line ending in a stamp and glyphs", "Ask: " + stamp + "\xCD\xCD", true, false,
       false},
      {"the end of the file after the cap", stamp + kDefaultCap, false, true, true},
      {"a chunk cut short after the cap", std::string(159 - 28, '-') + stamp + kDefaultCap, false,
       false, false},
      {"the end of the file after a line just short of a chunk",
       std::string(158 - 28, '-') + stamp + kDefaultCap, false, true, true},
      {"a blank after the cap", stamp + kDefaultCap + " ", true, false, false},
      {"a colour sequence after the cap", stamp + kDefaultCap + "\x1b[0m", true, false, false},
      {"two colour sequences before the cap", stamp + "\x1b[0m\x1b[1;37;40m" + kDefaultCap, true,
       false, false},
      {"a sequence other than a colour before the cap", stamp + "\x1b[2J" + kDefaultCap, true,
       false, false},
      {"a letter in a colour sequence", stamp + "\x1b[1;x7m" + kDefaultCap, true, false, false},
      {"a colour sequence without its ESC", stamp + "[1;37m" + kDefaultCap, true, false, false},
      {"a blank between stamp and cap", stamp + " " + kDefaultCap, true, false, false},
      {"a four-character time", "POSTED: 12/20/93 at 9:15" + kDefaultCap, true, false, false},
      {"a six-character time", "POSTED: 12/20/93 at 09:15x" + kDefaultCap, true, false, false},
      {"no blank after the marker", "xPOSTED:12/20/93 at 09:15" + kDefaultCap, true, false, false},
      {"no \" at \"", "POSTED: 12/20/93 on 09:15" + kDefaultCap, true, false, false},
      {"a letter in the date", "POSTED: 1x/20/93 at 09:15" + kDefaultCap, true, false, false},
      {"a blank in the date", "POSTED: 12/ 0/93 at 09:15" + kDefaultCap, true, false, false},
      {"a date that does not exist", "POSTED: 02/30/93 at 09:15" + kDefaultCap, true, false, false},
      {"lower case marker", "posted: 12/20/93 at 09:15" + kDefaultCap, true, false, false},
      {"two thirds of a cap", stamp + "\xC6\xCD", true, false, false},
      {"the cap alone", kDefaultCap, true, false, false},
      {"the notice",
       std::string(15, '\xCD') +
           "\xB5THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!"
           "\xC6" +
           std::string(15, '\xCD'),
       true, false, false},
      {"an empty line", "", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DatedMarker> ascii = article_start(c.text, c.line_end, Kind::ascii, kToday);
    const std::optional<DatedMarker> ansi = article_start(c.text, c.line_end, Kind::ansi, kToday);
    EXPECT_EQ(ascii.has_value(), c.ascii);
    EXPECT_EQ(ansi.has_value(), c.ansi);
    // Where both kinds find a start they must agree: the offset counts from the beginning of the
    // text, so a colour sequence after the stamp does not move it.
    for (const std::optional<DatedMarker>& start : {ascii, ansi}) {
      if (!start) continue;
      EXPECT_EQ(start->at, c.text.rfind("POSTED:"));
      EXPECT_EQ(start->age, 1);
    }
  }
}

TEST(ArticleStart, GivesTheAgeOfTheStamp) {
  const std::string cap = kDefaultCap;
  // No 29 February lies between 12/21/92 and 12/21/93, hence 365. A stamp of tomorrow still starts
  // an article, with an age above kMaxAge rather than below zero.
  EXPECT_EQ(article_start("POSTED: 12/21/93 at 10:07" + cap, true, Kind::ascii, kToday)->age, 0);
  EXPECT_EQ(article_start("POSTED: 12/21/92 at 10:07" + cap, true, Kind::ascii, kToday)->age, 365);
  EXPECT_GT(article_start("POSTED: 12/22/93 at 10:07" + cap, true, Kind::ascii, kToday)->age,
            kMaxAge);
}

}  // namespace
}  // namespace kovran
