// Publishing on the real file system: each bulletin is replaced whole, by
// rename, keeping its mode, its access list and other extended attributes
// (as the web page and the feed keep theirs) and any symbolic link in front
// of it, and a bulletin that cannot be written does not stop the other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace fs = std::filesystem;
namespace {

// Runs the built program in a scratch directory and checks three results: the console text, the
// exit status and the files left behind. A test writes KOVRAN.CFG through write_setup(), puts old
// bulletins, links or leftovers in place, runs kovran to its end and compares bytes with
// expected_bulletin(). What must survive the run, such as a mode, an inode or the text of
// access_of(), has to be recorded or set before that run. The access list tests take their second
// user from board_user() and call the system's tools through shell().
Article board_news() {
  return {"Board news", {"The file areas moved.", "Uploads are checked daily."}, stamp_of(kWhen)};
}

// One of the two paths lies in a folder that does not exist. The test tells which by looking for a
// slash, so a new case must keep the slash out of the other path.
struct MissingFolderCase {
  const char* name;
  std::string ascii_path;
  std::string ansi_path;
};

class PublishingIntoMissingFolder : public ::testing::TestWithParam<MissingFolderCase> {};

TEST_P(PublishingIntoMissingFolder, WritesTheOtherBulletinAndReportsThisOne) {
  const MissingFolderCase& c = GetParam();
  ScratchDir dir;
  BoardSetup setup = all_on();
  setup.ascii_path = c.ascii_path;
  setup.ansi_path = c.ansi_path;
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", board_news().file());

  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});

  const bool ascii_lost = c.ascii_path.find('/') != std::string::npos;
  const std::string& lost = ascii_lost ? c.ascii_path : c.ansi_path;
  const std::string& written = ascii_lost ? c.ansi_path : c.ascii_path;
  const std::string field = ascii_lost ? "1 (ASCII bulletin)" : "2 (ANSI bulletin)";
  EXPECT_TRUE(same_bytes(posting_transcript("Warning: KOVRAN.CFG line " + field +
                                                ": the folder \"gone\" does not exist; the path "
                                                "is used as it is.\n",
                                            write_error(lost) + kNoSuchFile),
                         result.output));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(same_bytes(
      expected_bulletin(ascii_lost ? Kind::ansi : Kind::ascii, setup, {board_news()}, false),
      dir.read(written)));
  // No folder made for it, no temporary left in the working directory.
  std::map<std::string, std::string> entries = snapshot(dir.path());
  entries.erase(written);
  EXPECT_EQ(entries, (std::map<std::string, std::string>{
                         {"ARTICLE.TXT", board_news().file()},
                         {"KOVRAN.CFG", setup.config_file()},
                         {"KOVRAN.LCK", ""},
                         {".kovran-lock", ""},
                         {"XTRAINFO.TXT", dir.read("XTRAINFO.TXT").value()}}));
}

INSTANTIATE_TEST_SUITE_P(Publishing, PublishingIntoMissingFolder,
                         ::testing::Values(MissingFolderCase{"Ascii", "gone/NEWS.ASC", "NEWS.ANS"},
                                           MissingFolderCase{"Ansi", "NEWS.ASC", "gone/NEWS.ANS"}),
                         [](const ::testing::TestParamInfo<MissingFolderCase>& info) {
                           // The name becomes the last part of the test's full name, so it must be
                           // unique in the suite and hold letters, digits or underscores.
                           return std::string(info.param.name);
                         });

TEST(Publishing, KeepsTheModeOfTheBulletinItReplaces) {
  if (program_on_windows())
    GTEST_SKIP() << "Windows has no permission bits (the read-only case is in windows_test)";
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  dir.write("NEWS.ASC", "old\r\n");
  dir.write("NEWS.ANS", "old\r\n");
  ASSERT_EQ(chmod(dir.file("NEWS.ASC").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.file("NEWS.ANS").c_str(), 0640), 0);

  const ProgramResult result = run_kovran(dir.path(), {});

  EXPECT_TRUE(same_bytes(notice_transcript(), result.output));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {}, true), dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {}, true), dir.read("NEWS.ANS")));
  EXPECT_EQ(mode_of(dir.file("NEWS.ASC")), 0444);
  EXPECT_EQ(mode_of(dir.file("NEWS.ANS")), 0640);
}

