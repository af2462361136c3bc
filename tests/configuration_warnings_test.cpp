// KOVRAN.CFG files a sysop really writes, and the warnings each gives: in
// every run, after the date line and before anything is posted, and in
// kovran --check, whose exit status tells whether there were any.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/version.h"
#include "program_test_support.h"

namespace kovran::testing {
namespace {

// The sample's fifteen lines, line 1 first.
const std::vector<std::string> kSample = {"NEWS.ASC", "NEWS.ANS", "Yes", "Yes", "Yes",
                                          "14",       "14",       "4",   "15",  "4",
                                          "11",       "4",        "7",   "0",   "2"};

// The sample with some lines (numbered from 1) replaced.
std::string sample_with(const std::map<int, std::string>& changes) {
  // Works on a copy, so kSample stays as it is for the other cases. With {{13, "0"}}, element 12
  // becomes "0" and the other fourteen lines keep their sample text.
  std::vector<std::string> lines = kSample;
  // Line numbers start at 1 and the vector at 0, hence the minus one. at() throws for a number
  // outside 1 to 15, so a mistyped case cannot quietly leave the sample unchanged.
  for (const auto& [line, text] : changes) lines.at(line - 1) = text;
  return dos_lines(lines);
}

std::string without_line(int line) {
  std::vector<std::string> lines = kSample;
  lines.erase(lines.begin() + (line - 1));
  return dos_lines(lines);
}

// One row of the table: the bytes of KOVRAN.CFG and the warnings they must give. The warnings are
// joined without a separator, so their order here is the order in which the program must print
// them. The name becomes part of the test's name: it must be unique and hold only letters, digits
// and underscores.
struct WarningCase {
  const char* name;
  std::string config;
  std::vector<std::string> warnings;
};

// The table is a local static, built at the first call and then shared by reference. A row must
// list at least one warning, because the test that takes these rows expects --check to fail.
const std::vector<WarningCase>& warning_cases() {
  static const std::vector<WarningCase> cases = {
      {"CommentsAfterTheValues",
       sample_with({{1, "NEWS.ASC   ; ASCII bulletin"}, {2, "NEWS.ANS # ANSI one"}}),
       {config_warning(
            1, "ASCII bulletin",
            "\"NEWS.ASC   ; ASCII bulletin\" looks like a path with a comment; there are no "
            "comments, so the whole line is the path."),
        config_warning(
            2, "ANSI bulletin",
            "\"NEWS.ANS # ANSI one\" looks like a path with a comment; there are no comments, so "
            "the whole line is the path.")}},
      {"TrailingBlank",
       sample_with({{1, "NEWS.ASC "}}),
       {config_warning(
           1, "ASCII bulletin",
           "\"NEWS.ASC \" begins or ends with blanks; they are kept as part of the path.")}},
      {"ForegroundZero",
       sample_with({{13, "0"}}),
       {config_warning(13, "article foreground",
                       "colour 0 is shown as white, as 15 is: black text cannot be chosen.")}},
      {"MissingLineThree",
       without_line(3),
       // Every later line moves up one: line 5 gets the keeping days.
       {config_warning(5, "more prompt", "\"14\" does not begin with Y, y, N or n; off is used."),
        config_warning(8, "bar background", "colour 15 is not one of 0-7; black is used."),
        config_warning(10, "headline background", "colour 11 is not one of 0-7; black is used."),
        config_warning(13, "article foreground",
                       "colour 0 is shown as white, as 15 is: black text cannot be chosen."),
        config_warning(15, "bar style", "the file ends before this line; this field is empty.")}},
      {"WordsForNumbers",
       sample_with({{7, "14 (bright cyan)"}, {8, "blue"}}),
       {config_warning(7, "bar foreground",
                       "\"14 (bright cyan)\" has text after the number; 14 is used."),
        config_warning(8, "bar background", "\"blue\" has no number; 0 is used.")}},
      {"FlagsThatAreNotYesOrNo",
       sample_with({{3, " Yes"}, {4, "1"}, {5, "TRUE"}}),
       {config_warning(3, "extra information",
                       "\" Yes\" does not begin with Y, y, N or n; off is used."),
        config_warning(4, "clear screen", "\"1\" does not begin with Y, y, N or n; off is used."),
        config_warning(5, "more prompt",
                       "\"TRUE\" does not begin with Y, y, N or n; off is used.")}},
      {"NumbersOutOfRange",
       sample_with({{6, "-1"}, {7, "16"}, {8, "8"}, {13, "70000"}, {15, "9"}}),
       {config_warning(6, "keeping days",
                       "-1 is below 0; every article of earlier runs is deleted."),
        config_warning(7, "bar foreground", "colour 16 is not one of 0-15; white is used."),
        config_warning(8, "bar background", "colour 8 is not one of 0-7; black is used."),
        config_warning(13, "article foreground",
                       "\"70000\" is beyond -32768..32767; 32767 is used."),
        config_warning(13, "article foreground", "colour 32767 is not one of 0-15; white is used."),
        config_warning(15, "bar style",
                       "style 9 is not one of 0-7; the double-line default is used.")}},
      {"TabInAPathAndAMissingFolder",
       sample_with({{1, "NEWS\t.ASC"}, {2, "bbs/text/NEWS.ANS"}}),
       {config_warning(
            1, "ASCII bulletin",
            "\"NEWS\\t.ASC\" holds a tab or another control character; it is kept as part of the "
            "path."),
        config_warning(2, "ANSI bulletin",
                       "the folder \"bbs/text\" does not exist; the path is used as it is.")}},
      {"FewerThanFifteenLines",
       dos_lines({kSample.begin(), kSample.begin() + 13}),
       {config_warning(
           14, "article background",
           "the file ends before this line; this field and the ones after it are empty.")}},
      {"MoreThanNineteenLines",
       dos_lines(kSample) + "\r\n\r\n\r\n\r\nOLD.ASC\r\n",
       {setting_warning(20, "\"OLD.ASC\" is not a setting (name = value); it is ignored.")}},
      {"WebEditionLines",
       dos_lines(kSample) + "www/news.html\r\nnews atom \r\n\r\nbbs.example.org\r\n",
       {config_warning(16, "web page",
                       "the folder \"www\" does not exist; the path is used as it is."),
        config_warning(17, "feed",
                       "\"news atom \" begins or ends with blanks; they are kept as part of the "
                       "path."),
        config_warning(18, "board name",
                       "the feed of line 17 needs the board's name for its title; \"News\" is "
                       "used."),
        config_warning(19, "web address",
                       "\"bbs.example.org\" is not an absolute http or https address; the feed "
                       "has no links.")}},
  };
  return cases;
}

// Holds no state: it only ties the tests to WarningCase, and each test makes its own ScratchDir.
// The plain TESTs below share the name but not this class; the rows run under the suite name
// Configuration/ConfigurationWarnings, so the two kinds do not mix.
class ConfigurationWarnings : public ::testing::TestWithParam<WarningCase> {};

// Runs the program twice in one directory, first with --check and then to post, and looks for the
// same block of warnings in both outputs. Only the head of the posting run's output is compared;
// its exit status and what follows the first progress line are not judged here.
TEST_P(ConfigurationWarnings, EveryRunPrintsThemBeforePostingAndCheckFailsOnThem) {
  const WarningCase& c = GetParam();
  ScratchDir dir;
  dir.write("KOVRAN.CFG", c.config);
  dir.write("XTRAINFO.TXT", "Welcome.\r\n");
  dir.write("ARTICLE.TXT", "Board news\r\nThe board moves.\r\n");
  // Joined into one string, so the searches below also prove the order of the warnings and that
  // nothing is printed between them.
  std::string warnings;
  for (const std::string& warning : c.warnings) warnings += warning;

  const ProgramResult checked = run_kovran(dir.path(), {"--check"});
  EXPECT_EQ(checked.exit_status, 1);
  // The leading line end makes the block start at the beginning of a line, so a match in the
  // middle of other text does not count.
  EXPECT_NE(checked.output.find("\n" + warnings), std::string::npos) << checked.output;

  const ProgramResult run = run_kovran(dir.path(), {"ARTICLE.TXT"});
  const std::string opening = kBanner + date_line(kWhen);
  // An ASSERT, not an EXPECT: substr below throws when its start lies beyond the end of the
  // output, and stopping here prevents that.
  ASSERT_EQ(run.output.substr(0, opening.size()), opening) << run.output;
  // The slice is cut to the length of the expected text, so the rest of the run's output plays no
  // part. The posting line belongs to the comparison: with it, an extra warning after the expected
  // ones fails too.
  EXPECT_TRUE(same_bytes(
      warnings + progress_line(kPosting),
      run.output.substr(opening.size(), warnings.size() + progress_line(kPosting).size())));
}

// Without the lambda the tests would be numbered; with it a failure names its row, as in the
// suffix TrailingBlank.
INSTANTIATE_TEST_SUITE_P(Configuration, ConfigurationWarnings, ::testing::ValuesIn(warning_cases()),
                         [](const ::testing::TestParamInfo<WarningCase>& info) {
                           return std::string(info.param.name);
                         });

// The counterpart of the table: the example files themselves, copied byte for byte, must pass
// --check and post without a warning. A change to the examples that causes a finding fails here.
TEST(ConfigurationWarnings, TheSampleGivesNone) {
  ScratchDir dir;
  for (const char* name : {"KOVRAN.CFG", "XTRAINFO.TXT", "ARTICLE.TXT"}) {
    const std::optional<std::string> bytes = read_file(std::string(KOVRAN_EXAMPLES) + "/" + name);
    // Must stop the test, since the next line takes the value out of the optional.
    ASSERT_TRUE(bytes.has_value()) << name;
    dir.write(name, *bytes);
  }

  const ProgramResult checked = run_kovran(dir.path(), {"--check"});
  EXPECT_EQ(checked.exit_status, 0) << checked.output;
  EXPECT_EQ(checked.output.find("Warning"), std::string::npos) << checked.output;

  const ProgramResult run = run_kovran(dir.path(), {"ARTICLE.TXT"});
  EXPECT_EQ(run.exit_status, 0);
  // Compares the whole output, so an added line fails even when it does not hold the word Warning.
  EXPECT_TRUE(same_bytes(posting_transcript(), run.output));
}

// A typo in the keeping days must not drop every article: a line 6 that
// does not begin with a number stops a posting run and a maintenance run
// before they write anything, while one that does is read as it always
// was, with the warning it always gave.
TEST(ConfigurationWarnings, ALineSixWithoutANumberStopsTheRunBeforeItWritesAnything) {
  // Already in both bulletins before the run. The rows that go on expect it to survive, so its age
  // at kWhen must stay within the shortest keeping days they set, the 3 of "+3".
  const Article kept{
      "Old news", {"Still within the keeping days."}, stamp_of("2026-12-19 09:00:00")};
  const Article posted{"Board news", {"The board moves."}, stamp_of(kWhen)};
  // A sign without a digit and an empty line are no number and stop the run; a leading blank or a
  // plus sign before digits is accepted silently. "14 days" begins with a number, so it goes on
  // with 14 and a warning.
  const struct {
    const char* line_6;
    const char* stop;  // what the stop line shows of it, or nullptr when the run goes on
    std::string warning;
  } cases[] = {
      {"l4", "\"l4\"", ""},
      {"x7", "\"x7\"", ""},
      {"", "\"\"", ""},
      {"-", "\"-\"", ""},
      {" 14", nullptr, ""},
      {"+3", nullptr, ""},
      {"14 days", nullptr,
       config_warning(6, "keeping days", "\"14 days\" has text after the number; 14 is used.")},
  };
  for (const auto& c : cases) {
    // Each row runs once with an article and once with no arguments, the maintenance run. Both get
    // a fresh directory, so one run's files cannot affect the other.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ARTICLE.TXT"}, std::vector<std::string>{}}) {
      SCOPED_TRACE(std::string("line 6 \"") + c.line_6 + "\"" + (args.empty() ? "" : ", posting"));
      ScratchDir dir;
      const BoardSetup setup;
      std::string config = setup.config_file();
      // Finds the first line that is just "3" and steps over the two bytes of the line end before
      // it. This works only while no earlier field of the setup is a lone 3.
      const std::size_t line_6 = config.find("\r\n3\r\n") + 2;  // the setup's 3 keeping days
      dir.write("KOVRAN.CFG", config.replace(line_6, 1, c.line_6));
      dir.write("ARTICLE.TXT", posted.file());
      dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, {kept}, false));
      dir.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup, {kept}, false));
      // Taken after the last write and before the run, so a difference found later can only come
      // from the program.
      const auto before = snapshot(dir.path());

      const ProgramResult result = run_kovran(dir.path(), args);

      if (c.stop != nullptr) {
        const std::string stop_line =
            "KOVRAN.CFG line 6 (keeping days) must begin with a number: " + std::string(c.stop) +
            "; the run stops before it writes anything.\n";
        EXPECT_EQ(result.exit_status, 1);
        // The stopped run still prints its opening before the stop line. The preview below prints
        // the stop line alone, so the two are compared with different texts.
        EXPECT_TRUE(same_bytes(transcript(kWhen, stop_line), result.output));
        EXPECT_EQ(snapshot(dir.path()), before);
        // The preview names the article, so it is tried once, in the posting round; the undo goes
        // with it.
        if (args.empty()) continue;
        // Its preview stops alike; an undo, which reads no keeping days, does not.
        const ProgramResult preview = run_kovran(dir.path(), {"--preview", "ARTICLE.TXT"});
        EXPECT_EQ(preview.exit_status, 1);
        EXPECT_TRUE(same_bytes(stop_line, preview.output));
        dir.write("NEWS.ASC.kovran-old", "older\r\n");
        dir.write("NEWS.ANS.kovran-old", "older\r\n");
        const ProgramResult undo = run_kovran(dir.path(), {"--undo"});
        EXPECT_EQ(undo.exit_status, 0) << undo.output;
        EXPECT_EQ(dir.read("NEWS.ASC"), "older\r\n");
        continue;
      }
      EXPECT_EQ(result.exit_status, 0) << result.output;
      const std::string opening = kBanner + date_line(kWhen) + c.warning;
      EXPECT_EQ(result.output.substr(0, opening.size()), opening);
      // The opening already proves where the expected warning stands; the count proves that no
      // other follows further down.
      EXPECT_EQ(count_of(result.output, "Warning"), c.warning.empty() ? 0U : 1U) << result.output;
      std::vector<Article> articles = {kept};
      // Bulletins hold the newest article first, so the posted one goes before the kept one. The
      // maintenance run leaves only the kept one.
      if (!args.empty()) articles.insert(articles.begin(), posted);
      for (const Kind kind : {Kind::ascii, Kind::ansi}) {
        EXPECT_TRUE(same_bytes(expected_bulletin(kind, setup, articles, false),
                               dir.read(kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS")));
      }
    }
  }
}

