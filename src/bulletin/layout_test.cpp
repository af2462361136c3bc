#include "bulletin/layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bulletin/test_paper.h"
#include "platform/version.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kHeaderLine;

const std::string kHeader = kHeaderLine;

// Distinct sequences, so that each one's place in a line shows.
using testing::sample_colors;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += piece;
  return result;
}

// Thirty characters of frame around the version: 34 for "1.10".
TEST(KovranHeader, IsTheVersionInItsFrame) {
  EXPECT_EQ(kovran_header(), kHeader);
  EXPECT_EQ(kovran_header().size(), 30 + testing::kVersion.size());
}

// The header block as the new bulletins hold it on disk.
class HeaderBlock : public ::testing::Test {
 protected:
  void write(bool clear_screen, bool extra_lines, std::vector<std::string> extra_info) {
    run.emplace();
    write_header_block(run->paper, clear_screen, extra_lines ? &extra_info : nullptr);
    run->close_temps();
  }
  std::string ascii() const { return run->ascii(); }
  std::string ansi() const { return run->ansi(); }

  // Empty until write() has run, so ascii() and ansi() must not be called before it.
  std::optional<testing::PaperWithTemps> run;
};

TEST_F(HeaderBlock, HoldsEachCombinationOfClearScreenAndExtraInformation) {
  const std::vector<std::string> extra = {"Call us at night.\n", "Sysop: the operator\n"};
  const std::string extra_bytes = "Call us at night.\r\nSysop: the operator\r\n";
  const struct {
    bool clear_screen;
    bool extra_lines;
    std::string ascii;
    std::string ansi;
  } cases[] = {
      {false, false, kHeader + "\r\n\r\n\r\n", kHeader + "\r\n\r\n\r\n"},
      {true, false, "\x0C\r\n" + kHeader + "\r\n\r\n\r\n",
       "\x1b[2J\r\n" + kHeader + "\r\n\r\n\r\n"},
      {false, true, kHeader + "\r\n\r\n" + extra_bytes + "\r\n\r\n",
       kHeader + "\r\n\r\n" + extra_bytes + "\r\n\r\n"},
      {true, true, "\x0C\r\n" + kHeader + "\r\n\r\n" + extra_bytes + "\r\n\r\n",
       "\x1b[2J\r\n" + kHeader + "\r\n\r\n" + extra_bytes + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "clear " << c.clear_screen << ", extra " << c.extra_lines);
    write(c.clear_screen, c.extra_lines, extra);
    EXPECT_EQ(ascii(), c.ascii);
    EXPECT_EQ(ansi(), c.ansi);
  }
}

// The newspaper's header, as KOVRAN.CFG set it, opens both new bulletins.
TEST_F(HeaderBlock, WritesTheNewspapersHeader) {
  run.emplace();
  run->paper.header = "Night Owl BBS ? Nachrichten f\x81r \x84lle";
  write_header_block(run->paper, true, nullptr);
  run->close_temps();
  EXPECT_EQ(ascii(), "\x0C\r\nNight Owl BBS ? Nachrichten f\x81r \x84lle\r\n\r\n\r\n");
  EXPECT_EQ(ansi(), "\x1b[2J\r\nNight Owl BBS ? Nachrichten f\x81r \x84lle\r\n\r\n\r\n");
}

TEST_F(HeaderBlock, WritesAChunkWithoutLineEndAsItIs) {
  write(false, true, {"last line without end"});
  // The block's own line end closes the unfinished line, so only one blank line follows here,
  // where a chunk with its own line end is followed by two.
  EXPECT_EQ(ascii(), kHeader + "\r\n\r\nlast line without end\r\n\r\n");
  EXPECT_EQ(ansi(), ascii());
}

TEST(ComposeHeaderBlock, WritesTheChunksExactlyAsGiven) {
  const std::vector<std::string> chunks = {std::string(78, 'a'), std::string(22, 'b') + "\n"};
  EXPECT_EQ(compose_header_block(Kind::ascii, false, kHeader, &chunks),
            kHeader + "\n\n" + std::string(78, 'a') + std::string(22, 'b') + "\n\n\n");
  EXPECT_EQ(compose_header_block(Kind::ansi, true, kHeader, nullptr),
            "\x1b[2J\n" + kHeader + "\n\n\n");
}

// The header KOVRAN.CFG sets, in code page 437 already, stands in the
// header line's place byte for byte, in both bulletins alike: no colour,
// no cut (the setting is at most 79 characters), no change of its bytes.
TEST(ComposeHeaderBlock, WritesTheGivenHeaderAsItIs) {
  const std::string night_owl = "Night Owl BBS ? Nachrichten f\x81r \x84lle";
  const std::string longest = "\xCD" + std::string(77, '=') + "\xCD";  // 79 characters
  const std::vector<std::string> chunks = {"Call us at night.\n"};
  for (const std::string& header : {night_owl, longest, std::string(" ")}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(compose_header_block(Kind::ascii, true, header, &chunks),
              "\x0C\n" + header + "\n\nCall us at night.\n\n\n");
    EXPECT_EQ(compose_header_block(Kind::ansi, true, header, nullptr),
              "\x1b[2J\n" + header + "\n\n\n");
    EXPECT_EQ(compose_header_block(Kind::ansi, false, header, nullptr), header + "\n\n\n");
  }
}

