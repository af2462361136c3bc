// Locks that no other user can hold. A member of the board's staff, who may
// read its working folder, its bulletin folder and its web folder, holds
// flock on every name there that she can open while a run goes on: the run
// must not wait for her. And a run that another run holds up waits no
// longer than --wait says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "other_users.h"
#include "program_test_support.h"

namespace kovran::testing {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

Article news(const std::string& headline) {
  return {headline, {"A line of news."}, stamp_of(kWhen)};
}

// The board's three folders under one that every user may pass through.
struct Board {
  ScratchDir top;
  std::string work = top.file("work");
  std::string bulletins = top.file("board");
  std::string web = top.file("web");
  BoardSetup setup;

  // Each folder belongs to `owner` and the staff group, which may read it.
  Board(uid_t owner, gid_t staff) {
    ::chmod(top.path().c_str(), 0755);
    for (const std::string* folder : {&work, &bulletins, &web}) {
      ::mkdir(folder->c_str(), 0750);
      give(*folder, owner, staff);
    }
    setup.ascii_path = bulletins + "/NEWS.ASC";
    setup.ansi_path = bulletins + "/NEWS.ANS";
    write_file(work + "/KOVRAN.CFG",
               setup.config_file() + web + "/news.html\r\n" + web + "/news.atom\r\n");
    write_file(work + "/FIRST.TXT", news("First news").file());
    write_file(work + "/SECOND.TXT", news("Second news").file());
  }

  // The folders and everything in them.
  std::vector<std::string> every_name() const {
    std::vector<std::string> names;
    for (const std::string* folder : {&work, &bulletins, &web}) {
      names.push_back(*folder);
      for (const std::string& name : names_in(*folder)) names.push_back(*folder + "/" + name);
    }
    return names;
  }
};

// Whether some process holds flock on `path`.
bool lock_is_held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// A user who holds flock (util-linux flock) on each of `names` that she can
// open, in the background, until this is destroyed.
class Holder {
 public:
  Holder(const TestUser& user, const std::vector<std::string>& names) {
    give(hers_.path(), user.uid, user.gid);
    std::ostringstream script;
    script << "exec </dev/null >/dev/null 2>&1\n"
           << "for f in";
    for (const std::string& name : names) script << " '" << name << "'";
    script << "; do\n"
           << "  if [ -r \"$f\" ] && exec {fd}<\"$f\" && flock -x -n \"$fd\"; then\n"
           << "    echo \"$f\" >> '" << hers_.file("held") << "'\n"
           << "  fi\n"
           << "done\n"
           << "echo $$ > '" << hers_.file("pid.new") << "'\n"
           << "mv '" << hers_.file("pid.new") << "' '" << hers_.file("pid") << "'\n"
           << "exec sleep 300\n";
    write_file(scripts_.file("hold.sh"), script.str());
    ::chmod(scripts_.path().c_str(), 0755);
    ::chmod(scripts_.file("hold.sh").c_str(), 0644);
    run_as(user, "bash '" + scripts_.file("hold.sh") + "' &");
    for (const auto deadline = SteadyClock::now() + milliseconds(10000);
         !hers_.exists("pid") && SteadyClock::now() < deadline;) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    pid_ = std::atoi(hers_.read("pid").value_or("0").c_str());
  }
  ~Holder() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool holding() const { return pid_ > 0; }
  std::set<std::string> held() const {
    std::set<std::string> names;
    std::istringstream lines(hers_.read("held").value_or(""));
    for (std::string line; std::getline(lines, line);) names.insert(line);
    return names;
  }

