// The command line as a sysop types it: what each option prints, its exit
// status, and that the ones that only look write nothing and wait for no
// lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/version.h"
#include "program_test_support.h"

namespace kovran::testing {
namespace {

// One object serves as both input and expectation: file() gives the bytes to post, and
// expected_bulletin() renders the same article for the comparison.
Article board_news() { return {"Board news", {"The board moves."}, stamp_of(kWhen)}; }

// The sample working directory, with yesterday's bulletins from a first run.
void prepare_sample(const ScratchDir& dir) {
  for (const char* name : {"KOVRAN.CFG", "XTRAINFO.TXT", "ARTICLE.TXT"}) {
    const std::optional<std::string> bytes = read_file(std::string(KOVRAN_EXAMPLES) + "/" + name);
    ASSERT_TRUE(bytes.has_value()) << name;
    dir.write(name, *bytes);
  }
  // The fixed time makes two directories prepared this way start alike, which the quiet and loud
  // comparison at the end relies on.
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}, {"2026-12-20 09:00:00"}).exit_status, 0);
  // With the lock file gone from the starting state, an option that creates one shows up as a
  // difference between snapshots.
  std::filesystem::remove(dir.file("KOVRAN.LCK"));
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  // The brackets keep the arguments apart in a trace: {"--remove", "0"} becomes "[--remove][0]",
  // and an empty argument would still show as "[]".
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

TEST(Options, LookingOnesPrintTheirTextWriteNothingAndWaitForNoLock) {
  const struct {
    std::vector<std::string> args;
    int exit_status;
    std::vector<std::string> printed;  // parts of the output, in order
  } cases[] = {
      {{"--help"},
       0,
       {"Usage: kovran [--quiet] [ARTICLE]\n", "-q, --quiet", "--check", "--list", "--remove N",
        "--replace N ARTICLE", "-h, --help", "--version", "--  "}},
      {{"-h"}, 0, {"Usage: kovran [--quiet] [ARTICLE]\n"}},
      {{"--version"}, 0, {"Kovran Version " + kVersion + "\n"}},
      {{"--check"},
       0,
       {"  line  1  ASCII bulletin          \"NEWS.ASC\"\n",
        "  line 15  bar style               2 \xCD\xCD\xB9",
        "\nNothing found that a run would stumble on.\n"}},
  };
  ScratchDir dir;
  prepare_sample(dir);
  const std::map<std::string, std::string> before = snapshot(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const ProgramResult result = run_kovran(dir.path(), c.args);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.output;
    // Each search starts behind the part found before it, so the parts must appear in the listed
    // order, with other text allowed between them. A missing part leaves the position where it
    // was, so the remaining ones are still looked for and reported.
    std::size_t from = 0;
    for (const std::string& part : c.printed) {
      const std::size_t at = result.output.find(part, from);
      EXPECT_NE(at, std::string::npos) << printable(part) << " in\n" << result.output;
      if (at != std::string::npos) from = at + part.size();
    }
    EXPECT_EQ(result.output.find("Process Complete"), std::string::npos);
    EXPECT_EQ(snapshot(dir.path()), before) << "no lock file either";
  }
  // The loop above accepts extra text around the parts; this comparison proves that --version
  // prints its one line and nothing else.
  EXPECT_EQ(run_kovran(dir.path(), {"--version"}).output, "Kovran Version " + kVersion + "\n");

  // Another run holds the lock: these do not wait for it.
  const int holder = open(dir.file("KOVRAN.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // This half has to come after the snapshot comparisons, because O_CREAT puts KOVRAN.LCK back
  // into the directory. The lock lasts until holder is closed, and O_CLOEXEC keeps the started
  // programs from carrying a copy of the descriptor.
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args) + " beside a locked run");
    StartedRun run(dir.path(), c.args, "/dev/null");
    // An option that waited for the lock would run into the ten seconds and give an empty
    // optional, which equals no exit status, so a timeout fails here without a check of its own.
    EXPECT_EQ(run.wait_within(std::chrono::seconds(10)), c.exit_status);
  }
  close(holder);
}

