// The console as a sysop's terminal shows it: the block that opens each
// progress line follows the locale's character set, and nothing else does.
#include <gtest/gtest.h>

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
      same_bytes(expected_bulletin(Flavour::ascii, setup, {article}, false), dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Flavour::ansi, setup, {article}, false), dir.read("NEWS.ANS")));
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
