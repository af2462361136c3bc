// What a run does on Windows in place of what only POSIX has: a node that
// holds the bulletin open, a read-only bulletin, paths with backslashes and
// drive letters, path bytes in the active code page, and locks that other
// Windows processes meet. Each test runs only on the Windows program, and
// needs the support for helper programs of a cross build (the node is one).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

#ifdef KOVRAN_TEST_HELPERS_DIR

namespace kovran::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kNotWindows = "only the Windows program shares files this way";

// Why a run could not replace a bulletin that a node holds.
constexpr const char* kInUse =
    "The process cannot access the file because it is being used by another process";

Article headline_article(const std::string& headline) {
  return {headline, {"A line of news."}, stamp_of(kWhen)};
}

// A posting run at kWhen that carries one article of the same day over
// into each bulletin; `after_copying` as in posting_transcript().
std::string second_posting_transcript(const std::string& after_copying = "") {
  return transcript(kWhen, progress_line(kPosting) + progress_line(kept_report(Kind::ascii, 0, 3)) +
                               progress_line(kept_report(Kind::ansi, 0, 3)) +
                               progress_line(kCopying) + after_copying);
}

// Another Windows program that holds a file open as board software holds
// a bulletin it shows: reading, sharing for reading and writing but not
// for deletion. Let go after `hold`, or when the object goes.
class Node {
 public:
  Node(const std::string& directory, const std::string& name, milliseconds hold) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) {
      close(out[0]);
      close(out[1]);
      throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      if (chdir(directory.c_str()) != 0) _exit(127);
      const std::string millis = std::to_string(hold.count());
      const std::string program = helper_program("kovran_hold_file");
      execl(program.c_str(), program.c_str(), name.c_str(), millis.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // Wine can take a while to start a program.
    std::string said;
    pollfd ready{out[0], POLLIN, 0};
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (said.find("held") == std::string::npos && Clock::now() < until) {
      if (poll(&ready, 1, 1000) <= 0) continue;
      char buffer[64];
      const ssize_t got = read(out[0], buffer, sizeof buffer);
      if (got <= 0) break;
      said.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    holds_ = said.find("held") != std::string::npos;
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  bool holds_ = false;
};

// A board that has published one posting already.
struct PublishedBoard {
  ScratchDir work;
  BoardSetup setup;
  Article first = headline_article("First news");
  Article second = headline_article("Second news");
  std::string old_ascii;

  void publish_first() {
    write_setup(work, setup);
    work.write("FIRST.TXT", first.file());
    work.write("SECOND.TXT", second.file());
    ASSERT_EQ(run_kovran(work.path(), {"FIRST.TXT"}).exit_status, 0);
    old_ascii = work.read("NEWS.ASC").value();
  }
};

TEST(WindowsNodes, ABulletinHeldOpenIsTriedForTenSecondsThenKeptWhole) {
  if (!program_on_windows()) GTEST_SKIP() << kNotWindows;
  PublishedBoard board;
  ASSERT_NO_FATAL_FAILURE(board.publish_first());
  const Node node(board.work.path(), "NEWS.ASC", std::chrono::seconds(120));
  ASSERT_TRUE(node.holds());

  const auto start = Clock::now();
  const ProgramResult run = run_kovran(board.work.path(), {"SECOND.TXT"});
  const auto took = Clock::now() - start;

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(same_bytes(second_posting_transcript(write_error("NEWS.ASC") + reason_line(kInUse)),
                         run.output));
  EXPECT_GE(took, std::chrono::seconds(10));
  EXPECT_TRUE(same_bytes(board.old_ascii, board.work.read("NEWS.ASC")));
  // The other bulletin is published.
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ansi, board.setup, {board.second, board.first}, false),
                 board.work.read("NEWS.ANS")));
  // Only the bulletin replaced keeps a version beside it, so that --undo
  // puts back what this run replaced and nothing of the run before.
  EXPECT_EQ(names_in(board.work.path()),
            (std::set<std::string>{"FIRST.TXT", "SECOND.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                   ".kovran-lock", "NEWS.ASC", "NEWS.ANS", "NEWS.ANS.kovran-old"}));
}

TEST(WindowsNodes, ABulletinLetGoWithinTheTenSecondsIsReplaced) {
  if (!program_on_windows()) GTEST_SKIP() << kNotWindows;
  PublishedBoard board;
  ASSERT_NO_FATAL_FAILURE(board.publish_first());
  const Node node(board.work.path(), "NEWS.ASC", std::chrono::seconds(8));
  ASSERT_TRUE(node.holds());

  const ProgramResult run = run_kovran(board.work.path(), {"SECOND.TXT"});

  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(same_bytes(second_posting_transcript(), run.output));
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    EXPECT_TRUE(same_bytes(expected_bulletin(kind, board.setup, {board.second, board.first}, false),
                           board.work.read(kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS")));
  }
}

TEST(WindowsNodes, ARunWaitsForTheLocksThatAnotherRunHolds) {
  if (!program_on_windows()) GTEST_SKIP() << kNotWindows;
  // Two working directories share one bulletin pair in a third folder.
  ScratchDir shared;
  ScratchDir first_dir;
  ScratchDir second_dir;
  BoardSetup setup;
  setup.ascii_path = shared.file("NEWS.ASC");
  setup.ansi_path = shared.file("NEWS.ANS");
  const Article article = headline_article("Shared news");
  for (const ScratchDir* dir : {&first_dir, &second_dir}) {
    write_setup(*dir, setup);
    dir->write("ARTICLE.TXT", article.file());
  }
  ASSERT_EQ(run_kovran(first_dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  // The first run holds both its locks for the ten seconds that a node
  // keeps it from publishing.
  auto node = std::make_unique<Node>(shared.path(), "NEWS.ASC", std::chrono::seconds(60));
  ASSERT_TRUE(node->holds());
  StartedRun holder(first_dir.path(), {"ARTICLE.TXT"}, first_dir.file("holder.out"));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  StartedRun same_directory(first_dir.path(), {}, first_dir.file("same.out"));
  StartedRun other_directory(second_dir.path(), {}, second_dir.file("other.out"));
  EXPECT_EQ(holder.wait_within(std::chrono::seconds(60)), std::optional<int>(1));
  node.reset();
  EXPECT_EQ(same_directory.wait_within(std::chrono::seconds(60)), std::optional<int>(0));
  EXPECT_EQ(other_directory.wait_within(std::chrono::seconds(60)), std::optional<int>(0));

  const std::string same = first_dir.read("same.out").value_or("");
  const std::string other = second_dir.read("other.out").value_or("");
  EXPECT_NE(same.find("Waiting for another run in this directory to finish."), std::string::npos)
      << same;
  EXPECT_NE(other.find("Waiting for another run that writes " + setup.ascii_path + "."),
            std::string::npos)
      << other;
}

TEST(WindowsFiles, AReadOnlyBulletinStaysReadOnly) {
  if (!program_on_windows()) GTEST_SKIP() << kNotWindows;
  PublishedBoard board;
  ASSERT_NO_FATAL_FAILURE(board.publish_first());
  // Wine shows a file without write permission as read-only.
  ASSERT_EQ(chmod(board.work.file("NEWS.ASC").c_str(), 0444), 0);

  const ProgramResult run = run_kovran(board.work.path(), {"SECOND.TXT"});

  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, board.setup, {board.second, board.first}, false),
                 board.work.read("NEWS.ASC")));
  EXPECT_EQ(mode_of(board.work.file("NEWS.ASC")) & 0222, 0) << "no longer read-only";
  EXPECT_NE(mode_of(board.work.file("NEWS.ANS")) & 0200, 0) << "made read-only";
}

// A path as Windows spells it: backslashes, and "Z:", which Wine maps to
// the root of this machine's file system.
std::string windows_spelling(const std::string& path) {
  std::string result = "Z:" + path;
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
}

TEST(WindowsFiles, TakesBackslashesAndDriveLettersInEveryPath) {
  if (!program_on_windows()) GTEST_SKIP() << kNotWindows;
  ScratchDir work;
  std::filesystem::create_directory(work.file("out"));
  std::filesystem::create_directory(work.file("in"));
  struct Case {
    std::string ascii_config;
    std::string ansi_config;
    std::string article_argument;
  };
  const Case cases[] = {
      {"out\\NEWS.ASC", windows_spelling(work.file("out/NEWS.ANS")), "in\\ARTICLE.TXT"},
      {windows_spelling(work.file("out")) + "\\NEWS.ASC", "out/NEWS.ANS",
       windows_spelling(work.file("in/ARTICLE.TXT"))},
      // Relative to the drive's own working directory, which is `work`.
      {"Z:out\\NEWS.ASC", ".\\out\\..\\out\\NEWS.ANS", "Z:in\\ARTICLE.TXT"},
  };
  const Article article = headline_article("Paths of Windows");
  work.write("in/ARTICLE.TXT", article.file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii_config + " | " + c.ansi_config + " | " + c.article_argument);
    std::filesystem::remove(work.file("out/NEWS.ASC"));
    std::filesystem::remove(work.file("out/NEWS.ANS"));
    BoardSetup setup;
    setup.ascii_path = c.ascii_config;
    setup.ansi_path = c.ansi_config;
    write_setup(work, setup);

    const ProgramResult run = run_kovran(work.path(), {c.article_argument});

    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_TRUE(same_bytes(posting_transcript(), run.output));
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false),
                           work.read("out/NEWS.ASC")));
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {article}, false),
                           work.read("out/NEWS.ANS")));
    EXPECT_EQ(names_in(work.file("out")),
              (std::set<std::string>{".kovran-lock", "NEWS.ASC", "NEWS.ANS"}));
  }
}