// A status of -1 means that the command could not be started or did not exit by itself, for
// instance because a signal ended it.
struct Shell {
  int status = -1;
  std::string output;  // standard output and error
};

// Runs the command line through popen() with standard error folded into the output, so that a test
// can search the tools' messages too.
Shell shell(const std::string& command) {
  Shell result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // The pipe is read to its end before pclose(); a command with more output than the pipe holds
  // would otherwise still be waiting to write.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.output.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  // pclose() gives a wait status, not an exit code: a command that exits with 1 yields 256 here,
  // which WEXITSTATUS turns back into 1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The board's user that an access list lets in, made for these tests when
// they run as root (as CI runs them); nothing otherwise.
std::optional<std::string> board_user() {
  const std::string name = "kovran-bbs";
  // Looking the name up comes first in each pass, so a user made by the pass before, or by a test
  // running in parallel, is found and returned. It also means that a run without root gets the
  // name when the user already exists.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (::getpwnam(name.c_str()) != nullptr) return name;
    if (::geteuid() != 0) return std::nullopt;
    // Another test may be making it at the same moment.
    if (shell("useradd --system --no-create-home --shell /usr/sbin/nologin " + name).status != 0) {
      // Only a failed useradd waits, so twenty failures cost about a second before the function
      // gives up.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Reached as root too, when useradd keeps failing; the callers then skip their test.
  return std::nullopt;
}

// A bulletin's access list, numeric, and every extended attribute it has
// (the list and a security label among them), as getfacl and getfattr say.
std::string access_of(const std::string& path) {
  // Numeric ids let the tests search for a uid, and --match=- widens the dump from the user
  // attributes to the rest, system.posix_acl_access included. The two outputs are joined into one
  // string, which can be compared before and after a run.
  return shell("getfacl --absolute-names --numeric --omit-header " + path).output +
         shell("getfattr --absolute-names --dump --match=- " + path).output;
}

// Each file a run replaces, the bulletins and the web page and the feed,
// keeps its access list and its attributes: a web server that the list
// lets read the page still may after the run.
TEST(Publishing, KeepsTheAccessListAndExtendedAttributesOfEachFileItReplaces) {
  if (program_on_windows()) GTEST_SKIP() << "Windows keeps its access list by the rename";
  const std::optional<std::string> user = board_user();
  if (!user) GTEST_SKIP() << "making the board's user needs root";
  ScratchDir dir;
  BoardSetup setup;
  setup.page_path = "news.html";
  setup.feed_path = "news.atom";
  write_setup(dir, setup);
  const Article first{"Board news", {"The file areas moved."}, stamp_of("2026-12-20 10:00:00")};
  dir.write("ARTICLE.TXT", first.file());
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}, {"2026-12-20 10:00:00"}).exit_status, 0);
  // Files that are the sysop's alone, and the board's user's through the
  // list; the others have no list. Each carries an attribute of the sysop's.
  struct File {
    const char* name;
    const char* listed;  // what the list gives the board's user, if any
    const char* shown;   // as getfacl shows that
    int mode;            // after the run: the list's mask in the group bits
  } files[] = {
      {"NEWS.ASC", "rw", "rw-", 0660},
      {"NEWS.ANS", nullptr, nullptr, 0644},
      {"news.html", "r", "r--", 0640},
      {"news.atom", nullptr, nullptr, 0644},
  };
  const std::string uid = std::to_string(::getpwnam(user->c_str())->pw_uid);
  std::map<std::string, std::string> before;
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir.file(f.name);
    ASSERT_EQ(chmod(path.c_str(), f.listed ? 0600 : 0644), 0);
    if (f.listed) {
      const Shell listed = shell("setfacl -m u:" + *user + ":" + f.listed + " " + path);
      if (listed.output.find("not supported") != std::string::npos) {
        GTEST_SKIP() << "the scratch folder's file system keeps no access lists";
      }
      ASSERT_EQ(listed.status, 0) << listed.output;
    }
    ASSERT_EQ(shell("setfattr -n user.board -v main " + path).status, 0);
    before[f.name] = access_of(path);
    ASSERT_NE(before[f.name].find("user.board=\"main\""), std::string::npos) << before[f.name];
    if (f.listed) {
      ASSERT_NE(before[f.name].find("user:" + uid + ":" + f.shown), std::string::npos)
          << before[f.name];
    } else {
      ASSERT_EQ(before[f.name].find("posix_acl_access"), std::string::npos) << before[f.name];
    }
  }
  // New files in the folder now get a list of their own from it, which the
  // files without one must not take.
  ASSERT_EQ(shell("setfacl -d -m u:" + *user + ":rwx " + dir.path()).status, 0);

  const Article second{"New files", {"Area 3 has new files."}, stamp_of(kWhen)};
  dir.write("ARTICLE.TXT", second.file());
  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});

  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {second, first}, false),
                         dir.read("NEWS.ASC")));
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_NE(dir.read(f.name)->find("Area 3 has new files."), std::string::npos);
    EXPECT_EQ(access_of(dir.file(f.name)), before[f.name]);
    EXPECT_EQ(mode_of(dir.file(f.name)), f.mode);
  }
}

