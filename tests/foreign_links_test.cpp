// Links that another user makes where she may write: in the board's folder
// that it shares with its staff group (2775), in the web server's own
// folder, in a folder she made in a sticky one. Each is made by a real
// account, with only the rights it has, and each would lead a run to write
// over, or read out, a file that only the user running may touch. The run,
// as root and as the board's own unprivileged user, follows none of them;
// links of its own user and of root it follows as ever.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "other_users.h"
#include "program_test_support.h"

namespace kovran::testing {
namespace {

std::string foreign_link(const std::string& owner) {
  return reason_line("a link that user " + owner +
                     " made; kovran follows only links of the user running it or of root");
}

// A line for each of the web fields, after the fifteen of `setup`.
std::string config_with_web(const BoardSetup& setup, const std::string& page,
                            const std::string& feed) {
  return setup.config_file() + page + "\r\n" + feed + "\r\nStaff board\r\n\r\n";
}

// Who runs: root, or the board's own user.
enum class Runner { root, board };

// A scratch folder holding
//   board/   the working directory and bulletin folder, the runner's,
//            group kovran-staff, mode 2775: the staff may write in it;
//   secret/  the runner's alone (0700), with passwd (0600) in it;
//   www/     the web server's user's own folder (0755);
//   drop/    root's sticky folder that every user may write in (1777).
class ForeignLinks : public ::testing::TestWithParam<Runner> {
 protected:
  void SetUp() override {
    if (program_on_windows()) GTEST_SKIP() << kLinuxLinksUnderWine;
    const std::optional<gid_t> staff = test_group(kStaffGroup);
    board_ = board_account();
    eve_ = staff_member();
    trent_ = other_member();
    if (!staff || !board_ || !eve_ || !trent_) GTEST_SKIP() << kNeedsRootForUsers;
    if (GetParam() == Runner::board) {
      runner_ = ProcessUser(*board_);
      web_user_ = *trent_;
    } else {
      web_user_ = *board_;
    }
    make_folders();
  }

  // The folders, fresh for each case: what one run did never shows in the next.
  void make_folders() {
    scratch_ = std::make_unique<ScratchDir>();
    ASSERT_EQ(chmod(scratch_->path().c_str(), 0755), 0);
    for (const char* folder : {"board", "secret", "www", "drop"}) {
      ASSERT_EQ(mkdir(scratch_->file(folder).c_str(), 0755), 0) << folder;
    }
    give(board(), runner_.uid, *test_group(kStaffGroup));
    ASSERT_EQ(chmod(board().c_str(), 02775), 0);
    give(secret(), runner_.uid, runner_.gid);
    ASSERT_EQ(chmod(secret().c_str(), 0700), 0);
    give(scratch_->file("www"), web_user_.uid, web_user_.gid);
    ASSERT_EQ(chmod(scratch_->file("drop").c_str(), 01777), 0);
    scratch_->write("secret/passwd", kSecret);
    give(scratch_->file("secret/passwd"), runner_.uid, runner_.gid);
    ASSERT_EQ(chmod(scratch_->file("secret/passwd").c_str(), 0600), 0);
  }

  std::string board() const { return scratch_->file("board"); }
  std::string secret() const { return scratch_->file("secret"); }

  // Writes `name` in the board's folder as the runner's own file.
  void board_file(const std::string& name, const std::string& bytes) const {
    scratch_->write("board/" + name, bytes);
    give(scratch_->file("board/" + name), runner_.uid, runner_.gid);
  }

  // Every folder of the scratch, each entry by its bytes or link target.
  std::map<std::string, std::map<std::string, std::string>> everything() const {
    std::map<std::string, std::map<std::string, std::string>> all;
    for (const std::string folder : {"board", "secret", "www", "drop"}) {
      all[folder] = snapshot(scratch_->file(folder));
      for (const auto& [name, what] : all[folder]) {
        if (what == "<folder>") {
          all[folder + "/" + name] = snapshot(scratch_->file(folder + "/" + name));
        }
      }
    }
    return all;
  }

