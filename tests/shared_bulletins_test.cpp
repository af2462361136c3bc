// What a run may not do to files it does not own, and runs that share one
// bulletin pair from different working directories. Anyone who can write in
// a working directory may plant a link under a name the run uses; the run
// (often started as root) must never write through it. A leftover temporary
// that is also linked into a published bulletin must never be truncated.
// Runs from several working directories that name one pair take turns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

using std::chrono::milliseconds;

Article headline_article(const std::string& headline) {
  return {headline, {"A line of news."}, stamp_of(kWhen)};
}

// ---------------------------------------------------------------------------
// Planted links

struct PlantedLink {
  const char* name;        // the name in the working directory
  bool target_exists;      // whether the link's target is a file already
  int exit_status;         // what the run gives
  bool bulletins_written;  // whether the run publishes
};

void PrintTo(const PlantedLink& c, std::ostream* out) {
  *out << c.name << (c.target_exists ? " to a file" : " to nothing");
}

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLink> {};

TEST_P(PlantedLinkTest, IsNeverWrittenThrough) {
  if (program_on_windows()) GTEST_SKIP() << kLinuxLinksUnderWine;
  const PlantedLink& c = GetParam();
  ScratchDir work;
  ScratchDir elsewhere;
  BoardSetup setup;
  write_setup(work, setup);
  const Article article = headline_article("Planted links go nowhere");
  work.write("ARTICLE.TXT", article.file());
  const std::string precious = "root's own file\n";
  if (c.target_exists) elsewhere.write("TARGET", precious);
  ASSERT_EQ(symlink(elsewhere.file("TARGET").c_str(), work.file(c.name).c_str()), 0);

  const ProgramResult run = run_kovran(work.path(), {"ARTICLE.TXT"});

  EXPECT_EQ(run.exit_status, c.exit_status) << run.output;
  if (c.target_exists) {
    EXPECT_TRUE(same_bytes(precious, elsewhere.read("TARGET")));
  } else {
    EXPECT_FALSE(elsewhere.exists("TARGET")) << "the run created the link's target";
  }
  if (c.bulletins_written) {
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false), work.read("NEWS.ASC")));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ansi, setup, {article}, false), work.read("NEWS.ANS")));
    EXPECT_FALSE(work.exists(c.name)) << "the temporary, or the link, stayed behind";
  } else {
    EXPECT_EQ(run.output.find(open_error(c.name)), run.output.find("File Error:")) << run.output;
    EXPECT_NE(run.output.find(open_error(c.name)), std::string::npos) << run.output;
    EXPECT_FALSE(work.exists("NEWS.ASC"));
    EXPECT_FALSE(work.exists("NEWS.ANS"));
  }
}

// A link under a temporary's name is removed and the temporary made anew;
// a link standing as the lock file is a failure to open the lock.
INSTANTIATE_TEST_SUITE_P(Names, PlantedLinkTest,
                         ::testing::Values(PlantedLink{"NEWSTEMP.ASC", true, 0, true},
                                           PlantedLink{"NEWSTEMP.ASC", false, 0, true},
                                           PlantedLink{"NEWSTEMP.ANS", true, 0, true},
                                           PlantedLink{"NEWSTEMP.ANS", false, 0, true},
                                           PlantedLink{"KOVRAN.LCK", true, 1, false},
                                           PlantedLink{"KOVRAN.LCK", false, 1, false}));