// Settings lines that keep today's behaviour: written as the defaults, or
// with mistakes that leave them. Every run warns about the mistakes and
// otherwise says and writes what it does without the lines, byte for byte;
// --check shows each setting with its value and where it came from.
TEST(ConfigurationWarnings, SettingsLinesThatKeepTheDefaultsChangeNoBulletin) {
  const std::string settings =
      "\r\n\r\n\r\n\r\n"            // lines 16 to 19: no web edition
      "; the host's own codes\r\n"  // 20
      "  Colour Codes = ANSI\r\n"   // 21
      "more prompt=^E^P\r\n"        // 22
      "\r\n"                        // 23
      "colour code = pipe\r\n"      // 24
      "colour codes = pipe\r\n"     // 25
      "header =\r\n"                // 26
      "NEWS.OLD\r\n";               // 27
  const std::string warnings =
      setting_warning(24, "unknown setting 'colour code'; did you mean 'colour codes'?") +
      setting_warning(25,
                      "'colour codes' is given twice, on lines 21 and 25; line 21 counts, this "
                      "one is ignored.") +
      setting_warning(26, "'header' has no value; the default header is used.") +
      setting_warning(27, "\"NEWS.OLD\" is not a setting (name = value); it is ignored.");
  // Two directories that differ only in the settings lines. The plain one supplies the expected
  // output and files, so the test needs no bulletin text of its own.
  ScratchDir plain;
  ScratchDir with_settings;
  plain.write("KOVRAN.CFG", dos_lines(kSample));
  with_settings.write("KOVRAN.CFG", dos_lines(kSample) + settings);
  for (ScratchDir* dir : {&plain, &with_settings}) {
    dir->write("XTRAINFO.TXT", "Welcome.\r\n");
    // Holds a pipe code, a doubled bar and the bytes 05 10, so the text touches both the colour
    // codes and the more prompt that the settings lines name.
    dir->write("ARTICLE.TXT", "Board news\r\n|14Yellow|| and \x05\x10 as typed.\r\n");
  }
  const std::string opening = kBanner + date_line(kWhen);

  // The order counts: the maintenance run works on the bulletins that the posting run has just
  // written. Both directories go through the same steps, so they stay comparable.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ARTICLE.TXT"}, std::vector<std::string>{}}) {
    const ProgramResult expected = run_kovran(plain.path(), args);
    const ProgramResult got = run_kovran(with_settings.path(), args);
    EXPECT_EQ(got.exit_status, expected.exit_status);
    ASSERT_EQ(expected.output.substr(0, opening.size()), opening) << expected.output;
    // The expected output is that of the plain directory with the warnings put in right after the
    // opening; everything after them must match byte for byte.
    EXPECT_TRUE(
        same_bytes(opening + warnings + expected.output.substr(opening.size()), got.output));
    std::map<std::string, std::string> files = snapshot(with_settings.path());
    std::map<std::string, std::string> expected_files = snapshot(plain.path());
    // The one file that differs by design; the others must have the same names and contents.
    files.erase("KOVRAN.CFG");
    expected_files.erase("KOVRAN.CFG");
    EXPECT_EQ(files, expected_files);
  }

  const ProgramResult checked = run_kovran(with_settings.path(), {"--check"});
  EXPECT_EQ(checked.exit_status, 1);
  const std::string shown =
      "  line 19  web address             \"\" (the feed has no links)\n"
      "  line 21  colour codes            ansi\n"
      "  line 22  more prompt             \"^E^P\", bytes 05 10\n"
      "           header                  \" -=- Kovran Version " KOVRAN_VERSION
      " =-=  -=- \" (the default)\n";
  EXPECT_NE(checked.output.find(shown), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.find("\n\n" + warnings + "\n4 things found.\n"), std::string::npos)
      << checked.output;
}