// Another user's file in a folder that every user may write in, sticky as
// /tmp is, may have been planted there: the new bulletin or web page takes
// neither her ownership nor an access list or attribute of her choosing.
TEST(Publishing, TakesNoAccessListFromAFileAnotherUserPlanted) {
  if (program_on_windows()) GTEST_SKIP() << "Windows keeps its access list by the rename";
  const std::optional<std::string> user = board_user();
  if (!user || ::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
  const uid_t planter = ::getpwnam(user->c_str())->pw_uid;
  ScratchDir dir;
  BoardSetup setup;
  setup.ascii_path = "pub/NEWS.ASC";
  setup.page_path = "pub/news.html";
  write_setup(dir, setup);
  fs::create_directory(dir.file("pub"));
  ASSERT_EQ(chmod(dir.file("pub").c_str(), 01777), 0);
  for (const std::string name : {"pub/NEWS.ASC", "pub/news.html"}) {
    const std::string planted = dir.file(name);
    dir.write(name, "planted\r\n");
    ASSERT_EQ(chown(planted.c_str(), planter, planter), 0);
    const Shell listed = shell("setfacl -m u:" + std::to_string(planter) + ":rw " + planted);
    if (listed.output.find("not supported") != std::string::npos) {
      GTEST_SKIP() << "the scratch folder's file system keeps no access lists";
    }
    ASSERT_EQ(listed.status, 0) << listed.output;
    ASSERT_EQ(shell("setfattr -n user.planted -v yes " + planted).status, 0);
  }

  const ProgramResult result = run_kovran(dir.path(), {});

  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, setup, {}, true), dir.read("pub/NEWS.ASC")));
  for (const std::string name : {"pub/NEWS.ASC", "pub/news.html"}) {
    SCOPED_TRACE(name);
    const std::string planted = dir.file(name);
    EXPECT_NE(dir.read(name), "planted\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(planted.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    const std::string access = access_of(planted);
    EXPECT_EQ(access.find("user:" + std::to_string(planter)), std::string::npos) << access;
    EXPECT_EQ(access.find("posix_acl_access"), std::string::npos) << access;
    EXPECT_EQ(access.find("user.planted"), std::string::npos) << access;
  }
}

TEST(Publishing, ReplacesTheFileBehindASymbolicLink) {
  if (program_on_windows()) GTEST_SKIP() << kLinuxLinksUnderWine;
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  fs::create_directory(dir.file("store"));
  dir.write("store/real.asc", "old\r\n");
  dir.write("store/real.ans", "old\r\n");
  // One link relative to the working directory, one absolute.
  fs::create_symlink("store/real.asc", dir.file("NEWS.ASC"));
  fs::create_symlink(dir.file("store/real.ans"), dir.file("NEWS.ANS"));

  const ProgramResult result = run_kovran(dir.path(), {});

  EXPECT_TRUE(same_bytes(notice_transcript(), result.output));
  EXPECT_EQ(result.exit_status, 0);
  ASSERT_TRUE(fs::is_symlink(dir.file("NEWS.ASC")));
  ASSERT_TRUE(fs::is_symlink(dir.file("NEWS.ANS")));
  EXPECT_EQ(fs::read_symlink(dir.file("NEWS.ASC")), "store/real.asc");
  EXPECT_EQ(fs::read_symlink(dir.file("NEWS.ANS")), dir.file("store/real.ans"));
  // The replaced files are kept beside them, not beside the links.
  EXPECT_EQ(snapshot(dir.file("store")),
            (std::map<std::string, std::string>{
                {".kovran-lock", ""},
                {"real.ans", expected_bulletin(Kind::ansi, setup, {}, true)},
                {"real.ans.kovran-old", "old\r\n"},
                {"real.asc", expected_bulletin(Kind::ascii, setup, {}, true)},
                {"real.asc.kovran-old", "old\r\n"}}));
}

