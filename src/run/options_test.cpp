/*
 * Checks parse_options() from outside: the tests hand it argument lists without the program name
 * and compare the Options or the failure text that comes back. Three tests walk tables or lists of
 * accepted command lines, one takes a single line that names several folders, and one walks a
 * table of refused lines. Nothing is shared between rows, since each is parsed from scratch, so a
 * row can be added or moved freely. The last test reads kHelpText alone and parses nothing.
 */
#include "run/options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kovran {
namespace {

using Command = Options::Command;

// Brackets keep the argument boundaries visible in a failure: {"--remove", ""} becomes
// "[--remove][]", where joining with spaces would hide the empty argument. An empty list gives an
// empty text.
std::string join(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// Each row holds the arguments and the four fields they must yield. The folders, the wait and the
// number of --replace are not compared here; the tests below check those.
TEST(ParseOptions, ReadsEveryGoodCommandLine) {
  const struct {
    std::vector<std::string> args;
    Command command;
    // std::nullopt means that no article was given, which is not the same as an empty name: {""}
    // must yield an article that holds "", while {"--"} yields none.
    std::optional<std::string> article;
    // Stays 0 where --remove is not given. That cannot be mistaken for an article, as --remove
    // counts from 1. Leading zeros do not matter: "007" gives 7.
    int remove_number;
    bool quiet;
  } cases[] = {
      {{}, Command::run, std::nullopt, 0, false},
      {{"ARTICLE.TXT"}, Command::run, "ARTICLE.TXT", 0, false},
      {{"--quiet"}, Command::run, std::nullopt, 0, true},
      {{"-q", "ARTICLE.TXT"}, Command::run, "ARTICLE.TXT", 0, true},
      {{"ARTICLE.TXT", "--quiet"}, Command::run, "ARTICLE.TXT", 0, true},
      {{"-q", "-q"}, Command::run, std::nullopt, 0, true},
      {{"--", "-news.txt"}, Command::run, "-news.txt", 0, false},
      {{"-q", "--", "--help"}, Command::run, "--help", 0, true},
      {{"--", "--"}, Command::run, "--", 0, false},
      {{"--"}, Command::run, std::nullopt, 0, false},
      {{"news/-x"}, Command::run, "news/-x", 0, false},
      {{""}, Command::run, "", 0, false},
      {{"--help"}, Command::help, std::nullopt, 0, false},
      {{"-h"}, Command::help, std::nullopt, 0, false},
      {{"--version"}, Command::version, std::nullopt, 0, false},
      {{"--check"}, Command::check, std::nullopt, 0, false},
      {{"--check", "-q"}, Command::check, std::nullopt, 0, true},
      {{"--list"}, Command::list, std::nullopt, 0, false},
      {{"--remove", "3"}, Command::remove, std::nullopt, 3, false},
      {{"-q", "--remove", "12"}, Command::remove, std::nullopt, 12, true},
      {{"--remove", "007"}, Command::remove, std::nullopt, 7, false},
      {{"--preview", "ARTICLE.TXT"}, Command::preview, "ARTICLE.TXT", 0, false},
      {{"ARTICLE.TXT", "--preview"}, Command::preview, "ARTICLE.TXT", 0, false},
      {{"--preview", "--", "-a"}, Command::preview, "-a", 0, false},
      {{"-C", "news", "ARTICLE.TXT"}, Command::run, "ARTICLE.TXT", 0, false},
      {{"--directory=news", "--list"}, Command::list, std::nullopt, 0, false},
      {{"--directory", "-news", "-q"}, Command::run, std::nullopt, 0, true},
      {{"--undo"}, Command::undo, std::nullopt, 0, false},
      {{"--undo", "--quiet"}, Command::undo, std::nullopt, 0, true},
      {{"--replace", "2", "FIXED.TXT"}, Command::replace, "FIXED.TXT", 0, false},
      {{"FIXED.TXT", "-q", "--replace", "2"}, Command::replace, "FIXED.TXT", 0, true},
      {{"--replace", "-1", "--", "-fixed"}, Command::replace, "-fixed", 0, false},
      {{"-"}, Command::run, "-", 0, false},
      {{"-q", "-"}, Command::run, "-", 0, true},
  };
  for (const auto& c : cases) {
    // Adds the row's arguments to each failure reported in this pass of the loop, as the checks
    // below do not print them.
    SCOPED_TRACE(join(c.args));
    Result<Options> parsed = parse_options(c.args);
    // ASSERT leaves the whole test here, so value() is never asked of a failed result; the rows
    // after a refused one are then not tried.
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    const Options& options = parsed.value();
    EXPECT_EQ(options.command, c.command);
    // Compares two optionals: equal when both are empty, or when both hold the same text.
    EXPECT_EQ(options.article, c.article);
    EXPECT_EQ(options.remove_number, c.remove_number);
    EXPECT_EQ(options.quiet, c.quiet);
  }
}

// Whatever follows --replace is its number, kept as given: one that names
// no article is told once the run has counted them.
TEST(ParseOptions, KeepsTheNumberOfReplaceAsGiven) {
  // "--list" is in the list to show that the argument after --replace is taken whatever it looks
  // like: the command must stay replace and not turn into list.
  for (const char* number : {"2", "007", "0", "-1", "two", "", "--list"}) {
    SCOPED_TRACE(number);
    Result<Options> parsed = parse_options({"--replace", number, "FIXED.TXT"});
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    EXPECT_EQ(parsed.value().command, Command::replace);
    // Compared as text, so "007" must come back with its zeros, unlike the number of --remove,
    // which is converted.
    EXPECT_EQ(parsed.value().replace_number, number);
    EXPECT_EQ(parsed.value().article, "FIXED.TXT");
  }
}

// --wait=SECONDS for what takes the locks; 600 seconds unless given, the
// last one given counting.
TEST(ParseOptions, TakesTheSecondsToWaitForLocks) {
  // The rows also pin how the digits are read: "000120" is decimal 120, and --wait=5 followed by
  // --wait=7 gives 7, not the sum 12.
  const struct {
    std::vector<std::string> args;
    // The largest value here, 999999999, fits even where long has 32 bits (up to 2147483647).
    long seconds;
  } cases[] = {
      {{}, 600},
      {{"ARTICLE.TXT"}, 600},
      {{"--wait=0"}, 0},
      {{"--wait=1", "ARTICLE.TXT"}, 1},
      {{"-q", "--wait=000120"}, 120},
      {{"--remove", "2", "--wait=30"}, 30},
      {{"--undo", "--wait=999999999"}, 999999999},
      {{"--wait=5", "--wait=7"}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(join(c.args));
    Result<Options> parsed = parse_options(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    // The conversion from a plain number to seconds has to be written out, as std::chrono does not
    // do it implicitly.
    EXPECT_EQ(parsed.value().wait, std::chrono::seconds(c.seconds));
  }
}

// Mixes the three spellings -C DIR, --directory=DIR and --directory DIR, which must all add to one
// list in the order given. The final "-x" is a folder because it follows --directory; standing
// alone it is refused as an unknown option.
TEST(ParseOptions, TakesEveryFolderToChangeToInOrder) {
  Result<Options> parsed =
      parse_options({"-C", "/srv/bbs", "--directory=news", "ARTICLE.TXT", "--directory", "-x"});
  ASSERT_TRUE(parsed.ok()) << parsed.status().message();
  // The parentheses around the vector are needed: the preprocessor does not treat braces as
  // grouping, so the commas inside would split the macro's arguments.
  EXPECT_EQ(parsed.value().directories, (std::vector<std::string>{"/srv/bbs", "news", "-x"}));
  // The article stands between two folder options and must not be taken for a folder.
  EXPECT_EQ(parsed.value().article, "ARTICLE.TXT");
}

// The rows fix which argument gets the blame. Of two commands that clash, the later is named
// first: --check --list gives "--list does not go with --check". --quiet and --wait are named
// first in either order, and -q is reported as --quiet. Of several extra articles the first
// counts, so a b c names 'b'. An escape byte in an argument is shown as '?', so that the message
// cannot send control sequences to the terminal.
TEST(ParseOptions, RefusesWrongCommandLinesNamingTheProblem) {
  const struct {
    std::vector<std::string> args;
    std::string line;  // after "kovran: "
  } cases[] = {
      {{"ARTICLE.TXT", "MORE.TXT"}, "a second article 'MORE.TXT'"},
      {{"--", "a", "b"}, "a second article 'b'"},
      {{"a", "--", "b"}, "a second article 'b'"},
      {{"a", "b", "c"}, "a second article 'b'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-v"}, "unknown option '-v'"},
      {{"-", "-"}, "a second article '-'"},
      {{"--Help"}, "unknown option '--Help'"},
      {{"-qh"}, "unknown option '-qh'"},
      {{"--quiet=yes"}, "unknown option '--quiet=yes'"},
      {{"-\x1b[2J"}, "unknown option '-?[2J'"},
      {{"--remove"}, "--remove needs an article number from 1"},
      {{"--remove", "0"}, "--remove needs an article number from 1"},
      {{"--remove", "-1"}, "--remove needs an article number from 1"},
      {{"--remove", "+1"}, "--remove needs an article number from 1"},
      {{"--remove", "1x"}, "--remove needs an article number from 1"},
      {{"--remove", ""}, "--remove needs an article number from 1"},
      {{"--remove", "9999999999"}, "--remove needs an article number from 1"},
      {{"--remove=2"}, "--remove takes its number as the next argument: --remove 2"},
      {{"--remove="}, "--remove needs an article number from 1"},
      {{"--remove", "1", "ARTICLE.TXT"}, "--remove does not go with the article 'ARTICLE.TXT'"},
      {{"--remove", "1", "--remove", "2"}, "--remove is given twice"},
      {{"--help", "--version"}, "--version does not go with --help"},
      {{"--check", "--list"}, "--list does not go with --check"},
      {{"--list", "--remove", "1"}, "--remove does not go with --list"},
      {{"--help", "ARTICLE.TXT"}, "--help does not go with the article 'ARTICLE.TXT'"},
      {{"--version", "--", "x"}, "--version does not go with the article 'x'"},
      {{"--check", "ARTICLE.TXT"}, "--check does not go with the article 'ARTICLE.TXT'"},
      {{"--list", "ARTICLE.TXT"}, "--list does not go with the article 'ARTICLE.TXT'"},
      {{"--help", "-q"}, "--quiet does not go with --help"},
      {{"-q", "--version"}, "--quiet does not go with --version"},
      {{"-q", "--list"}, "--quiet does not go with --list"},
      {{"--list", "--quiet"}, "--quiet does not go with --list"},
      {{"--preview"}, "--preview needs an article"},
      {{"--preview", "a", "b"}, "a second article 'b'"},
      {{"-q", "--preview", "a"}, "--quiet does not go with --preview"},
      {{"--preview", "a", "--check"}, "--check does not go with --preview"},
      {{"-C"}, "-C needs a folder"},
      {{"-C", ""}, "-C needs a folder"},
      {{"--directory"}, "--directory needs a folder"},
      {{"--directory="}, "--directory= needs a folder"},
      {{"--undo", "ARTICLE.TXT"}, "--undo does not go with the article 'ARTICLE.TXT'"},
      {{"--undo", "-"}, "--undo does not go with the article '-'"},
      {{"--undo", "--check"}, "--check does not go with --undo"},
      {{"--remove", "1", "--undo"}, "--undo does not go with --remove"},
      {{"--undo", "--undo"}, "--undo is given twice"},
      {{"--wait"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait="}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait=-1"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait=1.5"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait=10s"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait=1234567890"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait", "5"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait=5", "--check"}, "--wait does not go with --check"},
      {{"--list", "--wait=5"}, "--wait does not go with --list"},
      {{"--wait=5", "--preview", "a"}, "--wait does not go with --preview"},
      {{"--replace"}, "--replace needs an article number and a file: --replace N ARTICLE"},
      {{"--replace", "2"}, "--replace needs the article file: --replace N ARTICLE"},
      {{"ARTICLE.TXT", "--replace"},
       "--replace needs an article number and a file: --replace N ARTICLE"},
      {{"--replace", "2", "a", "b"}, "a second article 'b'"},
      {{"--replace", "2", "-"}, "--replace takes the article from a file, not from standard input"},
      {{"-", "--replace", "2"}, "--replace takes the article from a file, not from standard input"},
      {{"--replace", "1", "a", "--list"}, "--list does not go with --replace"},
      {{"--remove", "1", "--replace", "1", "a"}, "--replace does not go with --remove"},
      {{"--replace", "1", "a", "--replace", "2"}, "--replace is given twice"},
      {{"--replace", "1", "a", "--preview"}, "--preview does not go with --replace"},
      {{"--replace=3", "a"},
       "--replace takes its number as the next argument: --replace 3 ARTICLE"},
      {{"--replace=", "a"}, "--replace needs an article number and a file: --replace N ARTICLE"},
  };
  for (const auto& c : cases) {
    Result<Options> parsed = parse_options(c.args);
    // EXPECT is enough here, since status() can be read from a good result too; a row that is
    // wrongly accepted is reported and the loop goes on.
    EXPECT_FALSE(parsed.ok()) << join(c.args);
    // The heading and the hint are spelled out instead of taken from kUsageHeading and kUsageHint,
    // so a change to either constant shows up here. The whole text must match, down to the two
    // leading newlines and the last one.
    EXPECT_EQ(parsed.status().message(),
              "\n\n Too Many Parameters or Incorrect Command Line Entry!\nkovran: " + c.line +
                  "\nType kovran --help for the usage and every option.\n")
        << join(c.args);
  }
}

TEST(ParseOptions, HelpNamesEveryOption) {
  // This list is kept by hand: an option added to the parser is looked for in the help only once
  // it is entered here. Entries such as "--remove N" also pin how the operand is written.
  for (const char* option :
       {"--quiet", "-q", "--check", "--list", "--remove N", "--help", "-h", "--version", "--",
        "--preview ARTICLE", "-C DIR", "--directory=DIR", "--undo", "--replace N ARTICLE"}) {
    // find() gives npos when the text occurs nowhere in the help; the option is then printed with
    // the failure.
    EXPECT_NE(kHelpText.find(option), std::string_view::npos) << option;
  }
}

}  // namespace
}  // namespace kovran
