/*
 * Checks how a sysop's file is told apart as UTF-8 or code page 437, what a reader then gets, and
 * what the console says about it. Most tests put a SlowReader under SysopText::read(), look at the
 * form it settled on and drain the result in small pieces, so that short reads on both sides are
 * covered. A small `held` brings out the case of a file longer than what is read ahead, where the
 * reader gets the held bytes first and the rest straight from the file, which therefore has to
 * outlive the text.
 */
#include "bulletin/sysop_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "test.h"

namespace kovran {
namespace {

using Form = SysopText::Form;

// Hands out 7 bytes a read, as a pipe may.
using testing::SlowReader;

// Everything a reader gets, in reads small enough to split a character.
std::string drain(ReadableFile& file) { return testing::read_in_pieces(file, 5); }

// Code page 437 art as a BBS keeps it: double frame, shading, block
// glyphs, accented letters, colour sequences and DOS line ends.
const std::string kCp437Art =
    "\x1b[1;33m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
    "\xBA Caf\x82 cr\x8Ame \xBA\r\n"
    "\xBA \xB0\xB1\xB2\xDB\xDB\xB2\xB1\xB0   \xBA\r\n"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\x1b[0m\r\n"
    "\xDA\xC4\xC4\xBF \x9C 5 \x84 la \x85 \xE1\xF8\r\n";

TEST(SysopText, ConvertsWellFormedUtf8AndPassesEverythingElse) {
  const struct {
    const char* name;
    std::string file;
    // One character beyond ASCII is enough for utf8, and a byte order mark counts as one: the file
    // with the mark and "Plain" is converted although the rest is ASCII. One malformed byte
    // anywhere before a Ctrl-Z makes the whole file cp437.
    Form form;
    std::string read;  // what a reader of the SysopText gets
    // Only what became '?' is listed. The dash turns into '-' and a later byte order mark
    // vanishes, and neither is reported.
    std::vector<char32_t> unmapped;
  } cases[] = {
      {"ASCII passes",
       "Board news\r\nOpen again.\r\n",
       Form::cp437,
       "Board news\r\nOpen again.\r\n",
       {}},
      {"empty file", "", Form::cp437, "", {}},
      {"code page 437 art passes byte for byte", kCp437Art, Form::cp437, kCp437Art, {}},
      {"UTF-8 letters, a dash in its plain form and a sign CP437 lacks",
       "Caf\xC3\xA9 \xE2\x80\x94 new \xE2\x99\xA3\r\n",
       Form::utf8,
       "Caf\x82 - new ?\r\n",
       {U'\u2663'}},
      {"UTF-8 frames and shading",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\r\n",
       Form::utf8,
       "\xC9\xCD\xBB\r\n\xB0\xB1\xB2\r\n",
       {}},
      {"byte order mark is left out", "\xEF\xBB\xBFPlain\r\n", Form::utf8, "Plain\r\n", {}},
      {"byte order mark before UTF-8", "\xEF\xBB\xBF\xC3\xBC\r\n", Form::utf8, "\x81\r\n", {}},
      {"a later byte order mark is a zero-width space and goes",
       "a\xEF\xBB\xBF"
       "b\xC3\xA9",
       Form::utf8,
       "ab\x82",
       {}},
      {"colour sequences and control bytes pass through the conversion",
       "\x1b[1;31m\xC3\xA9\t\x05\x10\r\n",
       Form::utf8,
       "\x1b[1;31m\x82\t\x05\x10\r\n",
       {}},
      {"Ctrl-Z ends what is checked and converted",
       "\xC3\xA9t\xC3\xA9\r\n\x1a\x82\xFF",
       Form::utf8,
       "\x82t\x82\r\n",
       {}},
      {"UTF-8 with one stray CP437 byte passes whole",
       "Caf\xC3\xA9 and Caf\x82\r\n",
       Form::cp437,
       "Caf\xC3\xA9 and Caf\x82\r\n",
       {}},
      {"UTF-8 cut off at the end passes",
       "Caf\xC3\xA9 \xE2\x80",
       Form::cp437,
       "Caf\xC3\xA9 \xE2\x80",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives short reads well before the end, so the read ahead has to go on until a read returns
    // nothing.
    SlowReader file(c.file);
    Result<std::unique_ptr<SysopText>> text = SysopText::read(file);
    ASSERT_OK(text);
    EXPECT_EQ(text.value()->form(), c.form);
    EXPECT_EQ(text.value()->unmapped(), c.unmapped);
    // Text that passes is compared with the file itself. Converted text stops before a Ctrl-Z: the
    // bytes \x82\xFF after it are not UTF-8, yet they neither spoil the check nor reach the
    // reader.
    if (c.form == Form::cp437 && c.file.find('\x1a') == std::string::npos) {
      EXPECT_EQ(drain(*text.value()), c.file);
    } else {
      EXPECT_EQ(drain(*text.value()), c.read);
    }
  }
}

// Beyond what is held, a file is passed on as it is; the rest is read from
// the file itself.
TEST(SysopText, PassesAFileLongerThanHeldByteForByte) {
  const std::size_t held = 64;
  const std::string utf8_line = "Caf\xC3\xA9 \xE2\x95\x90\xE2\x95\x90\r\n";  // 14 bytes
  // Five lines, 70 bytes. The read ahead takes 65, one more than held, and the check covers the
  // four whole lines in them, 56 bytes.
  std::string utf8;
  while (utf8.size() <= held) utf8 += utf8_line;
  std::string art;
  while (art.size() <= held) art += kCp437Art;
  // Four lines make 56 bytes and the padding adds 8, which gives exactly the 64 held.
  std::string exact;
  int exact_lines = 0;
  for (; exact.size() + utf8_line.size() <= held; ++exact_lines) exact += utf8_line;
  const std::string padding(held - exact.size(), 'x');
  exact += padding;
  // With no line end there is no place where a cut surely falls between characters, so nothing is
  // checked and the form stays cp437.
  const std::string no_line_end(held + 10, '\x82');

  const struct {
    const char* name;
    std::string file;
    Form form;
  } cases[] = {
      {"UTF-8 as far as held: unchecked", utf8, Form::unchecked},
      {"code page 437 art", art, Form::cp437},
      {"UTF-8 first, then code page 437", utf8 + kCp437Art, Form::unchecked},
      {"a held part without a line end is not taken for UTF-8", no_line_end, Form::cp437},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlowReader file(c.file);
    Result<std::unique_ptr<SysopText>> text = SysopText::read(file, held);
    ASSERT_OK(text);
    EXPECT_EQ(text.value()->form(), c.form);
    EXPECT_TRUE(text.value()->unmapped().empty());
    // Crosses the seam between the held bytes and the file: none may be lost or doubled, the extra
    // byte read ahead included.
    EXPECT_EQ(drain(*text.value()), c.file);
  }

  // Exactly as long as held is still checked whole.
  SlowReader file(exact);
  // The read ahead asks for 65 bytes and gets 64, which shows that the file has ended and can be
  // converted as a whole.
  Result<std::unique_ptr<SysopText>> text = SysopText::read(file, held);
  ASSERT_OK(text);
  EXPECT_EQ(text.value()->form(), Form::utf8);
  std::string converted;
  for (int line = 0; line < exact_lines; ++line) converted += "Caf\x82 \xCD\xCD\r\n";
  EXPECT_EQ(drain(*text.value()), converted + padding);
}

TEST(SysopText, ReadFailureIsReported) {
  // The 38 bytes take six reads of 7, so each of these failures comes before the end of the file.
  // No part of the text is handed out then.
  for (int fail_at : {1, 2, 4}) {
    SCOPED_TRACE(fail_at);
    SlowReader file("Board news\r\nThe board is open again.\r\n", 7, fail_at);
    Result<std::unique_ptr<SysopText>> text = SysopText::read(file);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.status().reason(), "Input/output error");
  }
  // A failure in the part read after what was held reaches the reader.
  SlowReader file(std::string(100, 'x'), 7, 12);
  // The read ahead takes 17 bytes in three reads of 7, 7 and 3, so a failure set at 12 falls in
  // the part that is read only on demand.
  Result<std::unique_ptr<SysopText>> text = SysopText::read(file, 16);
  ASSERT_OK(text);
  char buffer[64];
  Status failure;
  // The bound ends the loop should the failure never arrive; at the end of the file read() returns
  // zero bytes and a good status.
  for (int i = 0; i < 100 && failure.ok(); ++i) {
    Result<std::size_t> got = text.value()->read(buffer, sizeof buffer);
    if (!got.ok()) failure = got.status();
  }
  EXPECT_EQ(failure.reason(), "Input/output error");
}

TEST(ReportTextForm, SaysWhatWasConvertedAndWhatWasLost) {
  const struct {
    const char* name;
    std::string file;
    // With 5, six bytes are read ahead. The first line, 4 bytes with its line end, is UTF-8, so
    // the form is unchecked; the warning names the limit of 5, not the bytes read.
    std::size_t held;
    std::string console;
  } cases[] = {
      {"code page 437: nothing to say", kCp437Art, kHeldTextBytes, ""},
      {"ASCII: nothing to say", "Board news\r\n", kHeldTextBytes, ""},
      {"UTF-8, all mapped", "Caf\xC3\xA9\r\n", kHeldTextBytes,
       " \xFE Article is UTF-8: converted to code page 437.\n"},
      {"UTF-8 with characters CP437 lacks",
       "\xE2\x99\xA3 5 \xE2\x80\x94 \xE2\x99\xA3\xE2\x80\x8E\r\n", kHeldTextBytes,
       " \xFE Article is UTF-8: converted to code page 437.\n"
       "Warning: the article holds characters that code page 437 lacks; each became ?: "
       "U+2663, U+200E.\n"},
      {"too long to check", "\xC3\xA9\r\n\xC3\xA9\r\n\xC3\xA9\r\n", 5,
       "Warning: the article is longer than 5 bytes; it is taken as it is, not converted from "
       "UTF-8.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlowReader file(c.file);
    Result<std::unique_ptr<SysopText>> text = SysopText::read(file, c.held);
    ASSERT_OK(text);
    RecordingConsole console;
    report_text_form(*text.value(), "Article", "the article", console);
    // Compares the whole output, progress and warnings in their order. The character that occurs
    // twice in the file is named once.
    EXPECT_EQ(console.output, c.console);
  }
}

TEST(DescribeCharacters, ShowsGlyphsWhereTheyAreSafeAndCodesAlways) {
  // The code is padded to at least four digits, so U+1F600 keeps its five.
  EXPECT_EQ(describe_characters({U'\u2663', U'\U0001F600'}, true),
            "\xE2\x99\xA3 (U+2663), \xF0\x9F\x98\x80 (U+1F600)");
  // A console in another character set gets no UTF-8.
  EXPECT_EQ(describe_characters({U'\u2663', U'\U0001F600'}, false), "U+2663, U+1F600");
  // Format characters, combining marks and C1 controls would change or
  // hide what the console shows around them.
  EXPECT_EQ(describe_characters({U'\u202E', U'\u0301', U'\u0085', U'\uFEFF', U'\uE000'}, true),
            "U+202E, U+0301, U+0085, U+FEFF, U+E000");
  // Five more than the 20 that a list names: the last one named is U+4E13, and the others are only
  // counted.
  std::vector<char32_t> many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 25; ++c) many.push_back(c);
  const std::string list = describe_characters(many, true);
  // The first entry takes 14 bytes: 3 for the character in UTF-8, a blank, 8 for the code in
  // brackets and 2 for the separator.
  EXPECT_EQ(list.substr(0, 14), "\xE4\xB8\x80 (U+4E00), ");
  EXPECT_NE(list.find("(U+4E13) and 5 more"), std::string::npos) << list;
  EXPECT_EQ(list.find("U+4E14"), std::string::npos) << list;
}

}  // namespace
}  // namespace kovran