TEST(ComposeBarLine, FramesTheHeadlineAndTheStampInTheStyle) {
  const struct {
    const char* name;
    int style;
    std::string headline;
    const char* date;
    const char* time;
    std::string line;
    std::size_t size;  // 79, or 78 where the style's pieces are one short
  } cases[] = {
      {"the board news example", 1, "Board news", "12/21/93", "10:07",
       "\xC4\xC4\xB4"
       "Board news"
       "\xC3" +
           std::string(36, '\xC4') +
           "\xB4"
           "POSTED: 12/21/93 at 10:07"
           "\xC3\xC4\xC4",
       79},
      {"a long headline cut at forty-five", 0, std::string(45, 'h') + "TAIL!", "01/02/94", "23:59",
       "\xCD\xCD\xB5" + std::string(45, 'h') +
           "\xC6\xCD\xB5"
           "POSTED: 01/02/94 at 23:59"
           "\xC6\xCD\xCD",
       79},
      {"the whole run filled for an empty headline", 6, "", "12/21/93", "10:07",
       "\xB0\xB1\xB2\xB2" + std::string(45, '\xB0') +
           "\xB2"
           "POSTED: 12/21/93 at 10:07"
           "\xB2\xB1\xB0",
       78},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line =
        compose_bar_line(Kind::ascii, select_bar_style(c.style), sample_colors(), c.headline,
                         c.date, c.time, kDefaultMorePromptCode);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(line.size(), c.size);
  }
}

TEST(ComposeBarLine, ColoursEachPartInTheAnsiBulletin) {
  const ColorSequences colors = sample_colors();
  const std::string line = compose_bar_line(Kind::ansi, select_bar_style(1), colors, "Board news",
                                            "12/21/93", "10:07", kDefaultMorePromptCode);
  EXPECT_EQ(line, colors.bar_colors + "\xC4\xC4\xB4" + colors.headline_colors + "Board news" +
                      colors.bar_colors + "\xC3" + std::string(36, '\xC4') + "\xB4" +
                      colors.datetime_colors + "POSTED: 12/21/93 at 10:07" + colors.bar_colors +
                      "\xC3\xC4\xC4");
}

// The host's more-prompt codes the tests take: the default, ^AP and a printable one.
const std::string kMorePromptCodes[] = {std::string(kDefaultMorePromptCode), "\x01P", "@PAUSE@"};

// The next run blanks the more-prompt code in a line that opens an
// article; the bar never shows it. Taking one out may bring another together.
TEST(ComposeBarLine, LeavesTheMorePromptCodeOutOfTheHeadline) {
  for (const std::string& code : kMorePromptCodes) {
    SCOPED_TRACE(code);
    const std::string nested = code.substr(0, 1) + code + code.substr(1);
    for (Kind kind : {Kind::ascii, Kind::ansi}) {
      const std::string line =
          compose_bar_line(kind, select_bar_style(1), sample_colors(),
                           "News " + code + " to" + nested + "day", "12/21/93", "10:07", code);
      EXPECT_EQ(line.find(code), std::string::npos);
      EXPECT_NE(line.find("News  today"), std::string::npos);
    }
    EXPECT_EQ(compose_bar_line(Kind::ascii, select_bar_style(1), sample_colors(), code, "12/21/93",
                               "10:07", code)
                  .size(),
              78u);
    // Another code than the host's is the sysop's text.
    const std::string other = code == "@PAUSE@" ? std::string(kDefaultMorePromptCode) : "@PAUSE@";
    EXPECT_NE(compose_bar_line(Kind::ascii, select_bar_style(1), sample_colors(), "A" + other,
                               "12/21/93", "10:07", code)
                  .find("A" + other),
              std::string::npos);
  }
}

TEST(ReplaceMorePromptCodes, WritesABlankForEachByteOfTheCode) {
  for (const std::string& code : kMorePromptCodes) {
    SCOPED_TRACE(code);
    const std::string blanks(code.size(), ' ');
    std::string line = code + "News" + code.substr(0, 1) + code + code.substr(1) + "!";
    replace_more_prompt_codes_with_blanks(line, code);
    // The line keeps its length, and nothing comes together.
    EXPECT_EQ(line, blanks + "News" + code.substr(0, 1) + blanks + code.substr(1) + "!");
  }
  std::string blank_code = "a  b";
  replace_more_prompt_codes_with_blanks(blank_code, " ");
  EXPECT_EQ(blank_code, "a  b");
}

