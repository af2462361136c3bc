/*
 * Checks how configuration text becomes settings, warnings and notes, and how the extra
 * information file becomes chunks of lines. The fixture writes KOVRAN.CFG into an in-memory file
 * system and loads it from there, while the long table of settings cases hands its text straight
 * to read_configuration(). The text usually starts from sample_lines(), and expect_sample() then
 * confirms that what a case adds has left those lines alone. The last two tests compare the chunks
 * and the warning of read_extra_info() for files of very different lengths.
 */
#include "run/config.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bulletin/file_error.h"
#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "run/input_file.h"
#include "test.h"

namespace kovran {
namespace {

// Joins lines with `end`, and ends the last one too when `final_end`.
std::string config_text(const std::vector<std::string>& lines, const std::string& end,
                        bool final_end) {
  // The end goes between lines and, on request, after the last one: A and B with "\n" give "A\nB"
  // or "A\nB\n". No lines give an empty text either way.
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || final_end) text += end;
  }
  return text;
}

std::vector<std::string> sample_lines() {
  return {"NEWS.ASC", "bulletins/NEWS.ANS",
          "Yes",      "y",
          "Y",        "14",
          "1",        "2",
          "3",        "4",
          "5",        "6",
          "9",        "7",
          "2"};
}

// Fixture for the tests that go through a file. GoogleTest makes a new one for each test, so a
// test that adds no KOVRAN.CFG finds it missing.
class LoadConfiguration : public ::testing::Test {
 protected:
  // Returns the status instead of asserting, because a fatal assertion in a helper leaves only the
  // helper; the caller's ASSERT_OK ends the test itself. On failure config keeps what it held
  // before, so it means something only after an OK status.
  Status load(const std::string& text) {
    files.add_file("KOVRAN.CFG", text);
    Result<Configuration> loaded = load_configuration(files);
    if (!loaded.ok()) return loaded.status();
    config = loaded.value();
    return Status();
  }

  MemoryFileSystem files;
  Configuration config;
};

void expect_sample(const Configuration& config, const std::string& ascii_pathname = "NEWS.ASC") {
  const Settings& s = config.settings;
  EXPECT_EQ(s.ascii_pathname, ascii_pathname);
  EXPECT_EQ(s.ansi_pathname, "bulletins/NEWS.ANS");
  EXPECT_TRUE(s.extra_lines);
  EXPECT_TRUE(s.clear_screen);
  EXPECT_TRUE(s.more_prompt_line);
  EXPECT_EQ(s.keeping_days, 14);
  EXPECT_EQ(s.article_background, 7);
  EXPECT_EQ(s.bar_style, 2);
  // Each element takes its own pair, foreground first.
  const ColorSequences colors = color_sequences(s);
  // Colours 1 and 2 become 31 and 42, as 30 and 40 are added; the leading 0 goes with a foreground
  // below 8.
  EXPECT_EQ(colors.bar_colors, "\x1b[0;31;42m");
  EXPECT_EQ(colors.headline_colors, "\x1b[0;33;44m");
  EXPECT_EQ(colors.datetime_colors, "\x1b[0;35;46m");
  // Foreground 9 is 8 + 1: the 8 turns into the leading 1 for bright, the 1 into 31.
  EXPECT_EQ(colors.article_colors, "\x1b[1;31;47m");
}

TEST_F(LoadConfiguration, ReadsAFullDosFile) {
  files.add_directory("bulletins");
  ASSERT_OK(load(config_text(sample_lines(), "\r\n", true)));
  expect_sample(config);
  EXPECT_EQ(config.warnings, std::vector<std::string>{});
  EXPECT_OK(config.failure);
}

TEST_F(LoadConfiguration, ReadsLfOnlyLineEnds) {
  ASSERT_OK(load(config_text(sample_lines(), "\n", true)));
  expect_sample(config);
}

TEST_F(LoadConfiguration, IgnoresLinesAfterTheFifteenth) {
  std::vector<std::string> lines = sample_lines();
  lines.push_back("5");
  lines.push_back("extra");
  ASSERT_OK(load(config_text(lines, "\r\n", true)));
  expect_sample(config);
}

// "Warning: KOVRAN.CFG line N: TEXT\n", a settings line's warning.
std::string warn(int line, const std::string& text) {
  return "Warning: KOVRAN.CFG line " + std::to_string(line) + ": " + text + "\n";
}

