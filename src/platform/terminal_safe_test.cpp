#include "platform/terminal_safe.h"

#include <gtest/gtest.h>

#include <string>

namespace kovran {
namespace {

struct SafeCase {
  const char* what;
  std::string text;
  std::string single_byte;  // as a console that is not UTF-8 shows it
  std::string utf8;         // as a UTF-8 console shows it
};

TEST(TerminalSafe, ShowsWhatATerminalActsOnAsQuestionMarks) {
  // The UTF-8 bytes E2 95 94 show the difference: a single-byte console keeps E2 and turns 95 and
  // 94 into '?', while a UTF-8 console keeps the whole character. C2 9B is U+009B, so UTF-8 gives
  // one '?' for both bytes, but single-byte gives C2 and a '?'. The text with a NUL byte needs its
  // explicit length, or it would end there.
  const SafeCase cases[] = {
      {"plain text and line ends pass", "Articles in NEWS.ASC:\n", "Articles in NEWS.ASC:\n",
       "Articles in NEWS.ASC:\n"},
      {"empty", "", "", ""},
      {"a window title", "N\x1b]0;PWN\x07X", "N?]0;PWN?X", "N?]0;PWN?X"},
      {"every C0 control but the line end", std::string("\x00\x01\t\r\x1a\x1f", 6), "??????",
       "??????"},
      {"DEL", "a\x7F", "a?", "a?"},
      {"8-bit CSI, OSC, DCS and ST", "\x9B\x32J\x9D\x90\x9C", "?2J???", "?2J???"},
      {"the edges of the 8-bit controls", "\x7E\x80\x9F\xA0", "~??\xA0", "~??\xA0"},
      // Raw CP437 is mostly not UTF-8, but two bytes may make a character.
      {"CP437 letters, frames and the block", "Se\xA4or \x82 \xC9\xCD\xBB \xFE",
       "Se\xA4or ? \xC9\xCD\xBB \xFE", "Se\xA4or ? \xC9\xCD\xBB \xFE"},
      {"UTF-8 letters and glyphs", "Caf\xC3\xA9 \xE2\x95\x94 \xE2\x96\xA0",
       "Caf\xC3\xA9 \xE2?? \xE2?\xA0", "Caf\xC3\xA9 \xE2\x95\x94 \xE2\x96\xA0"},
      {"a C1 control in UTF-8 is one character", "x\xC2\x9B\x31m\xC2\x85y", "x\xC2?1m\xC2?y",
       "x?1m?y"},
      {"U+00A0 right after the controls", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
      {"a cut-off or overlong sequence", "\xE2\x96 \xC0\x9B \xE0\x80\x9B", "\xE2? \xC0? \xE0??",
       "\xE2? \xC0? \xE0??"},
      {"the highest character", "\xF4\x8F\xBF\xBF", "\xF4?\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const SafeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(terminal_safe(c.text, false), c.single_byte);
    EXPECT_EQ(terminal_safe(c.text, true), c.utf8);
    // Text is safe exactly when showing it changes nothing, so the expected answer comes from the
    // table.
    EXPECT_EQ(is_terminal_safe(c.text, false), c.single_byte == c.text);
    EXPECT_EQ(is_terminal_safe(c.text, true), c.utf8 == c.text);
  }
}

// For a preview of the ANSI bulletin: its colours show, nothing else does.
TEST(TerminalSafe, LetsColourSequencesPassWhenAskedTo) {
  // A sequence passes only if it reaches 'm' through digits and ';'. In ESC [ 1;3 the text ends
  // first, so ESC alone becomes '?' and the rest passes as plain bytes.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"\x1b[1;33mline\x1b[0m", "\x1b[1;33mline\x1b[0m"},
      {"\x1b[m", "\x1b[m"},
      {"\x1b[2J\x1b[H", "?[2J?[H"},
      {"\x1b]0;PWN\x07", "?]0;PWN?"},
      {"\x1b[1;3", "?[1;3"},
      {"\x1b[31m\x9B", "\x1b[31m?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(terminal_safe(c.text, false, true), c.shown);
    EXPECT_EQ(is_terminal_safe(c.text, false, true), c.shown == c.text);
  }
  EXPECT_EQ(terminal_safe("\x1b[1;33mline", false), "?[1;33mline") << "only when asked";
}

TEST(TerminalSafe, AppendsToWhatIsThere) {
  std::string out = "File Error: ";
  // The literal is split because a hex escape takes every hex digit that follows: "\x1bb" would be
  // read as one escape.
  append_terminal_safe(out,
                       "a\x1b"
                       "b",
                       false);
  EXPECT_EQ(out, "File Error: a?b");
}

// Printable text is passed over many bytes at a time: a byte is shown as
// it is shown alone wherever it stands among printable ones, in a block of
// bytes looked at whole or in the bytes after the last whole block.
TEST(TerminalSafe, JudgesEveryByteAlikeWhereverItStands) {
  for (const bool utf8 : {false, true}) {
    for (int value = 0; value < 256; ++value) {
      const std::string byte(1, static_cast<char>(value));
      const std::string alone = terminal_safe(byte, utf8);
      for (std::size_t at = 0; at < 43; ++at) {
        std::string text(43, 'a');
        text[at] = byte[0];
        const std::string want = text.substr(0, at) + alone + text.substr(at + 1);
        ASSERT_EQ(terminal_safe(text, utf8), want) << "byte " << value << " at " << at;
        ASSERT_EQ(is_terminal_safe(text, utf8), alone == byte) << "byte " << value << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace kovran
