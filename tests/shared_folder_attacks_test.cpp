// A bulletin folder that other users may write in, as /tmp is (sticky and
// world-writable), and a second user, mallory, who tries to make a run as
// root write where she chooses, own what it writes, or show her a file she
// cannot read. Each attack is tried on real folders; the same runs without
// her still publish as before.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

const std::string kForeignLink = reason_line(
    "a link that user mallory made; kovran follows only links of the user running it or of root");
const std::string kEveryoneWrites = reason_line("a folder that every user may write");

// The second user, made on first use when the tests run as root.
std::optional<uid_t> mallory() {
  static const std::optional<uid_t> made = []() -> std::optional<uid_t> {
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (const passwd* found = getpwnam("mallory")) return found->pw_uid;
      // Tests run in parallel: another may be adding her right now.
      const int status = std::system(
          "useradd --system --no-create-home --shell /usr/sbin/nologin mallory >/dev/null 2>&1");
      if (status == -1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (const passwd* found = getpwnam("mallory")) return found->pw_uid;
    return std::nullopt;
  }();
  return made;
}

bool useradd_exists() {
  return access("/usr/sbin/useradd", X_OK) == 0 || access("/sbin/useradd", X_OK) == 0;
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool link;
};

std::optional<Owner> owner_of(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  return Owner{info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777),
               S_ISLNK(info.st_mode)};
}

// A board whose ASCII bulletin lies in the shared folder pub/ (mode 1777,
// root's), and a folder only root may enter, outside/, holding root's
// files. The ANSI bulletin and the run's own files stay in the working
// directory.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (program_on_windows()) GTEST_SKIP() << kLinuxLinksUnderWine;
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a second user and give her files";
    if (!useradd_exists()) GTEST_SKIP() << "no useradd to make the second user with";
    const std::optional<uid_t> uid = mallory();
    ASSERT_TRUE(uid) << "could not make the user mallory";
    mallory_ = *uid;
    ASSERT_EQ(mkdir(work.file("pub").c_str(), 0755), 0);
    ASSERT_EQ(chmod(work.file("pub").c_str(), 01777), 0);
    ASSERT_EQ(mkdir(work.file("outside").c_str(), 0700), 0);
    work.write("outside/passwd", kSecret);
    ASSERT_EQ(chmod(work.file("outside/passwd").c_str(), 0600), 0);
    setup.ascii_path = "pub/NEWS.ASC";
    write_setup(work, setup);
    work.write("ARTICLE.TXT", article.file());
  }

  // What mallory plants: her own link, or her own file.
  void plant_link(const std::string& name, const std::string& target) const {
    ASSERT_EQ(symlink(target.c_str(), work.file(name).c_str()), 0) << name;
    ASSERT_EQ(lchown(work.file(name).c_str(), mallory_, mallory_), 0) << name;
  }
  void plant_file(const std::string& name, const std::string& bytes, mode_t mode) const {
    work.write(name, bytes);
    ASSERT_EQ(chown(work.file(name).c_str(), mallory_, mallory_), 0) << name;
    ASSERT_EQ(chmod(work.file(name).c_str(), mode), 0) << name;
  }

  // Nothing of the board was written and root's file is as it was.
  void expect_untouched(const std::map<std::string, std::string>& before) const {
    EXPECT_EQ(snapshot(work.path()), before);
    EXPECT_EQ(snapshot(work.file("pub")), pub_before_);
    expect_untouched_secret();
  }
  void expect_untouched_secret() const {
    EXPECT_EQ(names_in(work.file("outside")), std::set<std::string>{"passwd"});
    EXPECT_TRUE(same_bytes(kSecret, work.read("outside/passwd")));
    const std::optional<Owner> secret = owner_of(work.file("outside/passwd"));
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->uid, 0u);
    EXPECT_EQ(secret->mode, 0600u);
  }

  void remember_pub() { pub_before_ = snapshot(work.file("pub")); }

  const std::string kSecret = "root:$6$secret:20000:0:99999:7:::\n";
  ScratchDir work;
  BoardSetup setup;
  const Article article{"Shared folders", {"A line of news."}, stamp_of(kWhen)};
  uid_t mallory_ = 0;
  std::map<std::string, std::string> pub_before_;
};

