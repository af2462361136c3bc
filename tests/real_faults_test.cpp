// Publishing against what a real machine does: a full disk, a read-only
// file system, bulletins on another file system than the working
// directory, chains of symbolic links, a folder where a bulletin should be,
// and bulletins owned by someone else. The mounting cases need root with
// the right to mount; where the machine refuses, they are skipped, not
// passed.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace fs = std::filesystem;
namespace {

// Serves both as the ARTICLE.TXT a run posts and as the entry the expected bulletins are built
// from. It is stamped kWhen, the same time the expected console output is built with, so a change
// here moves both sides of the comparison together.
Article board_news() {
  return {"Board news", {"The file areas moved.", "Uploads are checked daily."}, stamp_of(kWhen)};
}

// Posted the day before kWhen, so a run with 3 keeping days carries it over.
Article earlier_news(int body_lines) {
  Article article{"Earlier news", {}, {"12/20/26", "08:15"}};
  for (int i = 0; i < body_lines; ++i) {
    char line[80];
    // The number is padded to five digits so that lines up to 99999 have the same length, 62
    // characters, and fit the buffer. The size of a bulletin thus grows evenly with body_lines:
    // 360 lines are 22,320 bytes of text before line ends and framing.
    std::snprintf(line, sizeof line,
                  "Line %05d of the earlier news, padded to a full screen width.", i);
    article.body.emplace_back(line);
  }
  return article;
}

// The console of a posting run over previous bulletins holding one article
// of yesterday, with `after_copying` printed after the copying message.
std::string carry_over_transcript(const std::string& after_copying) {
  // The order matters, because the whole output is compared: both old bulletins are reported,
  // ASCII before ANSI, ahead of the copying message, and write errors can only follow it.
  return transcript(kWhen, progress_line(kPosting) + progress_line(kept_report(Kind::ascii, 1, 2)) +
                               progress_line(kept_report(Kind::ansi, 1, 2)) +
                               progress_line(kCopying) + after_copying);
}

// Records a failure without stopping the test, since gtest's fatal checks need a function that
// returns void. The caller then gets a structure of zeros, not stale data.
struct stat stat_of(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) ADD_FAILURE() << "cannot stat " << path;
  return info;
}

// A tmpfs mounted for one test, unmounted when the object goes.
class Tmpfs {
 public:
  // A refused mount does not throw; the result is kept in mounted_, forbidden_ and why_ for the
  // fixture to act on. The folder is made first because mount needs an existing mount point.
  Tmpfs(std::string mount_point, const std::string& options)
      : mount_point_(std::move(mount_point)) {
    fs::create_directories(mount_point_);
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
      return;
    }
    // Saved at once, because building the message below makes calls that may change errno.
    const int error = errno;
    // These errors mean that the machine withholds the right to mount or has no tmpfs, so the
    // tests are skipped. Another error, such as EINVAL for a bad option string, leaves this false
    // and makes them fail.
    forbidden_ = error == EPERM || error == EACCES || error == ENODEV;
    why_ = "cannot mount a tmpfs at " + mount_point_ + ": " + std::strerror(error) +
           (forbidden_ ? " (these tests need root with the right to mount, e.g. CAP_SYS_ADMIN; "
                         "this machine does not give it)"
                       : "");
  }
  ~Tmpfs() {
    // Unmounts only what this object mounted. A plain unmount fails while something still uses the
    // file system, for instance through an open descriptor; the detaching one then takes it out of
    // the tree at once and finishes when the last user is gone.
    if (mounted_ && ::umount2(mount_point_.c_str(), 0) != 0) {
      ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
  }
  // A copy would unmount the same mount point a second time from its own destructor.
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Has a meaning only when mounted() is false; it then tells a reason to skip from a reason to
  // fail.
  bool forbidden() const { return forbidden_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return mount_point_; }

  // Makes the file system read-only; empty on success, else why not.
  std::string make_read_only() const {
    // A remount takes neither a source nor a type, hence the null pointers. The kernel refuses it
    // while a file there is open for writing, so files must be written and closed before this
    // call.
    if (::mount(nullptr, mount_point_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
      return "";
    }
    return "cannot remount " + mount_point_ + " read-only: " + std::strerror(errno);
  }

  std::uint64_t free_bytes() const {
    struct statvfs info {};
    if (statvfs(mount_point_.c_str(), &info) != 0) return 0;
    // f_bavail counts blocks of f_frsize bytes and leaves out blocks reserved for root. The cast
    // comes before the multiplication so that the product is 64 bits wide.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  }

 private:
  std::string mount_point_;
  bool mounted_ = false;
  bool forbidden_ = false;
  std::string why_;
};

// A tmpfs hands out space in whole pages, so the disk size and the article length are both derived
// from this and the disk fills alike on machines with larger pages.
std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// A working directory under the system's temporary folder with a tmpfs of
// 16 pages (64 KiB on most machines) mounted at "disk" inside it.
class RealFaultsOnTmpfs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mounted here and not in a constructor, because skipping and fatal failures work from SetUp;
    // that is why disk_ is optional. With 4096-byte pages the option reads size=65536.
    disk_.emplace(dir_.file("disk"), "size=" + std::to_string(16 * page_size()) + ",mode=0755");
    if (!disk_->mounted()) {
      if (disk_->forbidden()) GTEST_SKIP() << disk_->why();
      FAIL() << disk_->why();
    }
    // Without this check the tests could pass on one ordinary file system and prove nothing about
    // a full disk or a rename between devices.
    ASSERT_NE(stat_of(dir_.path()).st_dev, stat_of(disk_->path()).st_dev)
        << "the tmpfs should be a file system of its own";
  }

  // Can be dereferenced in a test body, since gtest does not run the body after SetUp has skipped
  // or failed fatally.
  const Tmpfs& disk() const { return *disk_; }

  ScratchDir dir_;
  // Members are destroyed in reverse order, so it must stay declared after dir_: a folder that is
  // still a mount point cannot be removed.
  std::optional<Tmpfs> disk_;  // goes before dir_
};