  ProgramResult run(const std::vector<std::string>& args) const {
    return GetParam() == Runner::root ? run_kovran(board(), args)
                                      : run_kovran_as(runner_, board(), args);
  }

  const std::string kSecret = "root:$6$secret:20000:0:99999:7:::\n";
  const Article article{"Staff news", {"A line of news."}, stamp_of(kWhen)};
  std::unique_ptr<ScratchDir> scratch_;
  std::optional<TestUser> board_, eve_, trent_;
  ProcessUser runner_;  // root unless the board's user runs
  TestUser web_user_;   // owns www/: the board's user when root runs, else another
};

// Who makes the link.
enum class Attacker { staff, web_user };

struct Attack {
  const char* name;
  const char* ascii_path;
  const char* page_path;  // empty: no web page
  const char* feed_path;  // empty: no feed
  bool extra_info;
  std::vector<std::string> args;
  Attacker attacker;
  // What she runs in the board's folder; $SECRET is the folder only the
  // runner may enter.
  const char* commands;
  const char* refused;  // the path named by the File Error line
};

const Attack kAttacks[] = {
    {"the bulletin replaced by a link to the runner's file",
     "NEWS.ASC",
     "",
     "",
     false,
     {},
     Attacker::staff,
     "ln -sf \"$SECRET/passwd\" NEWS.ASC",
     "NEWS.ASC"},
    {"a link to a name not made yet in the runner's folder",
     "NEWS.ASC",
     "",
     "",
     false,
     {},
     Attacker::staff,
     "ln -sf \"$SECRET/cron-job\" NEWS.ASC",
     "NEWS.ASC"},
    {"a link as a folder on the way",
     "pub/NEWS.ASC",
     "",
     "",
     false,
     {},
     Attacker::staff,
     "ln -s \"$SECRET\" pub",
     "pub/NEWS.ASC"},
    {"the web page in the web server's folder",
     "NEWS.ASC",
     "../www/news.html",
     "",
     false,
     {},
     Attacker::web_user,
     "ln -sf \"$SECRET/passwd\" ../www/news.html",
     "../www/news.html"},
    {"the feed in the web server's folder",
     "NEWS.ASC",
     "../www/news.html",
     "../www/news.atom",
     false,
     {},
     Attacker::web_user,
     "ln -sf \"$SECRET/passwd\" ../www/news.atom",
     "../www/news.atom"},
    {"a folder she made in a sticky folder",
     "../drop/news/NEWS.ASC",
     "",
     "",
     false,
     {},
     Attacker::staff,
     "mkdir ../drop/news && ln -s \"$SECRET/passwd\" ../drop/news/NEWS.ASC",
     "../drop/news/NEWS.ASC"},
    {"the article",
     "NEWS.ASC",
     "",
     "",
     false,
     {"ARTICLE.TXT"},
     Attacker::staff,
     "ln -sf \"$SECRET/passwd\" ARTICLE.TXT",
     "ARTICLE.TXT"},
    {"the article in a folder she made in a sticky folder",
     "NEWS.ASC",
     "",
     "",
     false,
     {"../drop/in/ARTICLE.TXT"},
     Attacker::staff,
     "mkdir ../drop/in && ln -s \"$SECRET/passwd\" ../drop/in/ARTICLE.TXT",
     "../drop/in/ARTICLE.TXT"},
    {"KOVRAN.CFG",
     "NEWS.ASC",
     "",
     "",
     false,
     {},
     Attacker::staff,
     "ln -sf \"$SECRET/passwd\" KOVRAN.CFG",
     "KOVRAN.CFG"},
    {"XTRAINFO.TXT",
     "NEWS.ASC",
     "",
     "",
     true,
     {},
     Attacker::staff,
     "ln -sf \"$SECRET/passwd\" XTRAINFO.TXT",
     "XTRAINFO.TXT"},
};

// Her link stops the run before anything is written: the File Error line
// and whose link it is, exit status 1, every folder as she left it and the
// runner's file as it was, never shown.
TEST_P(ForeignLinks, ALinkOfAnotherUserStopsTheRunBeforeAnythingIsWritten) {
  for (const Attack& c : kAttacks) {
    SCOPED_TRACE(c.name);
    make_folders();
    BoardSetup setup;
    setup.ascii_path = c.ascii_path;
    setup.extra_info = c.extra_info;
    setup.extra_lines = {"Welcome."};
    board_file("KOVRAN.CFG", config_with_web(setup, c.page_path, c.feed_path));
    board_file("XTRAINFO.TXT", dos_lines(setup.extra_lines));
    board_file("ARTICLE.TXT", article.file());
    board_file("NEWS.ASC", "The old bulletin\r\n");
    board_file("NEWS.ANS", "The old bulletin\r\n");
    const TestUser& attacker = c.attacker == Attacker::staff ? *eve_ : web_user_;
    ASSERT_EQ(run_as(attacker, "cd " + board() + " && SECRET=" + secret() + " && " + c.commands),
              0);
    const auto before = everything();

    const ProgramResult result = run(c.args);

    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, open_error(c.refused) + foreign_link(attacker.name)),
                           result.output));
    EXPECT_EQ(result.output.find("secret"), std::string::npos);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(same_bytes(kSecret, scratch_->read("secret/passwd")));
    EXPECT_EQ(names_in(secret()), std::set<std::string>{"passwd"});
  }
}

