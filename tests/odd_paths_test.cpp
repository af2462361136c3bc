// Paths that look harmless but name something else: another spelling of a
// file of the run, a FIFO, a file used as a folder; and a console reader
// that goes away.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

const Article kArticle{"Board news", {"The file areas moved."}, stamp_of(kWhen)};

std::string guard_refusal(const std::string& what, const std::string& path) {
  return transcript(kWhen,
                    "File Error: " + what + " path " + path + " names another file of this run!\n");
}

// On a first run nothing exists yet, so the guard must know a file by the
// folder it would be created in, not by how its path is spelled.
TEST(OddPaths, AnotherSpellingOfAFileOfTheRunIsRefusedOnAFirstRun) {
  struct Case {
    const char* name;
    bool absolute_ascii;  // the ASCII path spelled from the root
    std::string ascii;
    std::string ansi;
  };
  const Case cases[] = {
      {"temporary file", true, "NEWSTEMP.ASC", "NEWS.ANS"},
      {"same bulletin twice", false, "NEWS.ASC", "./sub/../NEWS.ASC"},
      {"lock file", true, "KOVRAN.LCK", "NEWS.ANS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    BoardSetup setup;
    setup.ascii_path = c.absolute_ascii ? dir.file(c.ascii) : c.ascii;
    setup.ansi_path = c.ansi;
    write_setup(dir, setup);
    ::mkdir(dir.file("sub").c_str(), 0755);
    const auto before = snapshot(dir.path());

    const ProgramResult result = run_kovran(dir.path(), {});

    const std::string& refused = c.absolute_ascii ? setup.ascii_path : setup.ansi_path;
    EXPECT_TRUE(same_bytes(guard_refusal("bulletin", refused), result.output));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Creating NEWSTEMP.ANS would empty the article before it is read.
TEST(OddPaths, AnArticleNamedLikeATemporaryFileIsRefused) {
  for (const char* name : {"NEWSTEMP.ANS", "./NEWSTEMP.ASC"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    write_setup(dir, BoardSetup());
    dir.write(name, kArticle.file());
    const auto before = snapshot(dir.path());

    const ProgramResult result = run_kovran(dir.path(), {name});

    EXPECT_TRUE(same_bytes(guard_refusal("article", name), result.output));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Opening a FIFO waits for a writer; with the lock held, every later run
// would wait too.
TEST(OddPaths, AFifoWhereABulletinShouldBeIsLeftAloneWithoutWaiting) {
  if (program_on_windows()) GTEST_SKIP() << "Windows has no FIFOs";
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  ASSERT_EQ(::mkfifo(dir.file("NEWS.ASC").c_str(), 0644), 0);
  dir.write("ARTICLE.TXT", kArticle.file());
  ScratchDir outputs;

  StartedRun run(dir.path(), {"ARTICLE.TXT"}, outputs.file("console.out"));
  const std::optional<int> status = run.wait_within(std::chrono::seconds(10));

  ASSERT_TRUE(status.has_value()) << "the run waited on the FIFO";
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(same_bytes(posting_transcript(read_error("NEWS.ASC"), write_error("NEWS.ASC")),
                         outputs.read("console.out")));
  struct stat info {};
  ASSERT_EQ(::lstat(dir.file("NEWS.ASC").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Flavour::ansi, setup, {kArticle}, false), dir.read("NEWS.ANS")));
}

// A file where a folder of the path should be is a missing folder: that
// bulletin is not written and the other one still is.
TEST(OddPaths, AFileUsedAsAFolderIsAMissingFolder) {
  ScratchDir dir;
  BoardSetup setup;
  setup.ascii_path = "KOVRAN.CFG/NEWS.ASC";
  write_setup(dir, setup);

  const ProgramResult result = run_kovran(dir.path(), {});

  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(same_bytes(
      transcript(kWhen,
                 "Warning: KOVRAN.CFG line 1 (ASCII bulletin): the folder \"KOVRAN.CFG\" does not "
                 "exist; the path is used as it is.\n" +
                     progress_line(kNothingCopied) + progress_line(kCopying) +
                     write_error("KOVRAN.CFG/NEWS.ASC") + reason_line("Not a directory")),
      result.output));
  EXPECT_EQ(dir.read("KOVRAN.CFG"), setup.config_file());
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ansi, setup, {}, true), dir.read("NEWS.ANS")));
}

// `kovran | head -1` closes the pipe early; the run must still finish.
TEST(OddPaths, AConsoleReaderThatGoesAwayDoesNotStopTheRun) {
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", kArticle.file());
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);  // nobody reads
  StartedRun run(dir.path(), {"ARTICLE.TXT"}, pipe_ends[1]);
  ::close(pipe_ends[1]);

  const std::optional<int> status = run.wait_within(std::chrono::seconds(30));

  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_EQ(*status, 0) << "128 + n is death by signal n";
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ascii, setup, {kArticle}, false),
                         dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Flavour::ansi, setup, {kArticle}, false), dir.read("NEWS.ANS")));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ANS"));
}

}  // namespace
}  // namespace kovran::testing