// What --check shows of settings that change something, and of a value
// that cannot be taken.
TEST(ConfigurationWarnings, CheckShowsTheSettingsAsARunTakesThem) {
  ScratchDir dir;
  // The more prompt is traced like this: ^[ is 1B, the characters [0m are 5B 30 6D, ^^ stands for
  // one caret, 5E, and ^G is 07. HEADER in capitals is accepted as the same setting.
  dir.write("KOVRAN.CFG", dos_lines(kSample) +
                              "\r\n\r\n\r\n\r\n"
                              "colour codes = pipe\r\n"
                              "more prompt = ^[[0m^^^G\r\n"
                              "HEADER = Night Owl BBS -- the news\r\n");
  dir.write("XTRAINFO.TXT", "Welcome.\r\n");

  const ProgramResult checked = run_kovran(dir.path(), {"--check"});

  EXPECT_EQ(checked.exit_status, 0) << checked.output;
  // One long search string, so the rows must follow each other directly and the part about --undo
  // must come right after the header row.
  EXPECT_NE(checked.output.find("  line 19  web address             \"\" (the feed has no links)\n"
                                "  line 20  colour codes            pipe\n"
                                "  line 21  more prompt             \"^[[0m^^^G\", bytes 1B 5B 30 "
                                "6D 5E 07\n"
                                "  line 22  header                  \"Night Owl BBS -- the news\"\n"
                                "\nKept for kovran --undo: "),
            std::string::npos)
      << checked.output;

  dir.write("KOVRAN.CFG", dos_lines(kSample) + "\r\n\r\n\r\n\r\nmore prompt = ^E^P^\r\n");
  const ProgramResult refused = run_kovran(dir.path(), {"--check"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.output.find("           more prompt             \"^E^P\", bytes 05 10 (the "
                                "default)\n"),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("\n\n" +
                                setting_warning(20,
                                                "'more prompt' cannot be \"^E^P^\": it ends in a "
                                                "lone ^; the default, ^E^P, is used.") +
                                "\n1 thing found.\n"),
            std::string::npos)
      << refused.output;
}

// UTF-16 as an array of 16-bit units, with its byte order mark.
std::string utf16(const std::string& ascii, bool little_endian) {
  // The mark is U+FEFF, written with its low byte first for the little-endian form: FF FE,
  // otherwise FE FF.
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : ascii) {
    // Works for ASCII only, where the high byte of a unit is zero: N becomes 4E 00 or 00 4E. The
    // braces are needed, since std::string(c, '\0') would mean c zero bytes.
    bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return bytes;
}

// As Windows Notepad saves it: the byte order mark is no part of the first
// path, and a file in UTF-16 ("Unicode") is the text it holds. A quiet run
// from cron says nothing about either; --check notes it as no finding.
TEST(ConfigurationWarnings, AByteOrderMarkOrUtf16IsReadWithoutAWord) {
  const struct {
    const char* name;
    std::string config;
    std::string note;
  } cases[] = {
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + dos_lines(kSample),
       "Note: KOVRAN.CFG begins with a UTF-8 byte order mark, which is no part of line 1.\n"},
      {"UTF-16, little end first", utf16(dos_lines(kSample), true),
       "Note: KOVRAN.CFG is UTF-16, with a byte order mark; it is read as the text it holds.\n"},
      {"UTF-16, big end first", utf16(dos_lines(kSample), false),
       "Note: KOVRAN.CFG is UTF-16, with a byte order mark; it is read as the text it holds.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("KOVRAN.CFG", c.config);
    dir.write("XTRAINFO.TXT", "Welcome.\r\n");

    // A maintenance run with -q, so even a note about the mark would show as output and fail the
    // test.
    const ProgramResult quiet = run_kovran(dir.path(), {"-q"});
    EXPECT_EQ(quiet.exit_status, 0);
    EXPECT_EQ(quiet.output, "");
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"KOVRAN.CFG", "KOVRAN.LCK", ".kovran-lock", "NEWS.ANS",
                                     "NEWS.ASC", "XTRAINFO.TXT"}));

    const ProgramResult checked = run_kovran(dir.path(), {"--check"});
    EXPECT_EQ(checked.exit_status, 0);
    // The last of the fifteen lines still has its number and value, so the line ends were read
    // correctly through to the end.
    EXPECT_NE(checked.output.find("  line 15  bar style               2 "), std::string::npos)
        << checked.output;
    // The note stands apart from the findings, and the closing line and exit status 0 show that it
    // is not counted as one.
    EXPECT_NE(
        checked.output.find("\n\n" + c.note + "\nNothing found that a run would stumble on.\n"),
        std::string::npos)
        << checked.output;
  }
}