 private:
  ScratchDir hers_;
  ScratchDir scripts_;
  pid_t pid_ = 0;
};

// `runner` (null: the test's own root) keeps a board whose folders the staff
// may read; Eve of the staff holds every name she can open there.
void run_while_staff_holds_everything(const TestUser* runner) {
  const std::optional<TestUser> eve = staff_member();
  const std::optional<gid_t> staff = test_group(kStaffGroup);
  ASSERT_TRUE(eve && staff);
  Board board(runner != nullptr ? runner->uid : 0, *staff);
  const RunOptions options;
  ASSERT_EQ(wait_for(start_kovran(board.work, {"FIRST.TXT"}, board.top.file("first.out"), options,
                                  runner)),
            0)
      << board.top.read("first.out").value_or("");

  Holder holder(*eve, board.every_name());
  ASSERT_TRUE(holder.holding());
  const std::set<std::string> held = holder.held();
  // She holds what she may read, the folders among them ...
  for (const std::string& name :
       {board.work, board.bulletins, board.web, board.bulletins + "/NEWS.ASC",
        board.bulletins + "/NEWS.ANS", board.web + "/news.html", board.web + "/news.atom"}) {
    EXPECT_EQ(held.count(name), 1U) << name << " is not held";
  }
  EXPECT_TRUE(lock_is_held(board.bulletins)) << "flock on the folder itself";
  // ... but no lock file of the run.
  for (const std::string& lock : {board.work + "/KOVRAN.LCK", board.bulletins + "/.kovran-lock",
                                  board.web + "/.kovran-lock"}) {
    EXPECT_EQ(held.count(lock), 0U) << lock;
    struct stat info {};
    EXPECT_EQ(::stat(lock.c_str(), &info), 0) << lock;
    EXPECT_EQ(info.st_mode & 07777, 0600U) << lock;
    EXPECT_EQ(info.st_uid, runner != nullptr ? runner->uid : 0U) << lock;
  }

  StartedRun run(board.work, {"SECOND.TXT"}, board.top.file("second.out"), options, runner);
  EXPECT_EQ(run.wait_within(milliseconds(15000)), std::optional<int>(0))
      << "the run waited for her:\n"
      << board.top.read("second.out").value_or("");
  const std::string ascii = read_file(board.bulletins + "/NEWS.ASC").value_or("");
  EXPECT_NE(ascii.find("Second news"), std::string::npos);
  EXPECT_NE(read_file(board.web + "/news.html").value_or("").find("Second news"),
            std::string::npos);
}

TEST(LockHolders, ARunAsRootDoesNotWaitForAStaffMemberWhoHoldsWhatSheCanOpen) {
  if (program_on_windows()) GTEST_SKIP() << "Windows programs have no such owners";
  if (!staff_member()) GTEST_SKIP() << kNeedsRootForUsers;
  run_while_staff_holds_everything(nullptr);
}

TEST(LockHolders, ARunAsTheBoardsUserDoesNotWaitForAStaffMemberWhoHoldsWhatSheCanOpen) {
  if (program_on_windows()) GTEST_SKIP() << "Windows programs have no such owners";
  const std::optional<TestUser> board = board_account();
  if (!board || !staff_member()) GTEST_SKIP() << kNeedsRootForUsers;
  run_while_staff_holds_everything(&*board);
}

// A run that reads its article from a pipe holds its locks until the pipe
// is closed: a real run that holds up the others.
TEST(LockHolders, ARunHeldUpByAnotherGivesUpAfterItsWait) {
  if (program_on_windows()) {
    GTEST_SKIP() << "the held-up run is told apart by flock(), which Windows runs do not take";
  }
  ScratchDir work;
  ScratchDir elsewhere;  // a second working directory with the same bulletins
  ScratchDir board;
  ScratchDir outputs;
  BoardSetup setup;
  setup.ascii_path = board.file("NEWS.ASC");
  setup.ansi_path = board.file("NEWS.ANS");
  write_setup(work, setup);
  write_setup(elsewhere, setup);
  const std::string pipe = outputs.file("article");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Held open for writing, so that the run's read waits for the article.
  const int writer = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  RunOptions from_pipe;
  from_pipe.standard_input = pipe;
  StartedRun holder(work.path(), {"-"}, outputs.file("holder.out"), from_pipe);
  bool holding = false;
  for (const auto deadline = SteadyClock::now() + milliseconds(10000);
       !holding && SteadyClock::now() < deadline;) {
    holding = lock_is_held(work.file("KOVRAN.LCK")) && lock_is_held(board.file(".kovran-lock"));
    if (!holding) std::this_thread::sleep_for(milliseconds(5));
  }
  ASSERT_TRUE(holding) << outputs.read("holder.out").value_or("");

  const std::string directory_waiting =
      progress_line("Waiting for another run in this directory to finish.\n");
  const std::string folder_waiting =
      progress_line("Waiting for another run that writes " + setup.ascii_path + ".\n");
  const struct {
    const char* name;
    const ScratchDir* dir;
    std::vector<std::string> args;
    std::string said;  // after the date line
    milliseconds least;
  } cases[] = {
      {"one second, same folder",
       &work,
       {"--wait=1"},
       directory_waiting +
           "File Error: Error occured trying to lock KOVRAN.LCK!\n"
           "   (another run held the lock for 1 second; --wait=SECONDS waits longer)\n",
       milliseconds(1000)},
      {"at once, same folder",
       &work,
       {"--wait=0", "--remove", "1"},
       directory_waiting + "File Error: Error occured trying to lock KOVRAN.LCK!\n"
                           "   (another run holds the lock; --wait=SECONDS waits for it)\n",
       milliseconds(0)},
      {"two seconds, shared bulletins",
       &elsewhere,
       {"--wait=2"},
       folder_waiting + "File Error: Error occured trying to lock " + board.file(".kovran-lock") +
           "!\n   (another run held the lock for 2 seconds; --wait=SECONDS waits longer)\n",
       milliseconds(2000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = outputs.file("waiter.out");
    const auto started = SteadyClock::now();
    StartedRun waiter(c.dir->path(), c.args, out);
    EXPECT_EQ(waiter.wait_within(milliseconds(10000)), std::optional<int>(1));
    EXPECT_GE(SteadyClock::now() - started, c.least);
    EXPECT_TRUE(
        same_bytes(kBanner + "\nPOSTING DATE & TIME: 12/21/26 at 10:07\n\n" + c.said + completion(),
                   read_file(out)));
  }
  EXPECT_FALSE(board.exists("NEWS.ASC")) << "a run went on while another held the bulletins";

  // The held-up run goes on once its article comes.
  const std::string article = news("Waited for").file();
  ASSERT_EQ(::write(writer, article.data(), article.size()), static_cast<ssize_t>(article.size()));
  ::close(writer);
  EXPECT_EQ(holder.wait_within(milliseconds(10000)), std::optional<int>(0))
      << outputs.read("holder.out").value_or("");
  EXPECT_NE(board.read("NEWS.ASC").value_or("").find("Waited for"), std::string::npos);
}

}  // namespace
}  // namespace kovran::testing
