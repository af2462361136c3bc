/*
 * Runs report_configuration() on configuration files held in memory and compares the text that
 * reaches a recording console, together with the exit status. A test fills the file system of its
 * own Check, calls run() and then reads console.output, so nothing carries over from one test to
 * the next. What the report writes and what it alerts land in that one output in the order they
 * came, which lets the tests pin the blank lines between its parts too. The first test compares
 * the whole report; later ones mostly look at the part that their input changes.
 */
#include "run/config_report.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_env.h"
#include "platform/version.h"
#include "run/driver.h"

namespace kovran {
namespace {

const std::string kSample =
    "NEWS.ASC\r\nNEWS.ANS\r\nYes\r\nYes\r\nYes\r\n14\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n"
    "2\r\n";

// The settings of lines 20 on as --check shows them when none is given.
const std::string kDefaultSettings =
    "           colour codes            ansi (the default)\n"
    "           more prompt             \"^E^P\", bytes 05 10 (the default)\n"
    "           header                  \" -=- Kovran Version " KOVRAN_VERSION
    " =-=  -=- \" (the default)\n";

// A console and an empty file system for one report. The files have to be added before run(),
// which reads them at once and gives back the exit status.
struct Check {
  int run() { return report_configuration(files, console); }
  MemoryFileSystem files;
  RecordingConsole console;
};

// The whole report, character for character. Names are padded to 24 columns, and the bar style is
// drawn from the pieces of its frame with only the first three characters of the long middle
// piece.
TEST(ReportConfiguration, ShowsWhatARunUsesAndFindsNothingInTheSample) {
  Check c;
  c.files.add_file("KOVRAN.CFG", kSample);
  c.files.add_file("XTRAINFO.TXT", "Call us.\r\n");

  EXPECT_EQ(c.run(), kExitSuccess);

  EXPECT_EQ(c.console.output,
            "KOVRAN.CFG as a run reads it:\n"
            "  line  1  ASCII bulletin          \"NEWS.ASC\"\n"
            "  line  2  ANSI bulletin           \"NEWS.ANS\"\n"
            "  line  3  extra information       on\n"
            "  line  4  clear screen            on\n"
            "  line  5  more prompt             on\n"
            "  line  6  keeping days            14\n"
            "  line  7  bar foreground          14 bright cyan\n"
            "  line  8  bar background          4 blue\n"
            "  line  9  headline foreground     15 white\n"
            "  line 10  headline background     4 blue\n"
            "  line 11  posting date foreground 11 yellow\n"
            "  line 12  posting date background 4 blue\n"
            "  line 13  article foreground      7 light grey\n"
            "  line 14  article background      0 black\n"
            "  line 15  bar style               2 \xCD\xCD\xB9Headline\xCC\xCD\xCD\xCD\xB9POSTED"
            "\xCC\xCD\xCD\n"
            "  line 16  web page                \"\" (not made)\n"
            "  line 17  feed                    \"\" (not made)\n"
            "  line 18  board name              \"\"\n"
            "  line 19  web address             \"\" (the feed has no links)\n" +
                kDefaultSettings +
                "\nKept for kovran --undo: \"NEWS.ASC.kovran-old\" and \"NEWS.ANS.kovran-old\"\n"
                "\nNothing found that a run would stumble on.\n");
  // Equal sizes mean that nothing was written after the last flush.
  EXPECT_EQ(c.console.flushed, c.console.output.size());
}

TEST(ReportConfiguration, ShowsTheWebEditionsLinesAndWhatIsWrongWithThem) {
  Check c;
  c.files.add_file("KOVRAN.CFG", kSample + "www/news.html\r\nnews.atom\r\n\r\nbbs.example.org\r\n");
  c.files.add_file("XTRAINFO.TXT", "Call us.\r\n");

  EXPECT_EQ(c.run(), kExitFailure);

  const std::string& out = c.console.output;
  const std::size_t from = out.find("  line 16  ");
  ASSERT_NE(from, std::string::npos) << out;
  EXPECT_EQ(
      out.substr(from),
      "  line 16  web page                \"www/news.html\"\n"
      "  line 17  feed                    \"news.atom\"\n"
      "  line 18  board name              \"\"\n"
      "  line 19  web address             \"bbs.example.org\"\n" +
          kDefaultSettings +
          "\nKept for kovran --undo: \"NEWS.ASC.kovran-old\" and \"NEWS.ANS.kovran-old\"\n"
          "\n"
          "Warning: KOVRAN.CFG line 16 (web page): the folder \"www\" does not exist; the path is "
          "used as it is.\n"
          "Warning: KOVRAN.CFG line 18 (board name): the feed of line 17 needs the board's name "
          "for its title; \"News\" is used.\n"
          "Warning: KOVRAN.CFG line 19 (web address): \"bbs.example.org\" is not an absolute "
          "http or https address; the feed has no links.\n"
          "\n3 things found.\n");
}

TEST(ReportConfiguration, ListsEverythingARunWouldWarnAboutOrStopAt) {
  const struct {
    const char* name;
    std::string config;
    bool extra_info_there;
    std::string found;  // the lines after the fields and the settings
  } cases[] = {
      {"warnings and a missing XTRAINFO.TXT",
       "\xEF\xBB\xBFNEWS.ASC\r\nNEWS.ANS \r\nYes\r\nTRUE\r\nN\r\ntwo "
       "weeks\r\n16\r\n4\r\n15\r\n4\r\n",
       false,
       "Note: KOVRAN.CFG begins with a UTF-8 byte order mark, which is no part of line 1.\n"
       "\n"
       "Warning: KOVRAN.CFG line 2 (ANSI bulletin): \"NEWS.ANS \" begins or ends with blanks; they "
       "are kept as part of the path.\n"
       "Warning: KOVRAN.CFG line 4 (clear screen): \"TRUE\" does not begin with Y, y, N or n; off "
       "is used.\n"
       "Warning: KOVRAN.CFG line 7 (bar foreground): colour 16 is not one of 0-15; white is used.\n"
       "Warning: KOVRAN.CFG line 11 (posting date foreground): the file ends before this line; "
       "this field and the ones after it are empty.\n"
       "KOVRAN.CFG line 6 (keeping days) must begin with a number: \"two weeks\"; the run stops "
       "before it writes anything.\n"
       "XTRAINFO.TXT is selected in CFG file, but not found in directory!\n"
       "\n6 things found.\n"},
      {"no bulletin named",
       "\r\n\r\nN\r\nN\r\nN\r\n14\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n2\r\n", false,
       "File Error: KOVRAN.CFG names no ASCII bulletin (line 1)!\n"
       "File Error: KOVRAN.CFG names no ANSI bulletin (line 2)!\n"
       "\n2 things found.\n"},
      {"a bulletin over the run's own file",
       "KOVRAN.CFG\r\nNEWS.ANS\r\nN\r\nN\r\nN\r\n14\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n"
       "2\r\n",
       false,
       "File Error: bulletin path KOVRAN.CFG names another file of this run!\n"
       "\n1 thing found.\n"},
  };
  for (const auto& t : cases) {
    // Names the case in a failure message, as the cases share the same expectations.
    SCOPED_TRACE(t.name);
    Check c;
    c.files.add_file("KOVRAN.CFG", t.config);
    if (t.extra_info_there) c.files.add_file("XTRAINFO.TXT", "");

    EXPECT_EQ(c.run(), kExitFailure);

    const std::string& out = c.console.output;
    // Where no bulletin is named, nothing is kept either.
    std::size_t fields_end = out.find("Kept for kovran --undo: ");
    // The header is the last of the settings, so its line ends the fields when no line about kept
    // versions follows.
    if (fields_end == std::string::npos) fields_end = out.find("           header  ");
    ASSERT_NE(fields_end, std::string::npos) << out;
    // One past the line break, so the text compared begins with the blank line that sets off the
    // notes or the findings.
    const std::size_t after = out.find('\n', fields_end) + 1;
    EXPECT_EQ(out.substr(after), "\n" + t.found);
  }
}

// Each setting with the line it was taken from; one not given, or given a
// value it cannot take, as the default. The header as the bulletins have
// it, in code page 437.
TEST(ReportConfiguration, ShowsEachSettingWithItsLineOrAsTheDefault) {
  Check c;
  c.files.add_file("KOVRAN.CFG", kSample +
                                     "\r\n\r\n\r\n\r\n"
                                     "; the host's own codes\r\n"
                                     "MORE PROMPT=^[[7m^^More^A\r\n"
                                     "header = Caf\xC3\xA9 \xE2\x95\x90 News\r\n"
                                     "colour codes = pipes\r\n");
  c.files.add_file("XTRAINFO.TXT", "Call us.\r\n");

  EXPECT_EQ(c.run(), kExitFailure);

  const std::string& out = c.console.output;
  const std::size_t from = out.find("  line 19  ");
  ASSERT_NE(from, std::string::npos) << out;
  EXPECT_EQ(out.substr(from),
            "  line 19  web address             \"\" (the feed has no links)\n"
            "           colour codes            ansi (the default)\n"
            "  line 21  more prompt             \"^[[7m^^More^A\", bytes 1B 5B 37 6D 5E 4D 6F 72 "
            "65 01\n"
            "  line 22  header                  \"Caf\x82 \xCD News\"\n"
            "\nKept for kovran --undo: \"NEWS.ASC.kovran-old\" and \"NEWS.ANS.kovran-old\"\n"
            "\n"
            "Warning: KOVRAN.CFG line 23: 'colour codes' cannot be \"pipes\": it is ansi or pipe; "
            "the default, ansi, is used.\n"
            "\n1 thing found.\n");
}

// The web page and the feed are guarded as a run guards them: a path that
// names a file of the run is what a run stops at.
TEST(ReportConfiguration, RefusesAWebFileThatARunRefuses) {
  Check c;
  c.files.add_file("KOVRAN.CFG", kSample + "KOVRAN.CFG\r\n");
  c.files.add_file("XTRAINFO.TXT", "Call us.\r\n");

  EXPECT_EQ(c.run(), kExitFailure);

  // The first line break ends the line about kept versions and the second is the blank line before
  // the first finding.
  const std::string found =
      "\n\nFile Error: web page path KOVRAN.CFG names another file of this run!\n\n1 thing "
      "found.\n";
  EXPECT_TRUE(c.console.output.ends_with(found)) << c.console.output;
}

TEST(ReportConfiguration, ShowsPathsAsTheyAreAndTheDefaultBarStyle) {
  Check c;
  c.files.add_file(
      "KOVRAN.CFG",
      " NEWS.ASC\r\nNEWS.ANS\r\nn\r\n\r\nyes\r\n-5\r\n-1\r\n9\r\n\r\n\r\n\r\n\r\n\r\n\r\n9");
  c.run();
  const std::string& out = c.console.output;
  // Each line is looked for by itself, since the warnings that this input also brings are no part
  // of this test.
  for (const std::string line : {
           "  line  1  ASCII bulletin          \" NEWS.ASC\"\n",
           "  line  3  extra information       off\n",
           "  line  4  clear screen            off\n",
           "  line  5  more prompt             on\n",
           "  line  6  keeping days            -5\n",
           "  line  7  bar foreground          -1 white\n",
           "  line  8  bar background          9 black\n",
           "  line 15  bar style               9 \xCD\xCD\xB5Headline\xC6\xCD\xCD\xCD\xB5POSTED"
           "\xC6\xCD\xCD\n",
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
  }
}

// A run stops on it rather than keep articles 0 days: no number is shown.
TEST(ReportConfiguration, ShowsNoKeepingDaysForALineSixWithoutANumber) {
  Check c;
  c.files.add_file(
      "KOVRAN.CFG",
      "NEWS.ASC\r\nNEWS.ANS\r\nN\r\nN\r\nN\r\nl4\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n"
      "0\r\n2\r\n");

  EXPECT_EQ(c.run(), kExitFailure);

  const std::string& out = c.console.output;
  EXPECT_NE(out.find("  line  6  keeping days            none: a run stops\n"), std::string::npos)
      << out;
  // Beginning at the blank line and ending at the count, this shows that the refusal is the one
  // finding and that no warning precedes it.
  EXPECT_NE(out.find("\n\nKOVRAN.CFG line 6 (keeping days) must begin with a number: \"l4\"; the "
                     "run stops before it writes anything.\n\n1 thing found.\n"),
            std::string::npos)
      << out;
}

// Without the file there are no fields to print: the report ends after the failure and its reason,
// with no heading and no count.
TEST(ReportConfiguration, AMissingFileIsAFailureWithItsReason) {
  Check c;
  EXPECT_EQ(c.run(), kExitFailure);
  EXPECT_EQ(c.console.output,
            "File Error: Error occured trying to open KOVRAN.CFG!\n"
            "   (No such file or directory)\n");
}

}  // namespace
}  // namespace kovran
