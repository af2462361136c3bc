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

// A file of the run posted as news would show callers the configuration,
// a bulletin inside itself or a half-written file. A posting run, its
// preview and a --replace run refuse each of them alike, with nothing written, whether the
// article names it or leads to it by another path or a link: the file is
// judged, not its name.
TEST(OddPaths, EveryFileOfTheRunIsRefusedAsTheArticleByARunItsPreviewAndAReplacement) {
  ScratchDir dir;
  const BoardSetup setup = all_on();
  write_setup(dir, setup);
  ::mkdir(dir.file("www").c_str(), 0755);
  ::mkdir(dir.file("sub").c_str(), 0755);
  dir.write("KOVRAN.CFG", setup.config_file() + "www/page.html\r\nboard.xml\r\nNight Owl\r\n");
  dir.write("ARTICLE.TXT", kArticle.file());
  // A first run leaves the bulletins, the web files, the versions kept
  // beside the bulletins and the lock file; a killed run leaves its
  // temporary files.
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  for (const char* leftover :
       {"NEWSTEMP.ASC", "NEWSTEMP.ANS", "NEWS.ASC.kovran-new", "NEWS.ANS.kovran-old.kovran-new",
        "www/page.html.kovran-new", "board.xml.kovran-new"}) {
    dir.write(leftover, "half written\r\n");
  }
  const bool links = !program_on_windows();
  if (links) {
    for (const auto& [link, target] :
         {std::pair{"cfg-link", "KOVRAN.CFG"}, std::pair{"temp-link", "NEWSTEMP.ANS"},
          std::pair{"kept-link", "NEWS.ASC.kovran-old"}, std::pair{"feed-link", "board.xml"}}) {
      ASSERT_EQ(::symlink(target, dir.file(link).c_str()), 0) << link;
    }
    ASSERT_EQ(::link(dir.file("XTRAINFO.TXT").c_str(), dir.file("second-name").c_str()), 0);
  }
  const struct {
    const char* article;
    const char* refused;  // how the refusal names it
    bool link;
  } cases[] = {
      {"KOVRAN.CFG", "article path KOVRAN.CFG", false},
      {"./KOVRAN.CFG", "article path ./KOVRAN.CFG", false},
      {"XTRAINFO.TXT", "article path XTRAINFO.TXT", false},
      {"sub/../XTRAINFO.TXT", "article path sub/../XTRAINFO.TXT", false},
      {"KOVRAN.LCK", "article path KOVRAN.LCK", false},
      {"NEWSTEMP.ASC", "article path NEWSTEMP.ASC", false},
      {"./NEWSTEMP.ANS", "article path ./NEWSTEMP.ANS", false},
      {"NEWS.ANS.kovran-old.kovran-new", "article path NEWS.ANS.kovran-old.kovran-new", false},
      // A file that publishing replaces, keeps or writes anew: the
      // refusal names the path that leads to it.
      {"NEWS.ASC", "bulletin path NEWS.ASC", false},
      {"sub/../NEWS.ANS", "bulletin path NEWS.ANS", false},
      {"NEWS.ASC.kovran-old", "bulletin path NEWS.ASC", false},
      {"NEWS.ANS.kovran-old", "bulletin path NEWS.ANS", false},
      {"NEWS.ASC.kovran-new", "bulletin path NEWS.ASC", false},
      {"www/page.html", "web page path www/page.html", false},
      {"www/page.html.kovran-new", "web page path www/page.html", false},
      {"board.xml", "feed path board.xml", false},
      {"./board.xml.kovran-new", "feed path board.xml", false},
      {"cfg-link", "article path cfg-link", true},
      {"temp-link", "article path temp-link", true},
      {"second-name", "article path second-name", true},
      {"kept-link", "bulletin path NEWS.ASC", true},
      {"feed-link", "feed path board.xml", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.article);
    if (c.link && !links) continue;
    const auto before = snapshot(dir.path());
    const auto web_before = snapshot(dir.file("www"));
    const std::string refusal =
        "File Error: " + std::string(c.refused) + " names another file of this run!\n";

    const ProgramResult run = run_kovran(dir.path(), {c.article});
    const ProgramResult preview = run_kovran(dir.path(), {"--preview", c.article});
    const ProgramResult replace = run_kovran(dir.path(), {"--replace", "1", c.article});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, refusal), run.output));
    EXPECT_EQ(replace.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, refusal), replace.output));
    EXPECT_EQ(preview.exit_status, 1);
    EXPECT_TRUE(same_bytes(refusal, preview.output));
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(snapshot(dir.file("www")), web_before);
  }
  // The article itself is still posted, and previewed.
  EXPECT_EQ(run_kovran(dir.path(), {"--preview", "ARTICLE.TXT"}).exit_status, 0);
  EXPECT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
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
      same_bytes(expected_bulletin(Kind::ansi, setup, {kArticle}, false), dir.read("NEWS.ANS")));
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
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {}, true), dir.read("NEWS.ANS")));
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
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, setup, {kArticle}, false), dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ansi, setup, {kArticle}, false), dir.read("NEWS.ANS")));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ANS"));
}

}  // namespace
}  // namespace kovran::testing
