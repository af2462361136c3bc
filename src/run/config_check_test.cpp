#include "run/config_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kovran {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The settings of the sample configuration, line 1 first.
const std::vector<std::string> kSample = {"NEWS.ASC", "NEWS.ANS", "Yes", "Yes", "Yes",
                                          "14",       "14",       "4",   "15",  "4",
                                          "11",       "4",        "7",   "0",   "2"};

std::string join(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The sample with some lines (numbered from 1) replaced, as DOS text.
std::string sample_with(const std::map<int, std::string>& changes) {
  std::vector<std::string> lines = kSample;
  for (const auto& [line_number, text] : changes) lines.at(line_number - 1) = text;
  return join(lines);
}

// count must not exceed the fifteen lines of kSample, or the end iterator would point past the
// vector.
std::string first_lines(std::size_t count) {
  return join(std::vector<std::string>(kSample.begin(), kSample.begin() + count));
}

// Stands in for the disk in check(). The empty name is the working directory, which the bare names
// in kSample are created in; without it nearly every case would get two more warnings.
const std::set<std::string> kExistingFolders = {"", "/", "bulletins", "/srv/bbs"};

// Takes raw bytes rather than lines, so that marks, Ctrl-Z and line ends in a case have their
// effect on the warnings.
std::vector<std::string> check(const std::string& bytes) {
  return check_config_lines(split_config_lines(bytes), [](const std::string& folder) {
    return kExistingFolders.count(folder) == 1;
  });
}

std::string warn(int line_number, const std::string& field, const std::string& text) {
  return "Warning: KOVRAN.CFG line " + std::to_string(line_number) + " (" + field + "): " + text +
         "\n";
}

TEST(SplitConfigLines, ReadsLikeTheLoaderReadsDosText) {
  using Form = ConfigLines::Form;
  // The row of UTF-16 pairs holds 11 bytes: the mark, D83D DE00 as one character, DC00 as a lone
  // half that turns into EF BF BD, the letter a, and one odd byte that is dropped. Its lone half
  // is a low one, which never starts a pair.
  const struct {
    const char* name;
    // A std::string with an explicit length where a row holds NUL bytes, since conversion from a
    // plain literal would stop at the first one. Some literals are cut in two because an escape
    // takes in the digits after it: "\xDC" followed directly by a would be read as one longer hex
    // number, and "\0" followed by 7 as the octal escape for another byte.
    std::string bytes;
    std::vector<std::string> lines;
    // The form is compared in every row, so a mark that is removed but not noted would be caught,
    // as would a mark noted in the middle of a file.
    Form form;
  } cases[] = {
      {"CR LF ends", "a\r\nb\r\n", {"a", "b"}, Form::plain},
      {"LF ends and a last line without one", "a\nb", {"a", "b"}, Form::plain},
      {"CR bytes dropped everywhere", "a\rb\r\r\n\rc\r", {"ab", "c"}, Form::plain},
      {"empty lines are fields", "\r\n\r\nc\r\n", {"", "", "c"}, Form::plain},
      {"Ctrl-Z ends the file", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}, Form::plain},
      {"byte order mark removed and noted",
       "\xEF\xBB\xBFNEWS.ASC\r\n",
       {"NEWS.ASC"},
       Form::utf8_marked},
      {"byte order mark only at the very start",
       "a\r\n\xEF\xBB\xBF\r\n",
       {"a", "\xEF\xBB\xBF"},
       Form::plain},
      {"byte order mark alone", "\xEF\xBB\xBF", {}, Form::utf8_marked},
      {"NUL and ESC kept",
       std::string("a\0b\x1b\r\n", 6),
       {std::string("a\0b\x1b", 4)},
       Form::plain},
      {"a long line stays one line",
       std::string(300, 'x') + "\r\n7",
       {std::string(300, 'x'), "7"},
       Form::plain},
      {"lines past fifteen kept", join(kSample) + "extra\r\n\r\n",
       [] {
         // Expects the sample, then "extra", then an empty line: seventeen in all. The empty one
         // counts because it has its own line end.
         std::vector<std::string> lines = kSample;
         lines.push_back("extra");
         lines.push_back("");
         return lines;
       }(),
       Form::plain},
      {"empty file", "", {}, Form::plain},
      {"UTF-16, little end first",
       std::string("\xFF\xFEN\0E\0W\0S\0\r\0\n\0\xE9\0\r\0\n\0"
                   "7\0",
                   22),
       {"NEWS", "\xC3\xA9", "7"},
       Form::utf16},
      {"UTF-16, big end first",
       std::string("\xFE\xFF\0N\0\r\0\n\0"
                   "7",
                   10),
       {"N", "7"},
       Form::utf16},
      {"UTF-16 pairs, lone halves and an odd last byte",
       std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\xDC"
                   "a\0b",
                   11),
       {"\xF0\x9F\x98\x80\xEF\xBF\xBD"
        "a"},
       Form::utf16},
  };
  // The row name is printed on failure, since all rows share the same two expectations and a line
  // number alone would not tell them apart.
  for (const auto& c : cases) {
    const ConfigLines config = split_config_lines(c.bytes);
    EXPECT_EQ(config.lines, c.lines) << c.name;
    EXPECT_EQ(config.form, c.form) << c.name;
  }
}