// A later run finds an article only at a bar line that it reads whole, in
// one chunk of 159 with its line end, so colour sequences typed into the
// headline that would make the ANSI bar line longer are left out of it.
// With the sample's colours of 10 bytes each, the line holds 129 bytes
// and the headline's sequences.
TEST(ComposeBarLine, KeepsTheAnsiBarLineWithinAChunk) {
  const ColorSequences colors = sample_colors();
  const BarStyle bar = select_bar_style(2);
  const std::string red = "\x1b[1;31m";  // 7 bytes
  const struct {
    std::string headline;
    bool keeps;
  } cases[] = {
      {"Board news", true},
      {red + "Red news", true},
      {red + "ab" + red + "cd" + red + "ef" + "\x1b[10;31m", true},    // 29 bytes of sequences
      {red + "ab" + red + "cd" + red + "ef" + "\x1b[100;31m", false},  // 30
      {repeat(red + "x", 10), false},                                  // 70
      {repeat(red, 11), false},                                        // 77, nothing else
      // A typed reset brings the headline colours after it, which count.
      {"a\x1b[0mb" + red + "c" + red + "d", true},    // 18 typed, 28 written
      {"a\x1b[0mb" + red + "c" + "\x1b[0md", false},  // 15 typed, 35 written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headline.size());
    EXPECT_EQ(keeps_headline_colors(bar, colors, c.headline, kDefaultMorePromptCode), c.keeps);
    const std::string line = compose_bar_line(Kind::ansi, bar, colors, c.headline, "12/21/93",
                                              "10:07", kDefaultMorePromptCode);
    EXPECT_LT(line.size(), kTextChunk);
    EXPECT_EQ(line.find(with_colors_after_resets(c.headline, colors.headline_colors)) !=
                  std::string::npos,
              c.keeps);
    if (!c.keeps) {
      EXPECT_EQ(line,
                compose_bar_line(Kind::ansi, bar, colors, without_control_sequences(c.headline),
                                 "12/21/93", "10:07", kDefaultMorePromptCode));
    }
  }
}

// What follows a typed reset gets back the element's colours, once: a
// headline read back from a bar line and composed again is the same.
TEST(WithColorsAfterResets, WritesTheColoursAfterEachResetAndChangesNothingOfWhatItGives) {
  const std::string h = "\x1b[1;37;44m";
  const struct {
    std::string typed;
    std::string written;
  } cases[] = {
      {"plain", "plain"},
      {"a\x1b[0mb\x1b[mc", "a\x1b[0m" + h + "b\x1b[m" + h + "c"},
      {"a\x1b[00;1;33mb", "a\x1b[00;1;33m" + h + "\x1b[1;33mb"},
      {"a\x1b[1;0;5mb", "a\x1b[1;0;5m" + h + "\x1b[5mb"},
      {"a\x1b[1;33;mb", "a\x1b[1;33;m" + h + "b"},
      {"a\x1b[38;5;0;1mb\x1b[48;2;0;0;0mc", "a\x1b[38;5;0;1mb\x1b[48;2;0;0;0mc"},
      {"a\x1b[38;5;0;0mb", "a\x1b[38;5;0;0m" + h + "b"},
      {"a\x1b[0Jb\x1b[0", "a\x1b[0Jb\x1b[0"},  // not a colour; unfinished
      {"a" + h + "b", "a" + h + "b"},          // the element's own colours
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(with_colors_after_resets(c.typed, h), c.written);
    EXPECT_EQ(with_colors_after_resets(c.written, h), c.written);
    EXPECT_EQ(with_colors_after_resets(c.typed, ""), c.typed);
  }
}

TEST(ComposeNoticeBlock, FramesTheNoticeInBothKinds) {
  const ColorSequences colors = sample_colors();
  const BarStyle shade = select_bar_style(6);
  const std::string fill = repeat("\xB0", 15);
  const std::string text = "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!";
  const std::string ascii = compose_notice_block(Kind::ascii, shade, colors);
  EXPECT_EQ(ascii, fill + "\xB2" + text + "\xB2" + fill + "\n\n");
  // 15 + 1 + 47 + 1 + 15 columns and the two line ends.
  EXPECT_EQ(ascii.size(), 79u + 2u);
  EXPECT_EQ(compose_notice_block(Kind::ansi, shade, colors),
            colors.bar_colors + fill + "\xB2" + colors.article_colors + text + colors.bar_colors +
                "\xB2" + fill + "\n\n");
  // The fill is the style's own, and the tabs face each other.
  EXPECT_EQ(compose_notice_block(Kind::ascii, select_bar_style(1), colors),
            repeat("\xC4", 15) + "\xB4" + text + "\xC3" + repeat("\xC4", 15) + "\n\n");
}

TEST(ComposeMorePromptLine, IsTheHostCodeOnALineOfItsOwn) {
  const ColorSequences colors = sample_colors();
  for (const std::string& code : kMorePromptCodes) {
    EXPECT_EQ(compose_more_prompt_line(Kind::ascii, colors, code), code + "\n");
    EXPECT_EQ(compose_more_prompt_line(Kind::ansi, colors, code),
              colors.article_colors + code + "\n");
  }
}

TEST(LineStops, AreTheMarkersFirstByteAndTheCodes) {
  EXPECT_EQ(line_stops(kDefaultMorePromptCode), "P\x05");
  EXPECT_EQ(line_stops("@PAUSE@"), "P@");
  EXPECT_EQ(line_stops("PAUSE"), "P");
}

}  // namespace
}  // namespace kovran