// Her link, as the bulletin or as a folder on its way, is not followed: the
// run stops before it writes anything.
TEST_F(SharedFolder, ALinkThatAnotherUserPlantedIsNotFollowed) {
  struct Case {
    const char* ascii_path;
    const char* link;
    const char* target;
  } cases[] = {
      {"pub/NEWS.ASC", "pub/NEWS.ASC", "../outside/passwd"},
      {"pub/NEWS.ASC", "pub/NEWS.ASC", "outside/passwd"},  // absolute below
      {"pub/board/passwd", "pub/board", "../outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii_path);
    BoardSetup board = setup;
    board.ascii_path = c.ascii_path;
    write_setup(work, board);
    const std::string target = c.target[0] == '.' ? c.target : work.file(c.target);
    plant_link(c.link, target);
    remember_pub();
    const std::map<std::string, std::string> before = snapshot(work.path());

    const ProgramResult run = run_kovran(work.path(), {"ARTICLE.TXT"});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, open_error(c.ascii_path) + kForeignLink), run.output));
    expect_untouched(before);
    ASSERT_EQ(unlink(work.file(c.link).c_str()), 0);
  }
}

// The same link made by the user running is the sysop's own: its target
// is replaced and the link stays. Made by the folder's owner, when that is
// another user, it is hers, and refused like any other.
TEST_F(SharedFolder, ALinkOfTheUserRunningIsFollowedAndOneOfTheFolderOwnerIsNot) {
  for (const bool folder_of_mallory : {false, true}) {
    SCOPED_TRACE(folder_of_mallory ? "mallory's folder and link" : "root's link");
    ScratchDir board;
    ASSERT_EQ(mkdir(board.file("pub").c_str(), 0755), 0);
    ASSERT_EQ(chmod(board.file("pub").c_str(), 01777), 0);
    ASSERT_EQ(mkdir(board.file("store").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../store/news.asc", board.file("pub/NEWS.ASC").c_str()), 0);
    if (folder_of_mallory) {
      ASSERT_EQ(chown(board.file("pub").c_str(), mallory_, mallory_), 0);
      ASSERT_EQ(lchown(board.file("pub/NEWS.ASC").c_str(), mallory_, mallory_), 0);
    }
    write_setup(board, setup);
    board.write("ARTICLE.TXT", article.file());
    const std::map<std::string, std::string> before = snapshot(board.path());

    const ProgramResult run = run_kovran(board.path(), {"ARTICLE.TXT"});

    EXPECT_EQ(snapshot(board.file("pub")),
              (std::map<std::string, std::string>{{"NEWS.ASC", "<link to ../store/news.asc>"}}));
    if (folder_of_mallory) {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_TRUE(
          same_bytes(transcript(kWhen, open_error("pub/NEWS.ASC") + kForeignLink), run.output));
      EXPECT_EQ(snapshot(board.path()), before);
      EXPECT_EQ(names_in(board.file("store")), std::set<std::string>{});
    } else {
      EXPECT_EQ(run.exit_status, 0) << run.output;
      EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false),
                             board.read("store/news.asc")));
    }
  }
}