// A run killed after it published NEWS.ASC as a hard link to its temporary,
// before it removed the temporary: the next run must not truncate that
// file in place, or callers reading NEWS.ASC would see it emptied.
TEST(LeftoverTemporary, LinkedIntoThePublishedBulletinStaysWhole) {
  if (program_on_windows()) GTEST_SKIP() << "Kovran makes no hard links on Windows";
  ScratchDir work;
  BoardSetup setup;
  write_setup(work, setup);
  const Article first = headline_article("First news");
  work.write("FIRST.TXT", first.file());
  ASSERT_EQ(run_kovran(work.path(), {"FIRST.TXT"}).exit_status, 0);
  const std::string published = work.read("NEWS.ASC").value();
  for (const char* name : {"NEWSTEMP.ASC", "READER.ASC"}) {
    ASSERT_EQ(link(work.file("NEWS.ASC").c_str(), work.file(name).c_str()), 0) << name;
  }

  const Article second = headline_article("Second news");
  work.write("SECOND.TXT", second.file());
  const ProgramResult run = run_kovran(work.path(), {"SECOND.TXT"});

  EXPECT_EQ(run.exit_status, 0) << run.output;
  // READER.ASC is the old bulletin as a caller who opened it holds it.
  EXPECT_TRUE(same_bytes(published, work.read("READER.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {second, first}, false),
                         work.read("NEWS.ASC")));
  EXPECT_FALSE(work.exists("NEWSTEMP.ASC"));
}

// ---------------------------------------------------------------------------
// Runs from different working directories on one bulletin pair

constexpr int kFolders = 2;
constexpr int kRunsPerFolder = 10;

std::string shared_headline(int folder, int n) {
  return "From folder " + std::to_string(folder) + " article " + (n < 10 ? "0" : "") +
         std::to_string(n);
}

TEST(SharedBulletins, RunsFromTwoWorkingDirectoriesKeepEveryArticleOnce) {
  ScratchDir board;
  ScratchDir outputs;
  std::vector<std::unique_ptr<ScratchDir>> folders;
  BoardSetup setup;
  setup.ascii_path = board.file("NEWS.ASC");
  setup.ansi_path = board.file("NEWS.ANS");
  setup.keeping_days = 30;
  for (int f = 0; f < kFolders; ++f) {
    folders.push_back(std::make_unique<ScratchDir>());
    write_setup(*folders.back(), setup);
    for (int n = 1; n <= kRunsPerFolder; ++n) {
      folders.back()->write("ART" + std::to_string(n) + ".TXT",
                            headline_article(shared_headline(f, n)).file());
    }
  }

  std::vector<std::unique_ptr<StartedRun>> runs;
  std::vector<std::string> output_files;
  for (int n = 1; n <= kRunsPerFolder; ++n) {
    for (int f = 0; f < kFolders; ++f) {
      output_files.push_back(outputs.file("run" + std::to_string(f) + "-" + std::to_string(n)));
      runs.push_back(std::make_unique<StartedRun>(
          folders[f]->path(), std::vector<std::string>{"ART" + std::to_string(n) + ".TXT"},
          output_files.back()));
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i]->wait_within(milliseconds(30000)), 0)
        << read_file(output_files[i]).value_or("");
  }

  const std::optional<std::string> ascii = board.read("NEWS.ASC");
  const std::optional<std::string> ansi = board.read("NEWS.ANS");
  ASSERT_TRUE(ascii && ansi);
  for (const std::string* bulletin : {&*ascii, &*ansi}) {
    EXPECT_EQ(count_of(*bulletin, "POSTED:"), std::size_t{kFolders * kRunsPerFolder});
    for (int f = 0; f < kFolders; ++f) {
      for (int n = 1; n <= kRunsPerFolder; ++n) {
        EXPECT_EQ(count_of(*bulletin, shared_headline(f, n)), 1u) << shared_headline(f, n);
      }
    }
  }
  // Besides the bulletins, a run leaves there only the versions it replaced
  // and the folder's lock file, private to the runs' user where files have
  // owners and modes.
  EXPECT_EQ(names_in(board.path()),
            (std::set<std::string>{".kovran-lock", "NEWS.ANS", "NEWS.ANS.kovran-old", "NEWS.ASC",
                                   "NEWS.ASC.kovran-old"}));
  if (!program_on_windows()) {
    struct stat lock {};
    ASSERT_EQ(stat(board.file(".kovran-lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 07777, 0600U);
  }
}

// A run from another working directory holds the lock of the bulletin's
// folder: this run says whom it waits for and goes on once it is free.
TEST(SharedBulletins, RunWaitsForTheFolderOfItsBulletin) {
  if (program_on_windows()) {
    GTEST_SKIP()
        << "the test holds the folder's lock with flock(), which a Windows run does not see";
  }
  ScratchDir board;
  ScratchDir work;
  ScratchDir outputs;
  BoardSetup setup;
  setup.ascii_path = board.file("NEWS.ASC");
  setup.ansi_path = board.file("NEWS.ANS");
  write_setup(work, setup);
  const Article article = headline_article("Waited for the board");
  work.write("ARTICLE.TXT", article.file());

  // As another run holds it: its lock file in the board's folder.
  const int holder =
      open(board.file(".kovran-lock").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  StartedRun run(work.path(), {"ARTICLE.TXT"}, outputs.file("run.txt"));
  const std::string waiting =
      progress_line("Waiting for another run that writes " + setup.ascii_path + ".\n");
  bool said = false;
  for (const auto deadline = std::chrono::steady_clock::now() + milliseconds(10000);
       !said && std::chrono::steady_clock::now() < deadline;) {
    said = outputs.read("run.txt").value_or("").find(waiting) != std::string::npos;
    if (!said) std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_TRUE(said) << outputs.read("run.txt").value_or("");
  EXPECT_FALSE(board.exists("NEWS.ASC")) << "the run went on while the folder was held";
  close(holder);

  EXPECT_EQ(run.wait_within(milliseconds(10000)), 0) << outputs.read("run.txt").value_or("");
  EXPECT_TRUE(same_bytes(posting_transcript(waiting), outputs.read("run.txt")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false), board.read("NEWS.ASC")));
}

}  // namespace
}  // namespace kovran::testing