TEST(CheckConfigLines, TheSampleConfigurationIsClean) {
  // Found relative to this source file's own path as the compiler saw it, so the examples folder
  // must still be in the same place beside it when the test runs.
  const std::filesystem::path sample =
      std::filesystem::path(__FILE__).parent_path() / "../../examples/KOVRAN.CFG";
  // Binary mode keeps CR, LF and Ctrl-Z as they are in the file; text mode may translate them on
  // some platforms before the splitter sees them.
  std::ifstream in(sample, std::ios::binary);
  // ASSERT ends the test here: going on with an unreadable file would report an empty
  // configuration instead of the real cause.
  ASSERT_TRUE(in) << "cannot read " << sample;
  // The extra parentheses around the first argument keep this from being parsed as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The sample file holds the fifteen lines of kSample and four more for the web edition, so it
  // fills all nineteen fixed lines and has no settings after them.
  std::vector<std::string> lines = kSample;
  for (const char* web :
       {"news.html", "news.atom", "Kovran sample board", "https://bbs.example.org/"}) {
    lines.push_back(web);
  }
  // Ties the file to kSample: when one of the two is changed alone, this comparison fails, and the
  // cases built on kSample keep describing the shipped example.
  EXPECT_EQ(split_config_lines(bytes).lines, lines);
  // The paths in the sample are bare names, so check() asks for the working directory, which its
  // set of folders contains.
  EXPECT_THAT(check(bytes), IsEmpty());
}