// A bulletin file that she planted, hers and writable by all, is replaced
// by one that root owns, with the mode of any new file of the run (0666
// less its umask) rather than hers; the console says so once. Without her,
// the file root owns keeps what it had.
TEST_F(SharedFolder, APlantedBulletinBecomesTheFileOfTheUserRunning) {
  const std::string planted = "Her own bulletin\r\n";
  struct Case {
    const char* name;
    bool hers;
    mode_t mode;
    mode_t kept;
  } cases[] = {
      {"planted by mallory", true, 06666, 0640},
      {"root's own", false, 0604, 0604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hers) {
      plant_file("pub/NEWS.ASC", planted, c.mode);
    } else {
      work.write("pub/NEWS.ASC", planted);
      ASSERT_EQ(chmod(work.file("pub/NEWS.ASC").c_str(), c.mode), 0);
    }

    RunOptions options;
    options.umask = 027;
    const ProgramResult run = run_kovran(work.path(), {"ARTICLE.TXT"}, options);

    EXPECT_EQ(run.exit_status, 0) << run.output;
    const std::string warning =
        "Warning: pub/NEWS.ASC belonged to mallory, who may write in its folder; the new "
        "bulletin belongs to root.\n"
        "   (its mode and access list are not kept either: the new bulletin has mode 0640)\n";
    EXPECT_EQ(count_of(run.output, warning), c.hers ? 1u : 0u) << run.output;
    const std::optional<Owner> now = owner_of(work.file("pub/NEWS.ASC"));
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->link);
    EXPECT_EQ(now->uid, 0u);
    EXPECT_EQ(now->gid, 0u);
    EXPECT_EQ(now->mode, c.kept);
    const std::optional<std::string> bytes = work.read("pub/NEWS.ASC");
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("Shared folders"), std::string::npos);
    ASSERT_EQ(unlink(work.file("pub/NEWS.ASC").c_str()), 0);
    ASSERT_EQ(unlink(work.file("NEWS.ANS").c_str()), 0);
  }
}

// Her file under the name until the run opens it, then at once her link to
// a file in a folder only root may enter (through inotify, as she would do
// it): the run writes the bulletin where it resolved the name, over her
// link, and never creates or writes the file behind it. The run is stopped
// while she swaps; an attempt where it had published before she could is
// tried again.
TEST_F(SharedFolder, ALinkSwappedInAsTheRunOpensTheBulletinLeadsNowhere) {
  const std::string evil = work.file("outside/evil");
  // Long, so that the run is still reading it when she swaps.
  std::string fake = "\xCD\xCD\xB5 Fake \xC6\xCD\xCD POSTED: 12/21/26 at 10:00\r\n\r\n";
  for (int line = 0; line < 20000; ++line) fake += "* * * * * root touch PWNED #\r\n";
  ScratchDir outputs;
  int judged = 0;
  for (int attempt = 0; attempt < 20 && judged < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    plant_file("pub/NEWS.ASC", fake, 0666);
    // There, so that no rebuild from its twin opens NEWS.ASC again.
    work.write("NEWS.ANS", "The old ANSI bulletin\r\n");
    struct stat planted {};
    ASSERT_EQ(lstat(work.file("pub/NEWS.ASC").c_str(), &planted), 0);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, work.file("pub").c_str(), IN_OPEN), 0);
    RunOptions options;
    options.umask = 027;
    const pid_t pid = start_kovran(work.path(), {"ARTICLE.TXT"}, outputs.file("run.txt"), options);
    bool swapped = false;
    bool before_publishing = false;
    std::thread attacker([&] {
      alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
      for (;;) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          if (event->len == 0 || std::string(event->name) != "NEWS.ASC") continue;
          kill(pid, SIGSTOP);
          siginfo_t stopped{};
          waitid(P_PID, static_cast<id_t>(pid), &stopped, WSTOPPED | WNOWAIT);
          // Her file still has the name: the run has not published yet.
          struct stat info {};
          before_publishing =
              lstat(work.file("pub/NEWS.ASC").c_str(), &info) == 0 && info.st_ino == planted.st_ino;
          unlink(work.file("pub/NEWS.ASC").c_str());
          swapped = symlink(evil.c_str(), work.file("pub/NEWS.ASC").c_str()) == 0 &&
                    lchown(work.file("pub/NEWS.ASC").c_str(), mallory_, mallory_) == 0;
          kill(pid, SIGCONT);
          return;
        }
      }
    });

    const int exit_status = wait_for(pid);
    close(watch);  // ends the attacker if the run never opened the bulletin
    attacker.join();
    const std::string output = outputs.read("run.txt").value_or("");

    ASSERT_TRUE(swapped) << "the run never opened the bulletin:\n" << output;
    expect_untouched_secret();
    if (before_publishing) {
      ++judged;
      EXPECT_EQ(exit_status, 0) << output;
      const std::optional<Owner> now = owner_of(work.file("pub/NEWS.ASC"));
      ASSERT_TRUE(now);
      EXPECT_FALSE(now->link) << "her link is still there:\n" << output;
      EXPECT_EQ(now->uid, 0u);
      EXPECT_EQ(now->mode, 0640u) << "a new file of the run's, not hers";
    }
    ASSERT_EQ(unlink(work.file("pub/NEWS.ASC").c_str()), 0);
    ASSERT_EQ(unlink(work.file("NEWS.ANS").c_str()), 0);
  }
  EXPECT_GE(judged, 1) << "every run had published before she could swap";
}