// Lines 5 on of XTRAINFO.TXT are not shown: every run says so, and --check
// counts it as a finding.
TEST(ConfigurationWarnings, AnXtrainfoOfMoreThanFourLinesWarnsInEveryRunAndInCheck) {
  ScratchDir dir;
  dir.write("KOVRAN.CFG", dos_lines(kSample));
  // Six lines, two over the limit, so the total in the warning and the line where the cut begins
  // are different numbers, 6 and 5.
  dir.write("XTRAINFO.TXT", "One\r\nTwo\r\nThree\r\nFour\r\nFive\r\nSix\r\n");
  dir.write("ARTICLE.TXT", "Board news\r\nThe board moves.\r\n");
  const std::string warning =
      "Warning: XTRAINFO.TXT has 6 lines; the bulletins show the first four, lines 5 on are not "
      "shown.\n";

  const ProgramResult checked = run_kovran(dir.path(), {"--check"});
  EXPECT_EQ(checked.exit_status, 1);
  EXPECT_NE(checked.output.find("\n" + warning + "\n1 thing found.\n"), std::string::npos)
      << checked.output;

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q"}, std::vector<std::string>{"-q", "ARTICLE.TXT"}}) {
    const ProgramResult quiet = run_kovran(dir.path(), args);
    // The whole output is the warning: -q drops the opening and the progress lines but not this.
    // It holds for maintenance and for posting, which run one after the other in the same
    // directory.
    EXPECT_EQ(quiet.output, warning);
  }
}

TEST(ConfigurationWarnings, CheckSaysWhenXtrainfoIsMissing) {
  ScratchDir dir;
  dir.write("KOVRAN.CFG", dos_lines(kSample));

  const ProgramResult checked = run_kovran(dir.path(), {"--check"});

  EXPECT_EQ(checked.exit_status, 1);
  EXPECT_NE(checked.output.find(
                "\nXTRAINFO.TXT is selected in CFG file, but not found in directory!\n\n1 thing "
                "found.\n"),
            std::string::npos)
      << checked.output;
  // Proves that --check leaves nothing behind: neither bulletins nor the lock files that a quiet
  // run leaves.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"KOVRAN.CFG"}));
}

}  // namespace
}  // namespace kovran::testing