// Each row gives the complete list of warnings, so it also proves that nothing else is reported.
// Rows with an empty list mark the limits: "+7", "  15" and "0 " are sound numbers, and an empty
// flag is simply off.
TEST(CheckConfigLines, WarnsAboutEachProbableMistake) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> warnings;
  } cases[] = {
      {"settings a sysop may write",
       sample_with({{1, "bulletins/NEWS.ASC"},
                    {2, "/srv/bbs/NEWS.ANS"},
                    {3, "no"},
                    {4, "y"},
                    {5, ""},
                    {6, "+7"},
                    {7, "  15"},
                    {8, "0 "},
                    {9, "+15"},
                    {15, "7"}}),
       {}},
      {"last line without its line end", sample_with({}).substr(0, sample_with({}).size() - 2), {}},
      {"trailing empty and blank lines", join(kSample) + "\r\n  \r\n\r\n", {}},
      // Noted by --check, no warning.
      {"byte order mark", "\xEF\xBB\xBF" + join(kSample), {}},
      {"foreground colour 0",
       sample_with({{7, "0"}, {13, " 0"}, {10, "0"}}),
       {warn(7, "bar foreground",
             "colour 0 is shown as white, as 15 is: black text cannot be chosen."),
        warn(13, "article foreground",
             "colour 0 is shown as white, as 15 is: black text cannot be chosen.")}},
      {"flags",
       sample_with({{3, " Yes"}, {4, "1"}, {5, "TRUE"}}),
       {warn(3, "extra information", "\" Yes\" does not begin with Y, y, N or n; off is used."),
        warn(4, "clear screen", "\"1\" does not begin with Y, y, N or n; off is used."),
        warn(5, "more prompt", "\"TRUE\" does not begin with Y, y, N or n; off is used.")}},
      {"numbers that read otherwise than meant",
       sample_with({{7, "14 bright cyan"},
                    {8, "blue 4"},
                    {9, "- 15"},
                    {10, ""},
                    {11, " \t "},
                    {12, "4.5"}}),
       {warn(7, "bar foreground", "\"14 bright cyan\" has text after the number; 14 is used."),
        warn(8, "bar background", "\"blue 4\" does not begin with a number; 0 is used."),
        warn(9, "headline foreground", "\"- 15\" does not begin with a number; 0 is used."),
        warn(10, "headline background", "the line is empty; 0 is used."),
        warn(11, "posting date foreground", "\" \\t \" holds only blanks; 0 is used."),
        warn(12, "posting date background", "\"4.5\" has text after the number; 4 is used.")}},
      {"numbers beyond 16 bits stop at the nearer end",
       sample_with({{6, "99999"}, {13, "-40000 x"}, {15, "0000000000000000000002"}}),
       {warn(6, "keeping days", "\"99999\" is beyond -32768..32767; 32767 is used."),
        warn(13, "article foreground",
             "\"-40000 x\" has text after the number and is beyond -32768..32767; -32768 is used."),
        warn(13, "article foreground", "colour -32768 is not one of 0-15; white is used.")}},
      {"colours and bar style out of range",
       sample_with({{7, "16"}, {8, "8"}, {9, "-1"}, {10, "-1"}, {11, "15"}, {12, "7"}, {15, "8"}}),
       {warn(7, "bar foreground", "colour 16 is not one of 0-15; white is used."),
        warn(8, "bar background", "colour 8 is not one of 0-7; black is used."),
        warn(9, "headline foreground", "colour -1 is not one of 0-15; white is used."),
        warn(10, "headline background", "colour -1 is not one of 0-7; black is used."),
        warn(15, "bar style", "style 8 is not one of 0-7; the double-line default is used.")}},
      {"bar style below 0",
       sample_with({{15, "-1"}}),
       {warn(15, "bar style", "style -1 is not one of 0-7; the double-line default is used.")}},
      {"keeping days below 0",
       sample_with({{6, "-3"}}),
       {warn(6, "keeping days", "-3 is below 0; every article of earlier runs is deleted.")}},
      {"paths with blanks, control characters and comments",
       sample_with({{1, " NEWS.ASC "}, {2, "NEWS.ANS\t; ANSI one"}}),
       {warn(1, "ASCII bulletin",
             "\" NEWS.ASC \" begins or ends with blanks; they are kept as part of the path."),
        warn(2, "ANSI bulletin",
             "\"NEWS.ANS\\t; ANSI one\" holds a tab or another control character; it is kept as "
             "part of the path."),
        warn(2, "ANSI bulletin",
             "\"NEWS.ANS\\t; ANSI one\" looks like a path with a comment; there are no comments, "
             "so the whole line is the path.")}},
      {"comment markers in a name or with nothing after them",
       sample_with({{1, "NEWS;1"}, {2, "NEWS #"}}),
       {}},
      {"a whole line of comment",
       sample_with({{1, "# ASCII bulletin"}}),
       {warn(1, "ASCII bulletin",
             "\"# ASCII bulletin\" looks like a path with a comment; there are no comments, so "
             "the whole line is the path.")}},
      {"missing folders",
       sample_with({{1, "news/NEWS.ASC"}, {2, "/srv/bbs/x/NEWS.ANS"}}),
       {warn(1, "ASCII bulletin", "the folder \"news\" does not exist; the path is used as it is."),
        warn(2, "ANSI bulletin",
             "the folder \"/srv/bbs/x\" does not exist; the path is used as it is.")}},
      {"empty paths are left to the loader", sample_with({{1, ""}, {2, ""}}), {}},
      {"control bytes and long lines shown readably",
       sample_with({{3, "\x01Yes"}, {15, std::string(70, 'x')}}),
       {warn(3, "extra information", "\"\\x01Yes\" does not begin with Y, y, N or n; off is used."),
        warn(15, "bar style", "\"" + std::string(60, 'x') + "...\" has no number; 0 is used.")}},
      {"short file",
       first_lines(12),
       {warn(13, "article foreground",
             "the file ends before this line; this field and the ones after it are empty.")}},
      {"only the last line missing",
       first_lines(14),
       {warn(15, "bar style", "the file ends before this line; this field is empty.")}},
      {"Ctrl-Z in the middle",
       first_lines(10) + "\x1a" + join(kSample),
       {warn(11, "posting date foreground",
             "the file ends before this line; this field and the ones after it are empty.")}},
      {"empty file",
       "",
       {warn(1, "ASCII bulletin",
             "the file ends before this line; this field and the ones after it are empty.")}},
      {"a blank line inserted shifts every later field",
       sample_with({{3, "\r\nYes"}}),
       // Line 6 gets "Yes": keeping_days_refusal() says so, in place of a warning.
       {warn(8, "bar background", "colour 14 is not one of 0-7; black is used."),
        warn(10, "headline background", "colour 15 is not one of 0-7; black is used."),
        warn(12, "posting date background", "colour 11 is not one of 0-7; black is used.")}},
      {"lines after the nineteenth are settings, which read_settings_lines() checks",
       join(kSample) + "\r\n\r\n\r\n\r\n\r\n OLD.ASC\r\nmore\r\n",
       {}},
      {"a setting before line 20 is the field of its line",
       join(kSample) + "Colour Codes = pipe\r\n",
       {warn(16, "web page",
             "\"Colour Codes = pipe\" looks like a setting, but settings begin at line 20; it is "
             "taken as the web page.")}},
      {"a path with = in it is no setting", sample_with({{1, "news=today.asc"}}), {}},
      {"the web edition, all lines sound",
       join(kSample) + "news.html\r\nnews.atom\r\nNight Owl BBS\r\nhttps://bbs.example.org/\r\n",
       {}},
      {"the web edition's lines may be left out, or some of them",
       join(kSample) + "news.html\r\n",
       {}},
      {"a web page in a missing folder, a feed with blanks and no board name",
       join(kSample) + "www/news.html\r\n news.atom\r\n  \r\n",
       {warn(16, "web page", "the folder \"www\" does not exist; the path is used as it is."),
        warn(17, "feed",
             "\" news.atom\" begins or ends with blanks; they are kept as part of the path."),
        warn(18, "board name",
             "the feed of line 17 needs the board's name for its title; \"News\" is used.")}},
      {"a web address that is not absolute http or https",
       join(kSample) + "\r\n\r\n\r\nftp://bbs.example.org/\r\n",
       {warn(19, "web address",
             "\"ftp://bbs.example.org/\" is not an absolute http or https address; the feed has "
             "no links.")}},
      {"a board name with a control character",
       join(kSample) + "\r\n\r\nNight\tOwl\r\n",
       {warn(18, "board name",
             "\"Night\\tOwl\" holds a tab or another control character; it shows as ?.")}},
  };
  // Vectors are compared whole, so the order counts as well: by line, and within a line in the
  // order in which the checks run.
  for (const auto& c : cases) {
    EXPECT_EQ(check(c.bytes), c.warnings) << c.name;
  }
}

