// Paths that look harmless but name something else: another spelling of a
// file of the run, a FIFO, a file used as a folder; and a console reader
// that goes away.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "program_expectations.h"
#include "program_runner.h"

namespace kovran::testing {
namespace {

constexpr const char* kWhen = "2026-12-21 10:07:00";
const std::string kArticle = "Board news\r\nThe file areas moved.\r\n";

// The exit status, or nothing when the run was still going after `limit`
// (it is killed then).
std::optional<int> run_within(const ScratchDir& dir, const std::vector<std::string>& args,
                              std::chrono::seconds limit, std::string* output = nullptr) {
  const std::string out = dir.file("console.out");
  const pid_t pid = start_kovran(dir.path(), args, out);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (output != nullptr) *output = dir.read("console.out").value_or("");
  unlink(out.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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
    EXPECT_EQ(result.output, guard_refusal("bulletin", refused));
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
    dir.write(name, kArticle);
    const auto before = snapshot(dir.path());

    const ProgramResult result = run_kovran(dir.path(), {name});

    EXPECT_EQ(result.output, guard_refusal("article", name));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// Opening a FIFO waits for a writer; with the lock held, every later run
// would wait too.
TEST(OddPaths, AFifoWhereABulletinShouldBeIsLeftAloneWithoutWaiting) {
  ScratchDir dir;
  write_setup(dir, BoardSetup());
  ASSERT_EQ(::mkfifo(dir.file("NEWS.ASC").c_str(), 0644), 0);
  dir.write("ARTICLE.TXT", kArticle);

  std::string output;
  const std::optional<int> status =
      run_within(dir, {"ARTICLE.TXT"}, std::chrono::seconds(10), &output);

  ASSERT_TRUE(status.has_value()) << "the run waited on the FIFO";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(output, transcript(kWhen, "File Error: Error occured trying to read NEWS.ASC!\n" +
                                          progress_line("Posting NEW article to ASCII and ANSI "
                                                        "files.\n") +
                                          progress_line("Copying complete newspaper and Deleting "
                                                        "temporary files\n") +
                                          "File Error: Error occured trying to write "
                                          "NEWS.ASC!\n"));
  struct stat info {};
  ASSERT_EQ(::lstat(dir.file("NEWS.ASC").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_TRUE(dir.read("NEWS.ANS").has_value());
  EXPECT_NE(dir.read("NEWS.ANS")->find("Board news"), std::string::npos);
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
  EXPECT_EQ(result.output,
            transcript(kWhen, progress_line("Nothing copied: Placing NO NEWS notice.\n") +
                                  progress_line("Copying complete newspaper and Deleting "
                                                "temporary files\n") +
                                  "File Error: Error occured trying to write "
                                  "KOVRAN.CFG/NEWS.ASC!\n"));
  EXPECT_EQ(dir.read("KOVRAN.CFG"), setup.config_file());
  EXPECT_TRUE(dir.exists("NEWS.ANS"));
}

// `kovran | head -1` closes the pipe early; the run must still finish.
TEST(OddPaths, AConsoleReaderThatGoesAwayDoesNotStopTheRun) {
  ScratchDir dir;
  write_setup(dir, BoardSetup());
  dir.write("ARTICLE.TXT", kArticle);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);  // nobody reads
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (dup2(pipe_ends[1], STDOUT_FILENO) < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
    execl(KOVRAN_EXE, KOVRAN_EXE, "ARTICLE.TXT", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(pipe_ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(dir.read("NEWS.ASC").has_value());
  EXPECT_NE(dir.read("NEWS.ASC")->find("Board news"), std::string::npos);
  EXPECT_FALSE(dir.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ANS"));
}

}  // namespace
}  // namespace kovran::testing