// Lines 20 on, each a setting, a comment, blank or a mistake: the value
// each setting takes, the line it was taken from, and every warning.
TEST(ReadConfiguration, TakesTheSettingsOfLineTwentyOn) {
  const std::string code = "\x05\x10";  // today's more-prompt code
  const std::string header = kovran_header();
  const std::string codes_default = "; the default, ansi, is used.";
  const std::string prompt_default = "; the default, ^E^P, is used.";
  const std::string header_default = "; the default header is used.";
  // Two kinds of character show which end is cut: the first 79 are 40 dashes and 39 equals signs,
  // the last 79 would be 39 and 40. The equals signs also show that only the first = of a line
  // splits it.
  const std::string eighty = std::string(40, '-') + std::string(40, '=');
  std::string e_acute_79;
  for (int i = 0; i < 79; ++i) e_acute_79 += "\xC3\xA9";  // 158 bytes, 79 characters
  // A stamp followed by frame characters, here in UTF-8, is how a bar line ends. A header with
  // this ending is refused, and the warning quotes it in UTF-8 as it was written, not converted.
  const std::string bar_line_end = "POSTED: 01/02/27 at 10:00\xE2\x95\xA0\xE2\x95\x90\xE2\x95\x90";
  const std::string blanked_stamp = "POSTED:~01/02/27~at~10:00\xE2\x95\xA0\xE2\x95\x90\xE2\x95\x90";
  const std::string blanked_refused = "'header' cannot be \"Old " + blanked_stamp +
                                      "\": it ends as a bar line ends, so a later run would "
                                      "take it for an article" +
                                      header_default;
  // Each row gives the lines from 20 on and the complete outcome. A row that expects a refusal
  // therefore also holds the default that must remain, and 0 as the line of that setting.
  const struct {
    const char* name;
    std::vector<std::string> lines;  // line 20 first
    std::vector<std::string> warnings;
    ColorCodes codes;
    std::string more_prompt;
    std::string header;
    std::array<std::size_t, kSettingCount> taken;  // colour codes, more prompt, header
  } cases[] = {
      {"none", {}, {}, ColorCodes::ansi, code, header, {0, 0, 0}},
      {"each setting",
       {"colour codes = pipe", "more prompt = ^E^P^G", "header = Night Owl BBS"},
       {},
       ColorCodes::pipe,
       "\x05\x10\x07",
       "Night Owl BBS",
       {20, 21, 22}},
      {"blanks around = optional, names and words in any case",
       {"  COLOUR CODES=Pipe\t", "\tMore Prompt   =   ^e^p  ", "Header=  Night  Owl  "},
       {},
       ColorCodes::pipe,
       code,
       "Night  Owl",
       {20, 21, 22}},
      {"the default written out",
       {"colour codes = ansi"},
       {},
       ColorCodes::ansi,
       code,
       header,
       {20, 0, 0}},
      {"blank lines and comments are passed over",
       {"", "   ", "; colour codes = pipe", "  ;header = x", "\t", "colour codes = pipe"},
       {},
       ColorCodes::pipe,
       code,
       header,
       {25, 0, 0}},
      {"unknown names close to one",
       {"colour code = pipe", "color codes = pipe", "colour  codes = pipe", "more = ^E",
        "header line = Night Owl", "Headr = Night Owl"},
       {warn(20, "unknown setting 'colour code'; did you mean 'colour codes'?"),
        warn(21, "unknown setting 'color codes'; did you mean 'colour codes'?"),
        warn(22, "unknown setting 'colour  codes'; did you mean 'colour codes'?"),
        warn(23, "unknown setting 'more'; did you mean 'more prompt'?"),
        warn(24, "unknown setting 'header line'; did you mean 'header'?"),
        warn(25, "unknown setting 'Headr'; did you mean 'header'?")},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"unknown names close to none",
       {"bar colour = 4", "mo = x"},
       {warn(20,
             "unknown setting 'bar colour'; the settings are 'colour codes', 'more prompt' and "
             "'header'."),
        warn(21,
             "unknown setting 'mo'; the settings are 'colour codes', 'more prompt' and "
             "'header'.")},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"lines that are no setting",
       {"OLD.ASC", "colour codes pipe", "= pipe", " \t= pipe"},
       {warn(20, "\"OLD.ASC\" is not a setting (name = value); it is ignored."),
        warn(21, "\"colour codes pipe\" is not a setting (name = value); it is ignored."),
        warn(22, "\"= pipe\" has no setting name before the =; it is ignored."),
        warn(23, "\" \\t= pipe\" has no setting name before the =; it is ignored.")},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"given twice: the first counts",
       {"colour codes = pipe", "more prompt = ^G", "Colour Codes = ansi", "header = A",
        "MORE PROMPT = ^E"},
       {warn(22,
             "'colour codes' is given twice, on lines 20 and 22; line 20 counts, this one is "
             "ignored."),
        warn(24,
             "'more prompt' is given twice, on lines 21 and 24; line 21 counts, this one is "
             "ignored.")},
       ColorCodes::pipe,
       "\x07",
       "A",
       {20, 21, 23}},
      {"given twice, the first with a bad value: the default stands",
       {"colour codes = pipes", "colour codes = pipe"},
       {warn(20, "'colour codes' cannot be \"pipes\": it is ansi or pipe" + codes_default),
        warn(21,
             "'colour codes' is given twice, on lines 20 and 21; line 20 counts, this one is "
             "ignored.")},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"no value",
       {"colour codes =", "more prompt =  ", "header=\t"},
       {warn(20, "'colour codes' has no value" + codes_default),
        warn(21, "'more prompt' has no value" + prompt_default),
        warn(22, "'header' has no value" + header_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"colour codes: only ansi or pipe",
       {"colour codes = yes"},
       {warn(20, "'colour codes' cannot be \"yes\": it is ansi or pipe" + codes_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"more prompt: every caret notation",
       {"more prompt = ^@^[^\\^]^_^?^^x^a^y^Y"},
       {},
       ColorCodes::ansi,
       std::string("\x00\x1b\x1c\x1d\x1f\x7f^x\x01\x19\x19", 11),
       header,
       {0, 20, 0}},
      {"more prompt: sixteen bytes",
       {"more prompt = ^A^B^C^D^E^F^G^H^I^K^L^N^O^P^Q^R"},
       {},
       ColorCodes::ansi,
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x0e\x0f\x10\x11\x12",
       header,
       {0, 20, 0}},
      {"more prompt: seventeen bytes",
       {"more prompt = ^A^B^C^D^E^F^G^H^I^K^L^N^O^P^Q^R^S"},
       {warn(20,
             "'more prompt' cannot be \"^A^B^C^D^E^F^G^H^I^K^L^N^O^P^Q^R^S\": it gives 17 "
             "bytes, more than 16" +
                 prompt_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"more prompt: no caret notation",
       {"more prompt = ^E^1", "more prompt = ^E^"},
       {warn(20,
             "'more prompt' cannot be \"^E^1\": ^1 is none of ^@, ^A to ^Z, ^[, ^\\, ^], ^^, ^_ "
             "and ^?" +
                 prompt_default),
        warn(21,
             "'more prompt' is given twice, on lines 20 and 21; line 20 counts, this one is "
             "ignored.")},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"more prompt: a lone caret at the end",
       {"more prompt = ^E^"},
       {warn(20, "'more prompt' cannot be \"^E^\": it ends in a lone ^" + prompt_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"more prompt: no line end and no Ctrl-Z",
       {"more prompt = ^E^J"},
       {warn(20,
             "'more prompt' cannot be \"^E^J\": ^J, ^M and ^Z end a line or the text where a run "
             "reads the bulletin back" +
                 prompt_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"more prompt: no ^M",
       {"more prompt = ^M"},
       {warn(20,
             "'more prompt' cannot be \"^M\": ^J, ^M and ^Z end a line or the text where a run "
             "reads the bulletin back" +
                 prompt_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"more prompt: nothing that could stand in a bar line's frame or stamp",
       {"more prompt = 12"},
       {warn(20,
             "'more prompt' cannot be \"12\": it could stand in the frame or the stamp of a bar "
             "line, where a run blanks it" +
                 prompt_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"more prompt: no ^Z",
       {"more prompt = ^E^Z"},
       {warn(20,
             "'more prompt' cannot be \"^E^Z\": ^J, ^M and ^Z end a line or the text where a run "
             "reads the bulletin back" +
                 prompt_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      {"header: UTF-8 is converted",
       {"header = Caf\xC3\xA9 \xE2\x95\x90 News \xE2\x9C\x93"},
       {warn(20, "'header' holds characters that code page 437 lacks; each became ?: U+2713.")},
       ColorCodes::ansi,
       code,
       "Caf\x82 \xCD News ?",
       {0, 0, 20}},
      {"header: code page 437 passes as it is",
       {"header = \xCD\xCD News \xCD\xCD"},
       {},
       ColorCodes::ansi,
       code,
       "\xCD\xCD News \xCD\xCD",
       {0, 0, 20}},
      {"header: 79 characters, counted after conversion",
       {"header = " + e_acute_79},
       {},
       ColorCodes::ansi,
       code,
       std::string(79, '\x82'),
       {0, 0, 20}},
      {"header: longer than 79 characters is cut",
       {"header = " + eighty},
       {warn(20, "'header' is 80 characters long; only its first 79 are used.")},
       ColorCodes::ansi,
       code,
       eighty.substr(0, 79),
       {0, 0, 20}},
      {"header: a control character",
       {"header = Night\tOwl"},
       {warn(20, "'header' cannot be \"Night\\tOwl\": it holds a tab or another control character" +
                     header_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
      // Read back with the code "~" blanked, it ends as a bar line ends,
      // whichever line gives the code.
      {"header: an article once the code is blanked, the code given after it",
       {"header = Old " + blanked_stamp, "more prompt = ~"},
       {warn(20, blanked_refused)},
       ColorCodes::ansi,
       "~",
       header,
       {0, 21, 0}},
      {"header: an article once the code is blanked, the code given before it",
       {"more prompt = ~", "header = Old " + blanked_stamp},
       {warn(21, blanked_refused)},
       ColorCodes::ansi,
       "~",
       header,
       {0, 20, 0}},
      {"header: a line a later run would take for an article",
       {"header = Old news " + bar_line_end},
       {warn(20, "'header' cannot be \"Old news " + bar_line_end +
                     "\": it ends as a bar line ends, so a later run would take it for an "
                     "article" +
                     header_default)},
       ColorCodes::ansi,
       code,
       header,
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = sample_lines();
    lines.resize(kFixedLines);  // lines 16 to 19 empty
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const Configuration config = read_configuration(config_text(lines, "\r\n", true),
                                                    [](const std::string&) { return true; });
    EXPECT_EQ(config.warnings, c.warnings);
    EXPECT_EQ(config.settings.color_codes, c.codes);
    EXPECT_EQ(config.settings.more_prompt_code, c.more_prompt);
    EXPECT_EQ(config.settings.header, c.header);
    EXPECT_EQ(config.setting_lines, c.taken);
    // Lines 1 to 19 read as they do without settings.
    expect_sample(config);
  }
}

TEST_F(LoadConfiguration, KeepsTheLastCharacterOfALastLineWithoutLineEnd) {
  // One digit and two, since a lost last character shows differently: "6" would become an empty
  // line and give 0, "16" would give 1. 16 is beyond the bar styles 0 to 7, but the setting keeps
  // the number as read.
  for (const std::string last : {"6", "16"}) {
    SCOPED_TRACE(last);
    std::vector<std::string> lines = sample_lines();
    lines.back() = last;
    ASSERT_OK(load(config_text(lines, "\r\n", false)));
    EXPECT_EQ(config.settings.bar_style, std::stoi(last));
  }
}

TEST_F(LoadConfiguration, LeavesMissingLinesEmpty) {
  // Three lines instead of fifteen still load with an OK status. The other twelve read as empty
  // text, which means off for a flag and 0 for a number.
  ASSERT_OK(load("A.ASC\r\nB.ANS\r\nYes\r\n"));
  const Settings& s = config.settings;
  EXPECT_EQ(s.ascii_pathname, "A.ASC");
  EXPECT_EQ(s.ansi_pathname, "B.ANS");
  EXPECT_TRUE(s.extra_lines);
  EXPECT_FALSE(s.clear_screen);
  EXPECT_FALSE(s.more_prompt_line);
  EXPECT_EQ(s.keeping_days, 0);
  EXPECT_EQ(s.bar_style, 0);
  // A missing pair is colour 0 on 0: bright white on black.
  const ColorSequences colors = color_sequences(s);
  for (const std::string* sequence : {&colors.bar_colors, &colors.headline_colors,
                                      &colors.datetime_colors, &colors.article_colors}) {
    // By the sums the sample colours follow, 0 on 0 would come out as 0;30;40, black on black and
    // unreadable, so this pair is an exception.
    EXPECT_EQ(*sequence, "\x1b[1;37;40m");
  }
}

TEST_F(LoadConfiguration, UsesALongPathWholeWithoutShiftingLaterLines) {
  const std::string long_path = "bulletins/" + std::string(86, 'p') + ".ASC";
  ASSERT_EQ(long_path.size(), 100u);
  std::vector<std::string> lines = sample_lines();
  lines[0] = long_path;
  ASSERT_OK(load(config_text(lines, "\r\n", true)));
  expect_sample(config, long_path);
}

TEST_F(LoadConfiguration, DropsAByteOrderMarkWithANoteAndWarnsAboutWhatItRead) {
  std::vector<std::string> lines = sample_lines();
  for (int line = 16; line <= 19; ++line) lines.push_back("");
  lines.push_back("twentieth");
  ASSERT_OK(load("\xEF\xBB\xBF" + config_text(lines, "\r\n", true)));
  expect_sample(config);
  // The folder of line 2 is missing too.
  EXPECT_EQ(config.warnings,
            (std::vector<std::string>{
                "Warning: KOVRAN.CFG line 2 (ANSI bulletin): the folder \"bulletins\" does not "
                "exist; the path is used as it is.\n",
                "Warning: KOVRAN.CFG line 20: \"twentieth\" is not a setting (name = value); it "
                "is ignored.\n"}));
  EXPECT_EQ(config.notes,
            (std::vector<std::string>{"Note: KOVRAN.CFG begins with a UTF-8 byte order mark, "
                                      "which is no part of line 1.\n"}));
}

TEST_F(LoadConfiguration, ReportsAMissingFileWithItsConsoleText) {
  const Result<Configuration> loaded = load_configuration(files);
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.status().message(), "File Error: Error occured trying to open KOVRAN.CFG!\n");
}

// A configuration is a few hundred bytes: a file, or a pipe, longer than
// 64 KiB is refused before any of it is used.
TEST_F(LoadConfiguration, RefusesAFileLongerThan64KiB) {
  // A pipe has no length to look up beforehand, so the limit has to hold during the reading too,
  // not just for a file whose size is known.
  for (const FileType type : {FileType::regular, FileType::fifo}) {
    for (const std::size_t size : {kLongestConfig, kLongestConfig + 1, std::size_t{10} << 20}) {
      SCOPED_TRACE(std::to_string(size) + (type == FileType::fifo ? " from a pipe" : ""));
      // Hides the fixture's files, so each of the six rounds starts from an empty file system.
      MemoryFileSystem files;
      const std::string text = config_text(sample_lines(), "\r\n", true);
      files.add_file("KOVRAN.CFG", text + std::string(size - text.size(), '\n'));
      files.set_type("KOVRAN.CFG", type);
      const Result<Configuration> loaded = load_configuration(files);
      if (size <= kLongestConfig) {
        ASSERT_OK(loaded);
        expect_sample(loaded.value());
      } else {
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(console_text(loaded.status()),
                  "File Error: Error occured trying to read KOVRAN.CFG!\n"
                  "   (larger than 64 KiB)\n");
      }
    }
  }
}

TEST_F(LoadConfiguration, ReportsAReadFailure) {
  files.add_file("KOVRAN.CFG", config_text(sample_lines(), "\r\n", true));
  // The first read after opening: the working directory, a look at it and
  // at the name, the opening, a look at what was opened, and the read.
  files.fail_from(6, false);
  const Result<Configuration> loaded = load_configuration(files);
  EXPECT_TRUE(files.failed());
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.status().message(), "File Error: Error occured trying to read KOVRAN.CFG!\n");
}

}  // namespace
}  // namespace kovran

namespace kovran {
namespace {

TEST(ReadExtraInfo, TakesFourChunksAndSaysWhatTheyLeaveOut) {
  const std::string six = "1\r\n2\r\n3\r\n4\r\n5\r\n6";
  const struct {
    const char* name;
    std::string file;
    std::size_t chunks;
    std::string warning;
  } cases[] = {
      {"four lines", "1\r\n2\r\n3\r\n4\r\n", 4, ""},
      {"four lines, the last without its line end", "1\r\n2\r\n3\r\n4", 4, ""},
      {"three lines", "1\r\n2\r\n3\r\n", 3, ""},
      {"empty", "", 0, ""},
      {"six lines", six, 4,
       "Warning: XTRAINFO.TXT has 6 lines; the bulletins show the first four, lines 5 on are not "
       "shown.\n"},
      {"five lines and a blank one", "1\r\n2\r\n3\r\n4\r\n\r\n", 4,
       "Warning: XTRAINFO.TXT has 5 lines; the bulletins show the first four, lines 5 on are not "
       "shown.\n"},
      {"four lines, one of them long", std::string(100, 'x') + "\r\n2\r\n3\r\n4\r\n", 4,
       "Warning: XTRAINFO.TXT has lines longer than 78 characters; each 78 of them take one of "
       "the four lines the bulletins show, so its end is not shown.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.add_file("XTRAINFO.TXT", c.file);
    Result<ExtraInfo> extra = read_extra_info(files, nullptr, kDefaultMorePromptCode);
    ASSERT_OK(extra);
    EXPECT_EQ(extra.value().chunks.size(), c.chunks);
    EXPECT_EQ(extra.value().warning.value_or(""), c.warning);
  }
}

// No more than 1 MiB of XTRAINFO.TXT is read, and one byte more that tells
// a longer file: its lines are counted that far, and the warning says the
// file has at least as many.
TEST(ReadExtraInfo, CountsLinesNoFurtherThanOneMebibyte) {
  const std::string line = "Welcome!\r\n";  // ten bytes
  const std::size_t mebibyte = std::size_t{1} << 20;
  // Gives exactly the bytes asked for: whole lines as long as they fit, then the beginning of one
  // more. lines_of(25) is two lines and "Welco"; lines_of(100) is ten lines and nothing over.
  const auto lines_of = [&](std::size_t bytes) {
    std::string text;
    while (text.size() + line.size() <= bytes) text += line;
    return text + line.substr(0, bytes - text.size());
  };
  // A chunk as it is handed out: the eight characters of the line, with its CR LF replaced by one
  // line feed.
  const std::string shown = line.substr(0, 8) + "\n";
  const struct {
    const char* name;
    std::string file;
    std::string warning;
  } cases[] = {
      // 1 MiB is 104857 lines and six bytes of one more.
      {"1 MiB", lines_of(mebibyte),
       "Warning: XTRAINFO.TXT has 104858 lines; the bulletins show the first four, lines 5 on are "
       "not shown.\n"},
      {"a byte more", lines_of(mebibyte + 1),
       "Warning: XTRAINFO.TXT has at least 104858 lines; the bulletins show the first four, lines "
       "5 on are not shown; no more than 1 MiB of it is read.\n"},
      {"10 MiB", lines_of(10 * mebibyte),
       "Warning: XTRAINFO.TXT has at least 104858 lines; the bulletins show the first four, lines "
       "5 on are not shown; no more than 1 MiB of it is read.\n"},
      // A Ctrl-Z ends the text within the first 1 MiB: all of it is counted.
      {"ended by a Ctrl-Z", lines_of(100) + "\x1a" + lines_of(2 * mebibyte),
       "Warning: XTRAINFO.TXT has 10 lines; the bulletins show the first four, lines 5 on are not "
       "shown.\n"},
      // One line of 10 MiB: four pieces of it, and the warning about long
      // lines, which holds whatever the rest is.
      {"one long line", std::string(10 * mebibyte, 'x'),
       "Warning: XTRAINFO.TXT has lines longer than 78 characters; each 78 of them take one of "
       "the four lines the bulletins show, so its end is not shown.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text is read as a file and from a pipe, as the 1 MiB limit must not depend on a length
    // known in advance. The trace names the row but not the type.
    for (const FileType type : {FileType::regular, FileType::fifo}) {
      MemoryFileSystem files;
      files.add_file("XTRAINFO.TXT", c.file);
      files.set_type("XTRAINFO.TXT", type);
      Result<ExtraInfo> extra = read_extra_info(files, nullptr, kDefaultMorePromptCode);
      ASSERT_OK(extra);
      // Has to be fatal: chunks[3] is read next and exists only if there are four. A failure ends
      // the whole test, so later rows are not run.
      ASSERT_EQ(extra.value().chunks.size(), 4u);
      // The rows made by lines_of() begin with W; the row of one long line has chunks of x
      // instead.
      if (c.file[0] == 'W') {
        EXPECT_EQ(extra.value().chunks[3], shown);
      }
      EXPECT_EQ(extra.value().warning.value_or(""), c.warning);
    }
  }
}

}  // namespace
}  // namespace kovran
