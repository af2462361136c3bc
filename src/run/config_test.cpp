#include "run/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/file_error.h"
#include "platform/memory_env.h"
#include "run/input_file.h"
#include "test.h"

namespace kovran {
namespace {

// Joins lines with `end`, and ends the last one too when `final_end`.
std::string config_text(const std::vector<std::string>& lines, const std::string& end,
                        bool final_end) {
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

class LoadConfiguration : public ::testing::Test {
 protected:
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
  EXPECT_TRUE(s.clear_scrn);
  EXPECT_TRUE(s.more_prmpt);
  EXPECT_EQ(s.keepdays, 14);
  EXPECT_EQ(s.article_background, 7);
  EXPECT_EQ(s.bar_type, 2);
  // Each element takes its own pair, foreground first.
  const ColorSequences colors = color_sequences(s);
  EXPECT_EQ(colors.bar_colors, "\x1b[0;31;42m");
  EXPECT_EQ(colors.headline_colors, "\x1b[0;33;44m");
  EXPECT_EQ(colors.datetime_colors, "\x1b[0;35;46m");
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

TEST_F(LoadConfiguration, KeepsTheLastCharacterOfALastLineWithoutLineEnd) {
  for (const std::string last : {"6", "16"}) {
    SCOPED_TRACE(last);
    std::vector<std::string> lines = sample_lines();
    lines.back() = last;
    ASSERT_OK(load(config_text(lines, "\r\n", false)));
    EXPECT_EQ(config.settings.bar_type, std::stoi(last));
  }
}

TEST_F(LoadConfiguration, LeavesMissingLinesEmpty) {
  ASSERT_OK(load("A.ASC\r\nB.ANS\r\nYes\r\n"));
  const Settings& s = config.settings;
  EXPECT_EQ(s.ascii_pathname, "A.ASC");
  EXPECT_EQ(s.ansi_pathname, "B.ANS");
  EXPECT_TRUE(s.extra_lines);
  EXPECT_FALSE(s.clear_scrn);
  EXPECT_FALSE(s.more_prmpt);
  EXPECT_EQ(s.keepdays, 0);
  EXPECT_EQ(s.bar_type, 0);
  // A missing pair is colour 0 on 0: bright white on black.
  const ColorSequences colors = color_sequences(s);
  for (const std::string* sequence : {&colors.bar_colors, &colors.headline_colors,
                                      &colors.datetime_colors, &colors.article_colors}) {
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
  for (const FileType type : {FileType::regular, FileType::fifo}) {
    for (const std::size_t size : {kLongestConfig, kLongestConfig + 1, std::size_t{10} << 20}) {
      SCOPED_TRACE(std::to_string(size) + (type == FileType::fifo ? " from a pipe" : ""));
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
    Result<ExtraInfo> extra = read_extra_info(files, nullptr);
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
  const auto lines_of = [&](std::size_t bytes) {
    std::string text;
    while (text.size() + line.size() <= bytes) text += line;
    return text + line.substr(0, bytes - text.size());
  };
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
    for (const FileType type : {FileType::regular, FileType::fifo}) {
      MemoryFileSystem files;
      files.add_file("XTRAINFO.TXT", c.file);
      files.set_type("XTRAINFO.TXT", type);
      Result<ExtraInfo> extra = read_extra_info(files, nullptr);
      ASSERT_OK(extra);
      ASSERT_EQ(extra.value().chunks.size(), 4u);
      if (c.file[0] == 'W') {
        EXPECT_EQ(extra.value().chunks[3], shown);
      }
      EXPECT_EQ(extra.value().warning.value_or(""), c.warning);
    }
  }
}

}  // namespace
}  // namespace kovran