// Anyone may replace a bulletin in a folder that everyone may write in
// without the sticky bit, at any moment, or the link or folder that leads
// to it: such a folder is refused outright, wherever it is on the way.
TEST_F(SharedFolder, AFolderThatEveryUserMayWriteInIsRefused) {
  ASSERT_EQ(mkdir(work.file("open").c_str(), 0755), 0);
  ASSERT_EQ(chmod(work.file("open").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(work.file("store").c_str(), 0755), 0);
  work.write("store/NEWS.ASC", "The old bulletin\r\n");
  ASSERT_EQ(symlink("../store/NEWS.ASC", work.file("open/LINKED.ASC").c_str()), 0);
  ASSERT_EQ(mkdir(work.file("open/inner").c_str(), 0755), 0);
  work.write("open/NEWS.ASC", "The old bulletin\r\n");
  for (const char* path : {"open/NEWS.ASC", "open/LINKED.ASC", "open/inner/NEWS.ASC"}) {
    SCOPED_TRACE(path);
    BoardSetup board = setup;
    board.ascii_path = path;
    write_setup(work, board);
    remember_pub();
    const std::map<std::string, std::string> before = snapshot(work.path());
    const std::map<std::string, std::string> open_before = snapshot(work.file("open"));

    const ProgramResult run = run_kovran(work.path(), {"ARTICLE.TXT"});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, open_error(path) + kEveryoneWrites), run.output));
    expect_untouched(before);
    EXPECT_EQ(snapshot(work.file("open")), open_before);
    EXPECT_TRUE(same_bytes("The old bulletin\r\n", work.read("store/NEWS.ASC")));
  }
}

// The run's inputs in a working directory that others may write in: her
// link under an input's name would put a file she cannot read into the
// bulletins everyone reads.
TEST_F(SharedFolder, ALinkPlantedAsAnInputIsNotRead) {
  ASSERT_EQ(chmod(work.path().c_str(), 01777), 0);
  struct Case {
    const char* input;
    bool extra_info;
    std::vector<std::string> args;
  } cases[] = {
      {"XTRAINFO.TXT", true, {}},
      {"LINKED.TXT", false, {"LINKED.TXT"}},
      {"KOVRAN.CFG", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    BoardSetup board = setup;
    board.extra_info = c.extra_info;
    write_setup(work, board);
    if (c.extra_info) {
      ASSERT_EQ(unlink(work.file("XTRAINFO.TXT").c_str()), 0);
    }
    if (std::string(c.input) == "KOVRAN.CFG") {
      ASSERT_EQ(unlink(work.file("KOVRAN.CFG").c_str()), 0);
    }
    plant_link(c.input, work.file("outside/passwd"));
    remember_pub();
    const std::map<std::string, std::string> before = snapshot(work.path());

    const ProgramResult run = run_kovran(work.path(), c.args);

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, open_error(c.input) + kForeignLink), run.output));
    EXPECT_EQ(run.output.find("secret"), std::string::npos);
    expect_untouched(before);
    ASSERT_EQ(unlink(work.file(c.input).c_str()), 0);
  }
}

}  // namespace
}  // namespace kovran::testing