// The bar glyphs are code page 437 bytes; a UTF-8 terminal gets them in
// UTF-8, as it gets the block character.
TEST(Options, CheckDrawsTheBarStyleAsTheConsoleShowsIt) {
  if (program_on_windows())
    GTEST_SKIP() << "Windows takes the console's code page, not LANG or LC_*";
  ScratchDir dir;
  prepare_sample(dir);
  const std::string style_2 = "  line 15  bar style               2 ";
  // LC_ALL overrides LANG and the other LC_* variables, so the encoding here does not depend on
  // the environment the tests are started from.
  EXPECT_NE(run_kovran(dir.path(), {"--check"}, {kWhen, {{"LC_ALL", "C.UTF-8"}}})
                .output.find(style_2 + "══╣Headline╠═══╣POSTED╠══\n"),
            std::string::npos);
  // The same bar in code page 437: CD is ═, B9 is ╣ and CC is ╠. A hex escape swallows every hex
  // digit after it, so a word beginning with A to F could not follow one directly; the literal
  // would have to be split.
  EXPECT_NE(
      run_kovran(dir.path(), {"--check"})
          .output.find(style_2 + "\xCD\xCD\xB9Headline\xCC\xCD\xCD\xCD\xB9POSTED\xCC\xCD\xCD\n"),
      std::string::npos);
}

// Exit status 2 sets a wrong command line apart from a run that failed, which gives 1. When two
// actions clash, the later one is named: --undo followed by --replace blames --replace. --quiet
// and --wait are named themselves when they clash with --list, though one stands before it and the
// other after.
TEST(Options, WrongCommandLinesPrintTheMessageAndTheHintAndExit2) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"ARTICLE.TXT", "b.txt"}, "a second article 'b.txt'"},
      {{"-v"}, "unknown option '-v'"},
      {{"--remove"}, "--remove needs an article number from 1"},
      {{"--remove", "0"}, "--remove needs an article number from 1"},
      {{"--remove", "two"}, "--remove needs an article number from 1"},
      {{"--remove=2"}, "--remove takes its number as the next argument: --remove 2"},
      {{"-q", "--list"}, "--quiet does not go with --list"},
      {{"--help", "--check"}, "--check does not go with --help"},
      {{"--version", "ARTICLE.TXT"}, "--version does not go with the article 'ARTICLE.TXT'"},
      {{"--", "a", "b"}, "a second article 'b'"},
      {{"--preview"}, "--preview needs an article"},
      {{"-C"}, "-C needs a folder"},
      {{"--wait=x"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--wait=-1", "ARTICLE.TXT"}, "--wait needs a number of seconds from 0: --wait=SECONDS"},
      {{"--list", "--wait=5"}, "--wait does not go with --list"},
      {{"--replace"}, "--replace needs an article number and a file: --replace N ARTICLE"},
      {{"--replace", "2"}, "--replace needs the article file: --replace N ARTICLE"},
      {{"--replace", "2", "ARTICLE.TXT", "b.txt"}, "a second article 'b.txt'"},
      {{"--replace", "2", "-"}, "--replace takes the article from a file, not from standard input"},
      {{"ARTICLE.TXT", "--replace", "1", "b.txt"}, "a second article 'b.txt'"},
      {{"--replace", "1", "ARTICLE.TXT", "--remove", "1"}, "--remove does not go with --replace"},
      {{"--undo", "--replace", "1", "ARTICLE.TXT"}, "--replace does not go with --undo"},
      {{"--replace=2", "ARTICLE.TXT"},
       "--replace takes its number as the next argument: --replace 2 ARTICLE"},
  };
  ScratchDir dir;
  prepare_sample(dir);
  const std::map<std::string, std::string> before = snapshot(dir.path());
  for (const auto& [args, problem] : cases) {
    SCOPED_TRACE(joined(args));
    const ProgramResult result = run_kovran(dir.path(), args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_TRUE(same_bytes(kBanner + usage_error(problem) + completion(), result.output));
    // ARTICLE.TXT exists in this directory, so a program that posted it before noticing the second
    // article would be caught here.
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Without the "--" the leading dash would make the name an option, as with '-v' among the wrong
// command lines.
TEST(Options, AnArticleNamedLikeAnOptionIsPostedAfterTheEndOfOptions) {
  ScratchDir dir;
  BoardSetup setup;
  write_setup(dir, setup);
  dir.write("-news.txt", board_news().file());

  const ProgramResult result = run_kovran(dir.path(), {"--", "-news.txt"});

  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(posting_transcript(), result.output));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {board_news()}, false),
                         dir.read("NEWS.ASC")));
}