// Reads everything from an open descriptor, from its start.
std::string read_descriptor(int fd) {
  // pread() takes its own offset, so the descriptor's position neither matters nor moves. An error
  // ends the loop like the end of the file does, and the shortened text then fails the caller's
  // comparison.
  std::string bytes;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

// Gives 0 when the path cannot be stat'ed.
ino_t inode_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A caller who has a bulletin open while the run publishes keeps reading
// the whole old one: the new bulletin is a new file renamed into place.
TEST(Publishing, ReplacesEachBulletinByRename) {
  ScratchDir dir;
  const BoardSetup setup = all_on();
  write_setup(dir, setup);
  Article earlier = board_news();
  earlier.headline = "Earlier news";
  earlier.posted = {"12/20/26", "08:15"};
  dir.write("ARTICLE.TXT", earlier.file());
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}, {"2026-12-20 08:15:00"}).exit_status, 0);

  std::map<std::string, std::string> old_bytes;
  std::map<std::string, int> readers;
  std::map<std::string, ino_t> old_inodes;
  for (const std::string name : {"NEWS.ASC", "NEWS.ANS"}) {
    old_bytes[name] = dir.read(name).value();
    readers[name] = open(dir.file(name).c_str(), O_RDONLY);
    ASSERT_GE(readers[name], 0);
    old_inodes[name] = inode_of(dir.file(name));
  }
  dir.write("ARTICLE.TXT", board_news().file());

  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});

  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {board_news(), earlier}, false),
                         dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {board_news(), earlier}, false),
                         dir.read("NEWS.ANS")));
  for (const std::string name : {"NEWS.ASC", "NEWS.ANS"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(inode_of(dir.file(name)), old_inodes[name]);
    EXPECT_EQ(read_descriptor(readers[name]), old_bytes[name]);
    close(readers[name]);
  }
}

// The keys of `leftovers` are paths relative to the scratch directory, so one case can fill both
// the working directory and "board".
struct LeftoverCase {
  const char* name;
  std::map<std::string, std::string> leftovers;  // from a run that was killed
};

class CompletedRun : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(CompletedRun, LeavesNoTemporaryFileBehind) {
  ScratchDir dir;
  BoardSetup setup = all_on();
  setup.ascii_path = "board/NEWS.ASC";
  setup.ansi_path = "board/NEWS.ANS";
  write_setup(dir, setup);
  fs::create_directory(dir.file("board"));
  dir.write("ARTICLE.TXT", board_news().file());
  for (const auto& [name, bytes] : GetParam().leftovers) dir.write(name, bytes);

  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});

  EXPECT_TRUE(same_bytes(posting_transcript(), result.output));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(snapshot(dir.file("board")),
            (std::map<std::string, std::string>{
                {".kovran-lock", ""},
                {"NEWS.ANS", expected_bulletin(Kind::ansi, setup, {board_news()}, false)},
                {"NEWS.ASC", expected_bulletin(Kind::ascii, setup, {board_news()}, false)}}));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                                         "XTRAINFO.TXT", "board"}));
}

// The second case leaves both kinds of temporary: NEWSTEMP.* in the working directory and
// .kovran-new beside the bulletins. Their half-written content must not reach the result either.
INSTANTIATE_TEST_SUITE_P(Publishing, CompletedRun,
                         ::testing::Values(LeftoverCase{"InACleanDirectory", {}},
                                           LeftoverCase{
                                               "AfterAKilledRun",
                                               {{"NEWSTEMP.ASC", "half a bulletin"},
                                                {"NEWSTEMP.ANS", "half a bulletin"},
                                                {"board/NEWS.ASC.kovran-new", "half a bulletin"},
                                                {"board/NEWS.ANS.kovran-new", "half a bulletin"}}}),
                         [](const ::testing::TestParamInfo<LeftoverCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kovran::testing
