// The console as a sysop's terminal shows it: the block that opens each
// progress line follows the locale's character set, and nothing else does;
// no byte of a file or a path that a terminal would act on reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::string_view block;
};

class ConsoleLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ConsoleLocale, WritesTheBlockInTheLocalesCharacterSet) {
  if (program_on_windows())
    GTEST_SKIP() << "Windows takes the console's code page, not LANG or LC_*";
  const LocaleCase& c = GetParam();
  ScratchDir dir;
  const BoardSetup setup = all_on();
  write_setup(dir, setup);
  const Article article{"Board news", {"The file areas moved."}, stamp_of(kWhen)};
  dir.write("ARTICLE.TXT", article.file());

  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"}, {kWhen, c.environment});

  EXPECT_TRUE(same_bytes(progress_transcript(kWhen, {kPosting, kCopying}, c.block), result.output));
  EXPECT_EQ(result.exit_status, 0);
  // Standard output is a file here, so the screen is not cleared.
  EXPECT_EQ(result.output.find("\x1b["), std::string::npos);
  // The bulletins stay code page 437 whatever the console is.
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false), dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ansi, setup, {article}, false), dir.read("NEWS.ANS")));
}

INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleLocale,
    ::testing::Values(LocaleCase{"C", {{"LC_ALL", "C"}}, kBlockFE},
                      LocaleCase{"NoLocaleVariables", {}, kBlockFE},
                      LocaleCase{"AllUtf8", {{"LC_ALL", "C.UTF-8"}}, kBlockUtf8},
                      LocaleCase{"LangUtf8", {{"LANG", "C.UTF-8"}}, kBlockUtf8},
                      LocaleCase{"CtypeUtf8", {{"LC_CTYPE", "C.UTF-8"}}, kBlockUtf8},
                      // LC_ALL outranks LANG.
                      LocaleCase{
                          "AllCOverLangUtf8", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, kBlockFE},
                      // A locale the machine does not have falls back to "C".
                      LocaleCase{"UnknownLocale", {{"LC_ALL", "xx_XX.UTF-8"}}, kBlockFE}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

// Only the block is translated: a byte FE that the sysop typed stays one
// byte, even on a UTF-8 console.
TEST(Console, LeavesOtherBytesAloneOnAUtf8Console) {
  if (program_on_windows())
    GTEST_SKIP() << "Windows takes the console's code page, not LANG or LC_*";
  ScratchDir dir;
  write_setup(dir, all_on());
  const std::string article =
      "\xFE"
      "news.txt";

  const ProgramResult result = run_kovran(dir.path(), {article}, {kWhen, {{"LC_ALL", "C.UTF-8"}}});

  EXPECT_TRUE(same_bytes(transcript(kWhen, open_error("\xFEnews.txt") + kNoSuchFile, kBlockUtf8),
                         result.output));
  EXPECT_EQ(result.exit_status, 1);
}

// True when `text` holds a byte that a terminal acts on besides the line
// end: 00-1F, 7F, and 80-9F where `single_byte`; on a UTF-8 console, the
// characters U+0080-U+009F (C2 80-9F).
bool holds_terminal_control(const std::string& text, bool single_byte) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (single_byte && byte >= 0x80 && byte <= 0x9F) return true;
    if (!single_byte && byte == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

// A headline and paths that would drive a terminal: 8-bit CSI, OSC, DCS and
// ST (9B 9D 90 9C in code page 437 are the letters ¢ ¥ É £), and ESC and
// BEL retitling the window.
constexpr std::string_view kTitle = "\x1b]0;PWN\x07";

TEST(Console, ShowsNoTerminalControlFromAFileOrAPath) {
  if (program_on_windows()) {
    GTEST_SKIP() << "Windows takes the console's code page, not LANG or LC_*, and allows no "
                    "control bytes in file names";
  }
  ScratchDir dir;
  BoardSetup setup = all_on();
  setup.ascii_path = "N" + std::string(kTitle) + ".ASC";
  write_setup(dir, setup);
  const Article hostile{
      "Hot \x9B\x9D\x90\x9C deals \x1b]2;X\x07", {"Body."}, stamp_of("2026-12-21 08:30:00")};
  dir.write(setup.ascii_path, expected_bulletin(Kind::ascii, setup, {hostile}, false));
  dir.write(setup.ansi_path, expected_bulletin(Kind::ansi, setup, {hostile}, false));

  const ProgramResult c_console = run_kovran(dir.path(), {"--list"});
  EXPECT_EQ(c_console.exit_status, 0);
  EXPECT_TRUE(
      same_bytes("Articles in N?]0;PWN?.ASC, newest first:\n"
                 "    1  12/21/26 at 08:30       0 days  Hot ???? deals ?]2;X?\n",
                 c_console.output));

  // A UTF-8 console shows the code page 437 letters, and still no control.
  const ProgramResult utf8 = run_kovran(dir.path(), {"--list"}, {kWhen, {{"LC_ALL", "C.UTF-8"}}});
  EXPECT_EQ(utf8.exit_status, 0);
  EXPECT_TRUE(
      same_bytes("Articles in N?]0;PWN?.ASC, newest first:\n"
                 "    1  12/21/26 at 08:30       0 days  "
                 "Hot \xC2\xA2\xC2\xA5\xC3\x89\xC2\xA3 deals ?]2;X?\n",
                 utf8.output));

  // The same path as a folder: --list and a run fail on it, and their File
  // Error lines quote it harmlessly; the rest of what a run prints, such as
  // the warning about the path, holds no control either.
  std::filesystem::remove(dir.file(setup.ascii_path));
  std::filesystem::create_directory(dir.file(setup.ascii_path));
  const ProgramResult list_error = run_kovran(dir.path(), {"--list"});
  EXPECT_EQ(list_error.exit_status, 1);
  EXPECT_TRUE(
      same_bytes("File Error: Error occured trying to read N?]0;PWN?.ASC!\n", list_error.output));
  for (const bool single_byte : {true, false}) {
    SCOPED_TRACE(single_byte ? "C" : "C.UTF-8");
    const ProgramResult run =
        run_kovran(dir.path(), {}, {kWhen, {{"LC_ALL", single_byte ? "C" : "C.UTF-8"}}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.output.find("File Error: Error occured trying to write N?]0;PWN?.ASC!\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(holds_terminal_control(run.output, single_byte)) << printable(run.output);
  }

  // --check quotes each path of KOVRAN.CFG; an 8-bit CSI in one stays out.
  setup.ansi_path =
      "N\x9B"
      "2J.ANS";
  write_setup(dir, setup);
  const ProgramResult check = run_kovran(dir.path(), {"--check"});
  EXPECT_NE(check.output.find("N?2J.ANS"), std::string::npos) << printable(check.output);
  EXPECT_FALSE(holds_terminal_control(check.output, true)) << printable(check.output);
}

// A text longer than what the console gathers goes out by itself: whole,
// its characters as they are.
TEST(Console, ShowsALongPathWholeOnAUtf8Console) {
  if (program_on_windows())
    GTEST_SKIP() << "Windows takes the console's code page, not LANG or LC_*";
  ScratchDir dir;
  write_setup(dir, all_on());
  std::string article;
  // Dashes, U+2014: halves of one would hold the bytes 80 and 94.
  for (int i = 0; i < 35000; ++i) article += "\xE2\x80\x94";

  const ProgramResult result = run_kovran(dir.path(), {article}, {kWhen, {{"LC_ALL", "C.UTF-8"}}});

  EXPECT_TRUE(same_bytes(
      transcript(kWhen, open_error(article) + reason_line("File name too long"), kBlockUtf8),
      result.output));
  EXPECT_EQ(result.exit_status, 1);
}

// A warning that names characters writes them in the console's own
// character set: on a UTF-8 console as themselves with their codes, on any
// other by their codes only, beside the block byte FE.
TEST(Console, NamesCharactersInTheConsolesCharacterSet) {
  if (program_on_windows())
    GTEST_SKIP() << "Windows takes the console's code page, not LANG or LC_*";
  const struct {
    const char* locale;
    std::string_view block;
    std::string named;
  } cases[] = {
      {"C", kBlockFE, "U+2663, U+1F600"},
      {"C.UTF-8", kBlockUtf8, "\xE2\x99\xA3 (U+2663), \xF0\x9F\x98\x80 (U+1F600)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    ScratchDir dir;
    write_setup(dir, all_on());
    dir.write("ARTICLE.TXT", "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x99\xA3\r\n\xF0\x9F\x98\x80\r\n");
    const ProgramResult result =
        run_kovran(dir.path(), {"ARTICLE.TXT"}, {kWhen, {{"LC_ALL", c.locale}}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    const std::string warning =
        "Warning: the article holds characters that code page 437 lacks; each became ?: " +
        c.named + ".\n";
    EXPECT_NE(result.output.find(warning), std::string::npos) << result.output;
    if (c.block == kBlockFE) {
      for (const char byte : result.output) {
        EXPECT_TRUE(static_cast<unsigned char>(byte) < 0x80 || byte == '\xFE')
            << "a byte beyond ASCII on a code page 437 console: " << result.output;
      }
    }
  }
}

}  // namespace
}  // namespace kovran::testing
