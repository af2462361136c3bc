/*
 * Checks which bytes BufferedConsole hands to the system, and in which pieces. PieceConsole
 * records each put() call as one string, so the tests can tell gathered output from output sent at
 * once. The first three tests fix when pieces go out; the last two fix what is shown in place of
 * control characters.
 */
#include "platform/buffered_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovran {
namespace {

// Keeps each piece handed to the system.
class PieceConsole : public BufferedConsole {
 public:
  PieceConsole(std::string_view block, bool utf8, bool screen) { set_up(block, utf8, screen); }
  void clear_screen() override {}
  std::vector<std::string> pieces;

 private:
  void put(std::string_view bytes) override { pieces.emplace_back(bytes); }
};

using Pieces = std::vector<std::string>;

TEST(BufferedConsole, GathersOutputForAFileUntilFlushed) {
  PieceConsole console("\xFE", false, false);
  console.write("POSTING DATE\n");
  console.write_progress("Article kept.\n");
  console.write_cp437("\xCD\xB9\n");
  EXPECT_EQ(console.pieces, Pieces{});
  console.flush();
  // The second flush finds nothing gathered and must not hand on an empty piece.
  console.flush();
  EXPECT_EQ(console.pieces, Pieces{"POSTING DATE\n \xFE Article kept.\n\xCD\xB9\n"});
}

TEST(BufferedConsole, ShowsEachWriteAtOnceOnAScreenInItsCharacterSet) {
  PieceConsole console("\xE2\x96\xA0", true, true);
  console.write("one\n");
  console.write_progress("two\n");
  console.write_cp437("\xCD\n");
  EXPECT_EQ(console.pieces, (Pieces{"one\n", " \xE2\x96\xA0 two\n", "\xE2\x95\x90\n"}));
}

TEST(BufferedConsole, WritesWhenMuchHasGatheredAndALongTextAsItIs) {
  PieceConsole console("\xFE", false, false);
  const std::string line(1000, 'x');
  // The limit is 65,536 bytes, so the 66th line brings the total to 66,000 and sends it; the last
  // four lines, 4,000 bytes, stay gathered and go out with the word written next.
  for (int i = 0; i < 70; ++i) console.write(line);
  ASSERT_EQ(console.pieces.size(), 1u);
  EXPECT_GE(console.pieces[0].size(), std::size_t{64} * 1024);
  const std::string long_text(100 * 1024, 'y');
  console.write("before");
  console.write(long_text);
  console.write_progress(long_text);
  console.flush();
  ASSERT_EQ(console.pieces.size(), 5u);
  EXPECT_EQ(console.pieces[1], std::string(70 * 1000 - console.pieces[0].size(), 'x') + "before");
  EXPECT_EQ(console.pieces[2], long_text);
  EXPECT_EQ(console.pieces[3], " \xFE ");
  EXPECT_EQ(console.pieces[4], long_text);
}

// Through every way in, even a long text: no byte that a terminal acts on
// goes out unless the console writes it itself.
TEST(BufferedConsole, ShowsTerminalControlsAsQuestionMarks) {
  PieceConsole console("\xFE", false, false);
  console.write("Articles in N\x1b]0;PWN\x07.ASC:\n");
  console.write_progress("Removing article 1: Hot \x9B\x32J\n");
  console.write_cp437("Caf\x82\x1b[2J\n");
  console.write_ansi("\x1b[1;33mline\x1b[0m\x07\n");
  console.write(std::string(100 * 1024, 'y') + "\x1b");
  console.flush();
  ASSERT_EQ(console.pieces.size(), 2u);
  EXPECT_EQ(console.pieces[0],
            "Articles in N?]0;PWN?.ASC:\n \xFE Removing article 1: Hot ?2J\nCaf??[2J\n"
            "\x1b[1;33mline\x1b[0m?\n");
  EXPECT_EQ(console.pieces[1], std::string(100 * 1024, 'y') + "?");
}

TEST(BufferedConsole, ConvertsCodePage437ForAUtf8ConsoleAndStillShowsNoControl) {
  PieceConsole console("\xE2\x96\xA0", true, false);
  console.write_cp437("\x9B\x9D\x90\x9C\x1b\n");
  // The literal is split because a hex escape takes in all hex digits after it, and the 1 would
  // join 9B. C2 9B is one control character, U+009B, so one question mark is expected.
  console.write(
      "\xC2\x9B"
      "1m\n");
  console.flush();
  EXPECT_EQ(console.pieces, Pieces{"\xC2\xA2\xC2\xA5\xC3\x89\xC2\xA3?\n?1m\n"});
}

}  // namespace
}  // namespace kovran