// The same paths through links of the runner's own and of root's, in the
// same shared folder: followed, the bulletin written where they lead and
// the article and the configuration read through them.
TEST_P(ForeignLinks, LinksOfTheUserRunningAndOfRootAreFollowed) {
  struct Case {
    const char* link;  // in the board's folder
    const char* target;
  } links[] = {
      {"NEWS.ASC", "../store/news.asc"},      {"ansi", "../store"},
      {"ARTICLE.TXT", "../store/story.txt"},  {"KOVRAN.CFG", "../store/kovran.cfg"},
      {"XTRAINFO.TXT", "../store/extra.txt"},
  };
  std::vector<uid_t> owners = {runner_.uid};
  if (runner_.uid != 0) owners.push_back(0);
  for (const uid_t owner : owners) {
    SCOPED_TRACE(owner == 0 ? "root's links" : "the runner's own links");
    make_folders();
    ASSERT_EQ(mkdir(scratch_->file("store").c_str(), 0755), 0);
    give(scratch_->file("store"), runner_.uid, runner_.gid);
    BoardSetup setup;
    setup.ansi_path = "ansi/news.ans";
    setup.extra_info = true;
    setup.extra_lines = {"Welcome."};
    for (const auto& [name, bytes] :
         std::map<std::string, std::string>{{"store/kovran.cfg", setup.config_file()},
                                            {"store/extra.txt", dos_lines(setup.extra_lines)},
                                            {"store/story.txt", article.file()}}) {
      scratch_->write(name, bytes);
      give(scratch_->file(name), runner_.uid, runner_.gid);
    }
    for (const Case& c : links) {
      ASSERT_EQ(symlink(c.target, scratch_->file(std::string("board/") + c.link).c_str()), 0);
      give(scratch_->file(std::string("board/") + c.link), owner, owner);
    }

    const ProgramResult result = run({"ARTICLE.TXT"});

    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false),
                           scratch_->read("store/news.asc")));
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {article}, false),
                           scratch_->read("store/news.ans")));
    for (const Case& c : links) {
      EXPECT_EQ(snapshot(board())[c.link], std::string("<link to ") + c.target + ">");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsTheBoardsUser, ForeignLinks,
                         ::testing::Values(Runner::root, Runner::board),
                         [](const ::testing::TestParamInfo<Runner>& info) {
                           return info.param == Runner::root ? "Root" : "BoardUser";
                         });

}  // namespace
}  // namespace kovran::testing