// Both bulletins on the tmpfs, each already holding yesterday's article
// with `body_lines` lines; returns the setup.
BoardSetup previous_bulletins_on_disk(const ScratchDir& dir, int body_lines) {
  BoardSetup setup = all_on();
  setup.ascii_path = "disk/NEWS.ASC";
  setup.ansi_path = "disk/NEWS.ANS";
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", board_news().file());
  const Article earlier = earlier_news(body_lines);
  // Written in the exact form the program is expected to produce, so that the run can read the
  // earlier article back and carry it over. Callers rebuild that article from the same body_lines
  // to state what they expect.
  dir.write("disk/NEWS.ASC", expected_bulletin(Kind::ascii, setup, {earlier}, false));
  dir.write("disk/NEWS.ANS", expected_bulletin(Kind::ansi, setup, {earlier}, false));
  return setup;
}

// The previous bulletins fill the disk so far that neither new one, which
// adds an article to its old content, fits beside it: with 4 KiB pages
// they take 7 and 8 of the 16.
TEST_F(RealFaultsOnTmpfs, FullDiskKeepsBothOldBulletinsWhole) {
  // Scales the article with the page size: 360 lines for 4096-byte pages, 1440 for 16384-byte
  // ones.
  const int body_lines = static_cast<int>(360 * page_size() / 4096);
  const BoardSetup setup = previous_bulletins_on_disk(dir_, body_lines);
  const Article earlier = earlier_news(body_lines);
  const std::map<std::string, std::string> before = snapshot(disk().path());
  ASSERT_EQ(before, (std::map<std::string, std::string>{
                        {"NEWS.ANS", expected_bulletin(Kind::ansi, setup, {earlier}, false)},
                        {"NEWS.ASC", expected_bulletin(Kind::ascii, setup, {earlier}, false)}}))
      << "the old bulletins should fit on the disk";
  const std::string new_ascii =
      expected_bulletin(Kind::ascii, setup, {board_news(), earlier}, false);
  // Guards the premise of the test. With 15 of 16 pages taken, 4096 bytes are left, while the
  // earlier article alone has over 22,000 bytes of text.
  ASSERT_LT(disk().free_bytes(), new_ascii.size()) << "the disk should be nearly full";

  const ProgramResult result = run_kovran(dir_.path(), {"ARTICLE.TXT"});

  // Both errors are expected, which shows that the failed ASCII bulletin does not keep the run
  // from trying the ANSI one.
  EXPECT_TRUE(same_bytes(
      carry_over_transcript(write_error("disk/NEWS.ASC") + reason_line("No space left on device") +
                            write_error("disk/NEWS.ANS") + reason_line("No space left on device")),
      result.output));
  EXPECT_EQ(result.exit_status, 1);
  // Old bulletins byte for byte, and no half-written temporary beside them;
  // only the folder's lock file is new.
  std::map<std::string, std::string> after = before;
  // The lock file can still be made on the full disk because it is empty and needs no data page.
  after[".kovran-lock"] = "";
  EXPECT_EQ(snapshot(disk().path()), after);
  // The exact set of names also proves that no NEWSTEMP file stays in the working directory after
  // the failure.
  EXPECT_EQ(names_in(dir_.path()), (std::set<std::string>{"ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                                          "XTRAINFO.TXT", "disk"}));
}

TEST_F(RealFaultsOnTmpfs, ReadOnlyFileSystemKeepsBothOldBulletins) {
  if (program_on_windows())
    GTEST_SKIP() << "mounting file systems (the read-only case is in windows_test)";
  // Three lines are enough, as space plays no part here. The bulletins have to be in place before
  // the remount below, after which nothing can be written.
  previous_bulletins_on_disk(dir_, 3);
  const std::map<std::string, std::string> before = snapshot(disk().path());
  const std::string refused = disk().make_read_only();
  ASSERT_EQ(refused, "");

  const ProgramResult result = run_kovran(dir_.path(), {"ARTICLE.TXT"});

  EXPECT_TRUE(same_bytes(
      carry_over_transcript(write_error("disk/NEWS.ASC") + reason_line("Read-only file system") +
                            write_error("disk/NEWS.ANS") + reason_line("Read-only file system")),
      result.output));
  EXPECT_EQ(result.exit_status, 1);
  // Compared with the unchanged snapshot, unlike on the full disk: here not even the lock file can
  // be created.
  EXPECT_EQ(snapshot(disk().path()), before);
  EXPECT_EQ(names_in(dir_.path()), (std::set<std::string>{"ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                                          "XTRAINFO.TXT", "disk"}));
}

struct PlacementCase {
  const char* name;
  bool work_on_disk;  // else the bulletins are on the disk
};

// Takes WithParamInterface and not TestWithParam, which would bring in a second ::testing::Test
// base beside that of the fixture.
class AcrossFileSystems : public RealFaultsOnTmpfs,
                          public ::testing::WithParamInterface<PlacementCase> {};

// NEWSTEMP.* are made in the working directory; a rename from there onto
// a bulletin on another file system would fail.
TEST_P(AcrossFileSystems, PublishesBothBulletins) {
  // With work_on_disk the program runs in the root of the tmpfs and publishes to "board" in the
  // scratch folder; otherwise it runs in "work" there and publishes to "board" on the tmpfs.
  const std::string work = GetParam().work_on_disk ? disk().path() : dir_.file("work");
  const std::string board = GetParam().work_on_disk ? dir_.file("board") : disk().path() + "/board";
  fs::create_directories(work);
  fs::create_directories(board);
  ASSERT_NE(stat_of(work).st_dev, stat_of(board).st_dev);
  BoardSetup setup = all_on();
  // Absolute, because the bulletins lie outside the folder the program runs in.
  setup.ascii_path = board + "/NEWS.ASC";
  setup.ansi_path = board + "/NEWS.ANS";
  write_setup(work, setup);
  write_file(work + "/ARTICLE.TXT", board_news().file());

  const ProgramResult result = run_kovran(work, {"ARTICLE.TXT"});

  EXPECT_TRUE(same_bytes(posting_transcript(), result.output));
  EXPECT_EQ(result.exit_status, 0);
  // The lock file belongs to the folder of the bulletins, and no temporary may remain on either
  // side; the working directory is checked next.
  EXPECT_EQ(snapshot(board),
            (std::map<std::string, std::string>{
                {".kovran-lock", ""},
                {"NEWS.ANS", expected_bulletin(Kind::ansi, setup, {board_news()}, false)},
                {"NEWS.ASC", expected_bulletin(Kind::ascii, setup, {board_news()}, false)}}));
  EXPECT_EQ(names_in(work),
            (std::set<std::string>{"ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK", "XTRAINFO.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(RealFaults, AcrossFileSystems,
                         ::testing::Values(PlacementCase{"BulletinsOnTmpfs", false},
                                           PlacementCase{"WorkingDirectoryOnTmpfs", true}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                           // Replaces gtest's default index in the test name, so names must be
                           // unique and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// Each hop of a chain is read relative to the folder of the link that
// holds it.
TEST(RealFaults, ChainOfSymbolicLinksReplacesTheFileAtItsEnd) {
  if (program_on_windows()) GTEST_SKIP() << kLinuxLinksUnderWine;
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  fs::create_directory(dir.file("links"));
  fs::create_directory(dir.file("store"));
  dir.write("store/real.asc", "old ascii\r\n");
  dir.write("store/real.ans", "old ansi\r\n");
  fs::create_symlink("links/first", dir.file("NEWS.ASC"));
  // Read from "links" this is store/real.asc; read from the working directory it would lead out of
  // the scratch folder, so a wrong base shows up.
  fs::create_symlink("../store/real.asc", dir.file("links/first"));
  // Three hops, mixing kinds: an absolute link to links/second, then the bare name "third", which
  // exists only in "links", then a path through the parent folder.
  fs::create_symlink(dir.file("links/second"), dir.file("NEWS.ANS"));
  fs::create_symlink("third", dir.file("links/second"));
  fs::create_symlink("../store/real.ans", dir.file("links/third"));
  const std::map<std::string, std::string> links = snapshot(dir.file("links"));

  const ProgramResult result = run_kovran(dir.path(), {});

  EXPECT_TRUE(same_bytes(notice_transcript(), result.output));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.file("NEWS.ASC")));
  EXPECT_TRUE(fs::is_symlink(dir.file("NEWS.ANS")));
  EXPECT_EQ(fs::read_symlink(dir.file("NEWS.ASC")), "links/first");
  EXPECT_EQ(fs::read_symlink(dir.file("NEWS.ANS")), dir.file("links/second"));
  // The links keep their targets, and neither a lock file nor a temporary was put in the folder
  // the chain merely passes through.
  EXPECT_EQ(snapshot(dir.file("links")), links);
  EXPECT_EQ(snapshot(dir.file("store")),
            (std::map<std::string, std::string>{
                {".kovran-lock", ""},
                {"real.ans", expected_bulletin(Kind::ansi, setup, {}, true)},
                {"real.ans.kovran-old", "old ansi\r\n"},
                {"real.asc", expected_bulletin(Kind::ascii, setup, {}, true)},
                {"real.asc.kovran-old", "old ascii\r\n"}}));
}

TEST(RealFaults, DanglingLinkGetsTheFileAtItsEnd) {
  if (program_on_windows()) GTEST_SKIP() << kLinuxLinksUnderWine;
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", board_news().file());
  // Only the folder exists, not the two files, so both links lead nowhere until the run creates
  // their targets.
  fs::create_directory(dir.file("store"));
  fs::create_symlink("store/news.asc", dir.file("NEWS.ASC"));
  fs::create_symlink(dir.file("store/news.ans"), dir.file("NEWS.ANS"));

  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});

  EXPECT_TRUE(same_bytes(posting_transcript(), result.output));
  EXPECT_EQ(result.exit_status, 0);
  // The snapshot shows links and folders as markers and does not follow them. No .kovran-lock is
  // expected here, because it goes in "store", where the bulletins are really written.
  EXPECT_EQ(snapshot(dir.path()), (std::map<std::string, std::string>{
                                      {"ARTICLE.TXT", board_news().file()},
                                      {"KOVRAN.CFG", setup.config_file()},
                                      {"KOVRAN.LCK", ""},
                                      {"NEWS.ANS", "<link to " + dir.file("store/news.ans") + ">"},
                                      {"NEWS.ASC", "<link to store/news.asc>"},
                                      {"store", "<folder>"}}));
  EXPECT_EQ(snapshot(dir.file("store")),
            (std::map<std::string, std::string>{
                {".kovran-lock", ""},
                {"news.ans", expected_bulletin(Kind::ansi, setup, {board_news()}, false)},
                {"news.asc", expected_bulletin(Kind::ascii, setup, {board_news()}, false)}}));
}

struct FolderCase {
  const char* name;
  Kind folder;  // the bulletin whose path is a folder
};

class BulletinPathIsAFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BulletinPathIsAFolder, LeavesItAloneAndPublishesTheOther) {
  const bool ascii_folder = GetParam().folder == Kind::ascii;
  const std::string folder = ascii_folder ? "NEWS.ASC" : "NEWS.ANS";
  const std::string other = ascii_folder ? "NEWS.ANS" : "NEWS.ASC";
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", board_news().file());
  fs::create_directory(dir.file(folder));
  // Gives the folder content to lose: a run that emptied or replaced it would be noticed.
  dir.write(folder + "/keep.txt", "the sysop's own file\r\n");
  ASSERT_EQ(chmod(dir.file(folder).c_str(), 0750), 0);

  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});

  // The folder causes two errors, one when the previous bulletin is read and one when the new one
  // is written.
  EXPECT_TRUE(
      same_bytes(posting_transcript(read_error(folder), write_error(folder)), result.output));
  // One lost bulletin is enough for status 1, even though the other is published.
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(snapshot(dir.file(folder)),
            (std::map<std::string, std::string>{{"keep.txt", "the sysop's own file\r\n"}}));
  EXPECT_EQ(mode_of(dir.file(folder)), 0750);
  EXPECT_EQ(snapshot(dir.path()),
            (std::map<std::string, std::string>{
                {"ARTICLE.TXT", board_news().file()},
                {"KOVRAN.CFG", setup.config_file()},
                {"KOVRAN.LCK", ""},
                {".kovran-lock", ""},
                {folder, "<folder>"},
                {other, expected_bulletin(ascii_folder ? Kind::ansi : Kind::ascii, setup,
                                          {board_news()}, false)}}));
}

INSTANTIATE_TEST_SUITE_P(RealFaults, BulletinPathIsAFolder,
                         ::testing::Values(FolderCase{"Ascii", Kind::ascii},
                                           FolderCase{"Ansi", Kind::ansi}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(RealFaults, BulletinsOfAnotherUserKeepOwnerGroupAndMode) {
  if (program_on_windows()) GTEST_SKIP() << "Windows has no owner, group or mode to keep";
  if (geteuid() != 0) {
    GTEST_SKIP() << "giving a file to another user needs root; this run is uid " << geteuid();
  }
  ScratchDir dir;
  const BoardSetup setup;
  write_setup(dir, setup);
  dir.write("NEWS.ASC", "old ascii\r\n");
  dir.write("NEWS.ANS", "old ansi\r\n");
  ASSERT_EQ(chown(dir.file("NEWS.ASC").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(dir.file("NEWS.ASC").c_str(), 0640), 0);
  // Owner and group apart, and a mode that lets the group read nothing.
  ASSERT_EQ(chown(dir.file("NEWS.ANS").c_str(), 1234, 4321), 0);
  // The ids are plain numbers and need no account. As owner and group differ, a run that swapped
  // them or copied one into both would be caught.
  ASSERT_EQ(chmod(dir.file("NEWS.ANS").c_str(), 0604), 0);
  // The new file has to exist before the rename drops the old one, so it cannot be given the same
  // inode number.
  const ino_t old_inode = stat_of(dir.file("NEWS.ASC")).st_ino;

  const ProgramResult result = run_kovran(dir.path(), {});

  EXPECT_TRUE(same_bytes(notice_transcript(), result.output));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {}, true), dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {}, true), dir.read("NEWS.ANS")));
  const struct stat ascii = stat_of(dir.file("NEWS.ASC"));
  const struct stat ansi = stat_of(dir.file("NEWS.ANS"));
  // This gives the owner checks their weight: rewriting the old file in place would keep its owner
  // anyway, whereas a new file starts out as root's and must be given away.
  EXPECT_NE(ascii.st_ino, old_inode) << "the bulletin should be a new file renamed into place";
  EXPECT_EQ(ascii.st_uid, 65534u);
  EXPECT_EQ(ascii.st_gid, 65534u);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so one of those
  // appearing would fail the check too.
  EXPECT_EQ(ascii.st_mode & 07777, 0640u);
  EXPECT_EQ(ansi.st_uid, 1234u);
  EXPECT_EQ(ansi.st_gid, 4321u);
  EXPECT_EQ(ansi.st_mode & 07777, 0604u);
}

}  // namespace
}  // namespace kovran::testing