// A line 6 without a number would be 0 keeping days, which drops every
// article of earlier runs: a run stops on it instead. A number with text
// after it is the number, with the warning every number line gives.
TEST(KeepingDaysRefusal, StopsOnALineSixThatDoesNotBeginWithANumber) {
  // shown is the text as a message displays it, with its quotes and escapes: "\" \\t \"" stands
  // for a blank, a tab and a blank.
  const auto refusal = [](const std::string& shown) {
    return "KOVRAN.CFG line 6 (keeping days) must begin with a number: " + shown +
           "; the run stops before it writes anything.\n";
  };
  const struct {
    const char* name;
    std::string bytes;
    std::optional<std::string> refusal;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a letter l for the one", sample_with({{6, "l4"}}), refusal("\"l4\""), {}},
      {"a letter before the digit", sample_with({{6, "x7"}}), refusal("\"x7\""), {}},
      {"an empty line", sample_with({{6, ""}}), refusal("\"\""), {}},
      {"only blanks", sample_with({{6, " \t "}}), refusal("\" \\t \""), {}},
      {"a sign alone", sample_with({{6, "-"}}), refusal("\"-\""), {}},
      {"a sign and a blank before the digits", sample_with({{6, "- 5"}}), refusal("\"- 5\""), {}},
      {"a word", sample_with({{6, "two weeks"}}), refusal("\"two weeks\""), {}},
      {"a control byte", sample_with({{6, "\x1b[2J"}}), refusal("\"\\x1B[2J\""), {}},
      {"a blank line inserted above",
       sample_with({{3, "\r\nYes"}}),
       refusal("\"Yes\""),
       {warn(8, "bar background", "colour 14 is not one of 0-7; black is used."),
        warn(10, "headline background", "colour 15 is not one of 0-7; black is used."),
        warn(12, "posting date background", "colour 11 is not one of 0-7; black is used.")}},
      {"blanks before the number", sample_with({{6, " 14"}}), std::nullopt, {}},
      {"a plus sign", sample_with({{6, "+3"}}), std::nullopt, {}},
      {"text after the number",
       sample_with({{6, "14 days"}}),
       std::nullopt,
       {warn(6, "keeping days", "\"14 days\" has text after the number; 14 is used.")}},
      {"below 0",
       sample_with({{6, "-3"}}),
       std::nullopt,
       {warn(6, "keeping days", "-3 is below 0; every article of earlier runs is deleted.")}},
      // Lines 7-15 only warn: a colour or a bar style loses no news.
      {"a colour and a bar style without numbers",
       sample_with({{7, "l4"}, {15, ""}}),
       std::nullopt,
       {warn(7, "bar foreground", "\"l4\" does not begin with a number; 0 is used."),
        warn(15, "bar style", "the line is empty; 0 is used.")}},
      // A file that ends before line 6 is told as every short file is.
      {"no line 6",
       first_lines(5),
       std::nullopt,
       {warn(6, "keeping days",
             "the file ends before this line; this field and the ones after it are empty.")}},
  };
  for (const auto& c : cases) {
    // Adds the row name to a failure of either expectation below.
    SCOPED_TRACE(c.name);
    const ConfigLines lines = split_config_lines(c.bytes);
    EXPECT_EQ(keeping_days_refusal(lines), c.refusal);
    EXPECT_EQ(check(c.bytes), c.warnings);
  }
}

