#include "run/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_env.h"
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
    return load_configuration(run);
  }

  MemoryFileSystem files;
  RecordingConsole console;
  RunState run{files, console};
};

void expect_sample(const RunState& run, const std::string& ascii_pathname = "NEWS.ASC") {
  const Configuration& c = run.config;
  EXPECT_EQ(c.ascii_pathname, ascii_pathname);
  EXPECT_EQ(c.ansi_pathname, "bulletins/NEWS.ANS");
  EXPECT_EQ(c.extra_info, "Yes");
  EXPECT_EQ(c.clear_screen, "y");
  EXPECT_EQ(c.more_prompt, "Y");
  EXPECT_EQ(c.keeping_days, "14");
  EXPECT_EQ(c.article_background, "7");
  EXPECT_EQ(c.bar_t, "2");
  EXPECT_EQ(run.newspaper.ascii.pathname, ascii_pathname);
  EXPECT_EQ(run.newspaper.ansi.pathname, "bulletins/NEWS.ANS");
  EXPECT_TRUE(run.extra_lines);
  EXPECT_TRUE(run.clear_scrn);
  EXPECT_TRUE(run.more_prmpt);
  EXPECT_EQ(run.keepdays, 14);
  EXPECT_EQ(run.bar_type, 2);
  // Each element takes its own pair, foreground first.
  EXPECT_EQ(run.newspaper.colors.bar_colors, "\x1b[0;31;42m");
  EXPECT_EQ(run.newspaper.colors.headline_colors, "\x1b[0;33;44m");
  EXPECT_EQ(run.newspaper.colors.datetime_colors, "\x1b[0;35;46m");
  EXPECT_EQ(run.newspaper.colors.article_colors, "\x1b[1;31;47m");
}

TEST_F(LoadConfiguration, ReadsAFullDosFile) {
  ASSERT_OK(load(config_text(sample_lines(), "\r\n", true)));
  expect_sample(run);
  EXPECT_EQ(console.output, "");
}

TEST_F(LoadConfiguration, ReadsLfOnlyLineEnds) {
  ASSERT_OK(load(config_text(sample_lines(), "\n", true)));
  expect_sample(run);
}

TEST_F(LoadConfiguration, IgnoresLinesAfterTheFifteenth) {
  std::vector<std::string> lines = sample_lines();
  lines.push_back("5");
  lines.push_back("extra");
  ASSERT_OK(load(config_text(lines, "\r\n", true)));
  expect_sample(run);
}

TEST_F(LoadConfiguration, KeepsTheLastCharacterOfALastLineWithoutLineEnd) {
  for (const std::string last : {"6", "16"}) {
    SCOPED_TRACE(last);
    std::vector<std::string> lines = sample_lines();
    lines.back() = last;
    ASSERT_OK(load(config_text(lines, "\r\n", false)));
    EXPECT_EQ(run.config.bar_t, last);
    EXPECT_EQ(run.bar_type, std::stoi(last));
  }
}

TEST_F(LoadConfiguration, LeavesMissingLinesEmpty) {
  ASSERT_OK(load("A.ASC\r\nB.ANS\r\nYes\r\n"));
  EXPECT_EQ(run.config.ascii_pathname, "A.ASC");
  EXPECT_EQ(run.config.ansi_pathname, "B.ANS");
  EXPECT_TRUE(run.extra_lines);
  EXPECT_EQ(run.config.clear_screen, "");
  EXPECT_EQ(run.config.keeping_days, "");
  EXPECT_EQ(run.config.bar_t, "");
  EXPECT_FALSE(run.clear_scrn);
  EXPECT_FALSE(run.more_prmpt);
  EXPECT_EQ(run.keepdays, 0);
  EXPECT_EQ(run.bar_type, 0);
  // A missing pair is colour 0 on 0: bright white on black.
  for (const std::string* sequence :
       {&run.newspaper.colors.bar_colors, &run.newspaper.colors.headline_colors,
        &run.newspaper.colors.datetime_colors, &run.newspaper.colors.article_colors}) {
    EXPECT_EQ(*sequence, "\x1b[1;37;40m");
  }
}

TEST_F(LoadConfiguration, UsesALongPathWholeWithoutShiftingLaterLines) {
  const std::string long_path = "bulletins/" + std::string(86, 'p') + ".ASC";
  ASSERT_EQ(long_path.size(), 100u);
  std::vector<std::string> lines = sample_lines();
  lines[0] = long_path;
  ASSERT_OK(load(config_text(lines, "\r\n", true)));
  expect_sample(run, long_path);
}

TEST_F(LoadConfiguration, DropsAByteOrderMarkAndKeepsTheLinesAsRead) {
  std::vector<std::string> lines = sample_lines();
  lines.push_back("sixteenth");
  ASSERT_OK(load("\xEF\xBB\xBF" + config_text(lines, "\r\n", true)));
  expect_sample(run);
  EXPECT_TRUE(run.config_lines.had_byte_order_mark);
  EXPECT_EQ(run.config_lines.lines, lines);
}

TEST_F(LoadConfiguration, ReportsAMissingFileWithItsConsoleText) {
  const Status status = load_configuration(run);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "File Error: Error occured trying to open KOVRAN.CFG!\n");
  EXPECT_EQ(console.output, "");
}

TEST_F(LoadConfiguration, ReportsAReadFailure) {
  files.add_file("KOVRAN.CFG", config_text(sample_lines(), "\r\n", true));
  files.fail_from(2, false);  // the first read after opening
  const Status status = load_configuration(run);
  EXPECT_TRUE(files.failed());
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "File Error: Error occured trying to read KOVRAN.CFG!\n");
}

}  // namespace
}  // namespace kovran