// A posting run whose configuration has a mistake and whose ANSI bulletin
// cannot be written, with and without --quiet.
TEST(Options, QuietPrintsOnlyWarningsAndFailuresOfTheSameRun) {
  // Sets up the same trouble in two directories, so that whatever differs afterwards comes from -q
  // alone.
  const auto troubled = [](const ScratchDir& dir) {
    BoardSetup setup = all_on();
    setup.ansi_path = "gone/NEWS.ANS";
    write_setup(dir, setup);
    std::string config = *dir.read("KOVRAN.CFG");
    dir.write("KOVRAN.CFG", config + "\r\n\r\n\r\n\r\nNEWS.OLD\r\n");
    dir.write("ARTICLE.TXT", board_news().file());
  };
  ScratchDir loud_dir;
  ScratchDir quiet_dir;
  troubled(loud_dir);
  troubled(quiet_dir);

  const ProgramResult loud = run_kovran(loud_dir.path(), {"ARTICLE.TXT"});
  const ProgramResult quiet = run_kovran(quiet_dir.path(), {"-q", "ARTICLE.TXT"});

  const std::string alerts =
      "Warning: KOVRAN.CFG line 2 (ANSI bulletin): the folder \"gone\" does not exist; the path "
      "is used as it is.\n"
      "Warning: KOVRAN.CFG line 20: \"NEWS.OLD\" is not a setting (name = value); it is "
      "ignored.\n";
  const std::string failure = write_error("gone/NEWS.ANS") + kNoSuchFile;
  // Both expectations are built from the same two strings: the loud run has them at their places
  // in the full transcript, the quiet run has them joined with nothing between.
  EXPECT_TRUE(same_bytes(posting_transcript(alerts, failure), loud.output));
  EXPECT_TRUE(same_bytes(alerts + failure, quiet.output));
  EXPECT_EQ(loud.exit_status, 1);
  EXPECT_EQ(quiet.exit_status, loud.exit_status);
  // Quiet changes only what is printed: the exit status is still 1, and the files left behind are
  // the same.
  EXPECT_EQ(snapshot(quiet_dir.path()), snapshot(loud_dir.path()));
}

TEST(Options, QuietRunThatGoesWellPrintsNothing) {
  ScratchDir dir;
  prepare_sample(dir);
  ScratchDir loud_dir;
  prepare_sample(loud_dir);
  // Not the sample again, which would be posted before.
  for (const ScratchDir* d : {&dir, &loud_dir}) {
    d->write("NEXT.TXT", "Next news\r\nThe chat room is open again.\r\n");
  }

  // The long spelling is used here and -q in the test before, so both are covered.
  const ProgramResult quiet = run_kovran(dir.path(), {"--quiet", "NEXT.TXT"});
  const ProgramResult loud = run_kovran(loud_dir.path(), {"NEXT.TXT"});

  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(loud.exit_status, 0);
  // Empty output and status 0 would also fit a run that did nothing; matching the loud run's files
  // shows that the article was handled the same way.
  EXPECT_EQ(snapshot(dir.path()), snapshot(loud_dir.path()));
}

}  // namespace
}  // namespace kovran::testing