TEST(WindowsFiles, ReadsPathBytesInTheActiveCodePage) {
  if (!program_on_windows()) GTEST_SKIP() << kNotWindows;
  ScratchDir work;
  BoardSetup setup;
  // E acute in code page 1252, the active code page of Wine's English
  // locale. Wine names the files on disk in the locale's character set,
  // UTF-8 here, and hands the program its command line in the code page.
  setup.ascii_path = "CAF\xC9.ASC";
  setup.ansi_path = "CAF\xC9.ANS";
  write_setup(work, setup);
  const Article article = headline_article("Caf\xE9 news");
  work.write("NOUVELLE\xC3\x89.TXT", article.file());
  RunOptions options;
  options.environment = {{"LC_ALL", "C.UTF-8"}};

  const ProgramResult run = run_kovran(work.path(), {"NOUVELLE\xC3\x89.TXT"}, options);

  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(same_bytes(posting_transcript(), run.output));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false),
                         work.read("CAF\xC3\x89.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {article}, false),
                         work.read("CAF\xC3\x89.ANS")));
}

TEST(WindowsFiles, RefusesTwoBulletinNamesThatWindowsTakesForOne) {
  if (!program_on_windows()) GTEST_SKIP() << kNotWindows;
  ScratchDir work;
  BoardSetup setup;
  setup.ascii_path = "NEWS.TXT";
  setup.ansi_path = "news.txt.";
  write_setup(work, setup);
  work.write("ARTICLE.TXT", headline_article("One file").file());

  const ProgramResult run = run_kovran(work.path(), {"ARTICLE.TXT"});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(same_bytes(
      transcript(kWhen, "File Error: bulletin path news.txt. names another file of this run!\n"),
      run.output));
  EXPECT_EQ(names_in(work.path()), (std::set<std::string>{"ARTICLE.TXT", "KOVRAN.CFG"}));
}

}  // namespace
}  // namespace kovran::testing

#endif  // KOVRAN_TEST_HELPERS_DIR