// Records what the callback is asked, which shows the folder worked out from a path without
// creating any. Blanks stay part of the folder, as in " odd", and "dir/" gives "dir" although no
// file name follows.
TEST(CheckConfigLines, AsksForTheFolderEachPathIsCreatedIn) {
  const struct {
    std::string path;
    std::string folder;
  } cases[] = {
      {"NEWS.ASC", ""},           {"/NEWS.ASC", "/"},      {"a/b/NEWS.ASC", "a/b"},
      {"/srv/bbs/x", "/srv/bbs"}, {" odd/ name ", " odd"}, {"dir/", "dir"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    const std::vector<std::string> warnings = check_config_lines(
        split_config_lines(sample_with({{1, c.path}, {2, ""}})), [&](const std::string& folder) {
          // Answering true for each folder keeps the warning about a folder that does not exist
          // out of the way.
          asked.push_back(folder);
          return true;
        });
    // ElementsAre with one value also proves that the callback was asked exactly once. The
    // warnings themselves are not compared: " odd/ name " rightly draws one for its outer blanks.
    EXPECT_THAT(asked, ElementsAre(c.folder)) << c.path;
  }
}

TEST(CheckConfigLines, NamesTheWorkingDirectoryWhenItIsGone) {
  const std::vector<std::string> warnings =
      check_config_lines(split_config_lines(sample_with({{2, "/srv/bbs/NEWS.ANS"}})),
                         [](const std::string& folder) { return folder == "/srv/bbs"; });
  EXPECT_THAT(warnings, ElementsAre(warn(1, "ASCII bulletin",
                                         "the working directory does not exist; the path is used "
                                         "as it is.")));
}

}  // namespace
}  // namespace kovran
