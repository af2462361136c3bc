/*
 * Tests the calls of PosixFileSystem against real files in a temporary folder, and then its folder
 * handles side by side with those of the memory file system. The first tests share a fixture that
 * makes a new folder for each test; they set up files with plain library calls, act through the
 * file system and look at the result with plain calls again, so that one side checks the other.
 * The typed tests further down run each body twice, through two adapter classes with the same
 * methods, one over the disk and one over memory. Each of these starts from the same small tree of
 * files and links, with its subfolder already open. Results come in three kinds that the tests
 * keep apart: success, a failure that is "not found", and any other failure.
 */
#include "platform/posix_file_system.h"
#include "platform/build_config.h"
#include "platform/memory_env.h"
#include "test.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(KOVRAN_HAVE_XATTR)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace kovran {
namespace {

// A fresh folder under the system's temporary directory, removed afterwards.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  // mkdtemp() writes the name it chose over the X's, so it needs a writable string of its own and
  // not the literal.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovran-fs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Set after the check, so dir_ stays empty when no folder could be made.
    dir_ = pattern;
  }
  // Runs even when SetUp() failed. The test for an empty dir_ then keeps remove_all() from being
  // called without a folder, and the error_code form keeps a failed removal from throwing.
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // A plain join: the name may hold slashes, as "no/such/file" does, and nothing here checks that
  // its folders exist.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The stream is a temporary, closed at the end of the statement, so the content can be read by
  // the next line of a test. Binary mode keeps "\r\n" and other bytes as given, and a file already
  // there is emptied first.
  void put(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
  // care whether the name is there ask exists().
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Asks about the name itself and follows no link, so a dangling link counts as existing.
  bool exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::symlink_status(path(name), ignored).type() !=
           std::filesystem::file_type::not_found;
  }
  // Takes a file through its whole life in order: create, append, sync, close. The handle goes at
  // the end, so callers may read the file by its name straight away.
  void write_file(const std::string& name, CreateMode how, const std::string& content) {
    Result<std::unique_ptr<WritableFile>> file = fs.create_for_writing(path(name), how);
    ASSERT_OK(file) << file.status().message();
    ASSERT_OK(file.value()->append(content));
    ASSERT_OK(file.value()->sync());
    ASSERT_OK(file.value()->close());
  }

  // Made with the fixture, before the test body runs. A test that changes the umask and wants
  // new_file_mode() to agree with it has to make a file system of its own.
  PosixFileSystem fs;
  std::string dir_;
};

#if defined(KOVRAN_HAVE_XATTR)
// Linux shows a file's access list as an extended attribute of this name. Setting it also changes
// the permission bits of the file's mode.
constexpr const char* kAccessList = "system.posix_acl_access";

// A POSIX access list as the kernel keeps it: owner rw, the user `uid` rw,
// the group nothing, mask rw, others nothing (mode 0660 with the list).
std::string access_list(std::uint32_t uid) {
  std::string bytes;
  // Lowest byte first, whatever the machine's own order: 54321 is 0xD431 and becomes 31 D4 00 00.
  const auto put32 = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  // Eight bytes for each entry: two of tag, two of permissions, four of id. The upper permission
  // byte is written as zero, so the permissions must fit in one byte. With the four bytes of
  // version, five entries make 44 bytes.
  const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    bytes.push_back(static_cast<char>(tag & 0xFF));
    bytes.push_back(static_cast<char>(tag >> 8));
    bytes.push_back(static_cast<char>(permissions));
    bytes.push_back('\0');
    put32(id);
  };
  // Fills the id of the entries that name no particular user.
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  put32(2);  // the version
  // The entries go in the order of their tags, and a list that names a user must have a mask; the
  // kernel refuses it otherwise.
  entry(0x01, 6, kNoId);
  entry(0x02, 6, uid);
  entry(0x04, 0, kNoId);
  entry(0x10, 6, kNoId);
  entry(0x20, 0, kNoId);
  return bytes;
}

// Gives nothing on any error, a missing attribute and a value over 256 bytes alike. The values
// used here are far shorter: four bytes of text, or the 44 of an access list.
std::optional<std::string> attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

// Sets an attribute for a test; false where this file system keeps none.
bool set_attribute(const std::string& path, const char* name, const std::string& value) {
  // Flags of 0 create the attribute or replace one that is there.
  if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return true;
  // A file system without such attributes lets the caller skip its test; any other error marks the
  // test as failed as well, so that the skip does not hide it.
  EXPECT_EQ(errno, ENOTSUP) << name << ": " << std::strerror(errno);
  return false;
}

TEST_F(PosixFileSystemTest, ANewFileTakesTheAccessListAndAttributesOfTheOld) {
  put("OLD", "old\r\n");
  ::chmod(path("OLD").c_str(), 0600);
  // The list is set after chmod(), since it changes the mode: the mask of rw turns 0600 into 0660.
  // A chmod() after it would change the mask in turn.
  if (!set_attribute(path("OLD"), "user.board", "main") ||
      !set_attribute(path("OLD"), kAccessList, access_list(54321))) {
    GTEST_SKIP() << "the temporary folder's file system keeps no access lists";
  }
  Result<std::unique_ptr<ReadableFile>> old = fs.open_for_reading(path("OLD"));
  ASSERT_OK(old);
  Result<std::unique_ptr<WritableFile>> fresh =
      fs.create_for_writing(path("NEW"), CreateMode::exclusive);
  ASSERT_OK(fresh);

  // Works between two open files, so both handles must still be open here; the new file is closed
  // only afterwards.
  ASSERT_OK(fresh.value()->take_extended_attributes(*old.value()));
  ASSERT_OK(fresh.value()->close());

  EXPECT_EQ(attribute(path("NEW"), "user.board"), "main");
  // Without this check the next comparison would also pass when neither file had a list, as
  // nothing equals nothing.
  ASSERT_TRUE(attribute(path("OLD"), kAccessList));
  EXPECT_EQ(attribute(path("NEW"), kAccessList), attribute(path("OLD"), kAccessList));
  struct stat info {};
  ASSERT_EQ(::stat(path("NEW").c_str(), &info), 0);
  // The owning group itself has no permission in the list, yet the middle digit is 6, because with
  // a mask present those bits stand for the mask.
  EXPECT_EQ(info.st_mode & 0777, 0660u) << "the group bits show the list's mask";
}

TEST_F(PosixFileSystemTest, ANewFileLosesAnAccessListThatTheOldHadNot) {
  put("OLD", "old\r\n");
  put("NEW", "new\r\n");
  // As a default access list of its folder would have given it one.
  if (!set_attribute(path("NEW"), kAccessList, access_list(54321)) ||
      !set_attribute(path("NEW"), "user.own", "kept")) {
    GTEST_SKIP() << "the temporary folder's file system keeps no access lists";
  }
  Result<std::unique_ptr<ReadableFile>> old = fs.open_for_reading(path("OLD"));
  ASSERT_OK(old);
  // Truncating keeps the file that is there, with its access list and attributes, so the list set
  // above is still on it when the old file's attributes are taken.
  Result<std::unique_ptr<WritableFile>> fresh =
      fs.create_for_writing(path("NEW"), CreateMode::truncate);
  ASSERT_OK(fresh);

  ASSERT_OK(fresh.value()->take_extended_attributes(*old.value()));
  ASSERT_OK(fresh.value()->close());

  // Taking from a file without a list has to remove the one here, not merely copy what the old
  // file has. Otherwise user 54321 would keep access that the old file did not give.
  EXPECT_EQ(attribute(path("NEW"), kAccessList), std::nullopt);
  EXPECT_EQ(attribute(path("NEW"), "user.own"), "kept") << "only the access list goes";
}
#endif

TEST_F(PosixFileSystemTest, OpensAFileForReadingAndTellsMissingFromUnreadable) {
  // The length is given because the text holds a NUL byte, at which a plain literal would end:
  // four letters, "\r\n", the NUL and 0xFE make 8.
  put("NEWS.ASC", std::string("line\r\n\0\xFE", 8));
  Result<std::unique_ptr<ReadableFile>> file = fs.open_for_reading(path("NEWS.ASC"));
  ASSERT_OK(file) << file.status().message();
  EXPECT_EQ(testing::read_in_pieces(*file.value(), 7), std::string("line\r\n\0\xFE", 8));

  Result<std::unique_ptr<ReadableFile>> missing = fs.open_for_reading(path("NONE.ASC"));
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.status().is_not_found());

  std::filesystem::create_directory(path("folder"));
  Result<std::unique_ptr<ReadableFile>> folder = fs.open_for_reading(path("folder"));
  EXPECT_FALSE(folder.ok());
  // The folder is there, so callers must not take this failure for a missing file.
  EXPECT_FALSE(folder.status().is_not_found()) << folder.status().message();
}

// A second reader reads at its own position, in a copy too; a pipe, which
// can be read only once, has none.
TEST_F(PosixFileSystemTest, ReadsAFileAgainButNoPipe) {
  put("NEWS.ASC", "old bulletin\r\n");
  Result<std::unique_ptr<ReadableFile>> file = fs.open_for_reading(path("NEWS.ASC"));
  ASSERT_OK(file);
  char head[4];
  // Takes "old " from the first reader, so that the two positions differ from here on.
  ASSERT_EQ(file.value()->read(head, sizeof head).value(), 4u);
  Result<std::unique_ptr<ReadableFile>> again = file.value()->read_again();
  ASSERT_OK(again);
  Result<std::unique_ptr<WritableFile>> copy =
      fs.create_for_writing(path("COPY"), CreateMode::exclusive);
  ASSERT_OK(copy);
  // The copy has to start at the second reader's position, the start of the file, and must not
  // move the first reader, which goes on with "bulletin" below.
  ASSERT_OK(fs.copy(*again.value(), *copy.value()));
  ASSERT_OK(copy.value()->close());
  EXPECT_EQ(get("COPY"), "old bulletin\r\n");
  EXPECT_EQ(testing::read_in_pieces(*file.value(), 5), "bulletin\r\n");

  ASSERT_EQ(::mkfifo(path("PIPE").c_str(), 0600), 0);
  // No one has the pipe open for writing. A plain blocking open would wait for a writer and hang
  // the test, so opening has to return without one.
  Result<std::unique_ptr<ReadableFile>> pipe = fs.open_for_reading(path("PIPE"));
  ASSERT_OK(pipe);
  EXPECT_FALSE(pipe.value()->read_again().ok());
}

TEST_F(PosixFileSystemTest, TruncatingCreateEmptiesAFileAndFollowsLinks) {
  // Longer than what replaces it, so that any old bytes left behind the new ones would show.
  put("target", "old content that is longer");
  std::filesystem::create_symlink("target", path("link"));
  write_file("link", CreateMode::truncate, "new");
  EXPECT_EQ(get("target"), "new");
  // The content went to the target, and the link was not replaced by a file.
  EXPECT_TRUE(std::filesystem::is_symlink(path("link")));

  write_file("fresh", CreateMode::truncate, "made");
  EXPECT_EQ(get("fresh"), "made");
}

TEST_F(PosixFileSystemTest, ALargeFileIsWrittenWholeWhileFlushedBehind) {
  // Large enough for flushes in the background while appends go on, and
  // appends in pieces that do not line up with anything.
  std::string content;
  // Stops just past 40 MiB. The numbered lines all differ, so a piece lost, doubled or written at
  // the wrong place changes the content.
  for (int i = 0; content.size() < (std::size_t{40} << 20); ++i) {
    content += "line " + std::to_string(i) + " of a large bulletin\r\n";
  }
  Result<std::unique_ptr<WritableFile>> file =
      fs.create_for_writing(path("large"), CreateMode::exclusive);
  ASSERT_OK(file);
  // 524'287 is one byte less than 512 KiB, so each append starts one byte further off such a
  // boundary than the last. It takes 81 appends; substr() cuts the last one to what is left.
  for (std::size_t at = 0; at < content.size(); at += 524'287) {
    ASSERT_OK(file.value()->append(std::string_view(content).substr(at, 524'287)));
  }
  ASSERT_OK(file.value()->sync());
  ASSERT_OK(file.value()->close());
  // Compared as a truth value, so that a failure does not print two texts of 40 MiB.
  EXPECT_TRUE(get("large") == content);
}

TEST_F(PosixFileSystemTest, ExclusiveCreateRefusesAnythingThatHasTheName) {
  put("existing", "keep me");
  std::filesystem::create_symlink("existing", path("link"));
  // A link to nothing still takes up its name. Creating through it would make "nowhere", which is
  // checked below.
  std::filesystem::create_symlink("nowhere", path("dangling"));
  for (const char* name : {"existing", "link", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs.create_for_writing(path(name), CreateMode::exclusive).ok());
  }
  EXPECT_EQ(get("existing"), "keep me");
  EXPECT_FALSE(exists("nowhere"));

  write_file("new", CreateMode::exclusive, "first");
  EXPECT_EQ(get("new"), "first");
}

TEST_F(PosixFileSystemTest, CreatingInAMissingFolderIsNotFound) {
  Result<std::unique_ptr<WritableFile>> file =
      fs.create_for_writing(path("no/such/file"), CreateMode::truncate);
  EXPECT_FALSE(file.ok());
  EXPECT_TRUE(file.status().is_not_found());
}

TEST_F(PosixFileSystemTest, NewFilesTakeTheUmaskAndModesCanBeSet) {
  // The umask belongs to the whole process, so it is put back right after the create, before any
  // check can end the test early.
  const mode_t previous = ::umask(027);
  Result<std::unique_ptr<WritableFile>> file =
      fs.create_for_writing(path("masked"), CreateMode::exclusive);
  ::umask(previous);
  ASSERT_OK(file);
  Result<FileInfo> info = fs.stat(path("masked"));
  ASSERT_OK(info);
  // 0666 without the bits of 027: the owner keeps 6, the group's 6 loses 2 and is 4, others lose
  // everything.
  EXPECT_EQ(info.value().mode, 0640u);

  // A mode set on the open file is taken as it stands, with no umask applied.
  ASSERT_OK(file.value()->set_mode(0604));
  // Giving a file to the user and group it already has needs no privilege, so this runs for any
  // user.
  ASSERT_OK(file.value()->set_owner(::getuid(), ::getgid()));
  ASSERT_OK(file.value()->close());
  info = fs.stat(path("masked"));
  ASSERT_OK(info);
  EXPECT_EQ(info.value().mode, 0604u);
  EXPECT_EQ(info.value().owner, ::getuid());
}

// What a run tells of a file it made: the umask as the file system was made,
// which is left as it was.
TEST_F(PosixFileSystemTest, KnowsTheModeOfTheFilesItCreates) {
  const mode_t previous = ::umask(027);
  PosixFileSystem files;
  // umask() can be read only by setting it, and it returns the value before. This call therefore
  // checks that the constructor put 027 back, and leaves 027 in force for the create below.
  EXPECT_EQ(::umask(027), 027u);
  Result<std::unique_ptr<WritableFile>> file =
      files.create_for_writing(path("fresh"), CreateMode::exclusive);
  ::umask(previous);
  ASSERT_OK(file);
  ASSERT_OK(file.value()->close());
  // The process has its former umask again by now; the answer still comes from the one kept at
  // construction, 0666 & ~027.
  EXPECT_EQ(files.new_file_mode(), 0640u);
  Result<FileInfo> info = files.stat(path("fresh"));
  ASSERT_OK(info);
  EXPECT_EQ(info.value().mode, files.new_file_mode());
}

TEST_F(PosixFileSystemTest, RenameReplacesTheTarget) {
  put("NEWS.ASC", "old");
  put("NEWS.ASC.kovran-new", "new");
  ASSERT_OK(fs.rename(path("NEWS.ASC.kovran-new"), path("NEWS.ASC")));
  EXPECT_EQ(get("NEWS.ASC"), "new");
  EXPECT_FALSE(exists("NEWS.ASC.kovran-new"));

  // A rename that fails for want of its source must leave the target as it was.
  EXPECT_TRUE(fs.rename(path("gone"), path("NEWS.ASC")).is_not_found());
  EXPECT_EQ(get("NEWS.ASC"), "new");
}

TEST_F(PosixFileSystemTest, TellsHowManyNamesAFileHas) {
  put("NEWS.ASC", "text");
  Result<std::unique_ptr<Folder>> folder = fs.open_folder(dir_);
  ASSERT_OK(folder);
  EXPECT_EQ(folder.value()->look("NEWS.ASC").value().nlink, 1u);
  ASSERT_OK(fs.link(path("NEWS.ASC"), path("SECOND")));
  // Both names belong to one file, so a link made under SECOND raises the count seen through
  // NEWS.ASC, and the open handle below reports the same number.
  EXPECT_EQ(folder.value()->look("NEWS.ASC").value().nlink, 2u);
  Result<std::unique_ptr<ReadableFile>> open = folder.value()->open_for_reading("SECOND");
  ASSERT_OK(open);
  EXPECT_EQ(open.value()->info().value().nlink, 2u);
}

TEST_F(PosixFileSystemTest, RemoveReportsAMissingFileAsNotFound) {
  put("NEWSTEMP.ASC", "x");
  EXPECT_OK(fs.remove(path("NEWSTEMP.ASC")));
  EXPECT_FALSE(exists("NEWSTEMP.ASC"));
  // The second removal finds no such name. Callers can tell this from a removal that was refused.
  const Status again = fs.remove(path("NEWSTEMP.ASC"));
  EXPECT_FALSE(again.ok());
  EXPECT_TRUE(again.is_not_found());
}

TEST_F(PosixFileSystemTest, StatFollowsLinks) {
  put("target", "12345");
  ::chmod(path("target").c_str(), 0600);
  std::filesystem::create_symlink("target", path("link"));
  Result<FileInfo> target = fs.stat(path("target"));
  Result<FileInfo> link = fs.stat(path("link"));
  ASSERT_OK(target);
  ASSERT_OK(link);
  EXPECT_TRUE(link.value().is_regular());
  EXPECT_FALSE(link.value().is_directory());
  EXPECT_EQ(link.value().mode, 0600u);
  // Inode and device together identify a file; an inode number alone may occur again on another
  // device.
  EXPECT_EQ(link.value().inode, target.value().inode);
  EXPECT_EQ(link.value().device, target.value().device);
  EXPECT_EQ(link.value().owner, ::getuid());

  Result<FileInfo> folder = fs.stat(dir_);
  ASSERT_OK(folder);
  EXPECT_TRUE(folder.value().is_directory());
  EXPECT_FALSE(folder.value().is_regular());

  EXPECT_TRUE(fs.stat(path("missing")).status().is_not_found());
  std::filesystem::create_symlink("missing", path("dangling"));
  // The link exists, but stat() answers for what it leads to, and that is missing.
  EXPECT_TRUE(fs.stat(path("dangling")).status().is_not_found());
}

TEST_F(PosixFileSystemTest, ReadLinkGivesTheTargetTextOfLinksOnly) {
  put("file", "x");
  // 313 bytes: 4, 300 and 9. readlink() cuts a target to the buffer it is given without an error,
  // so a short fixed buffer would lose the end. The target need not exist, since its text is only
  // read.
  const std::string long_target = "sub/" + std::string(300, 't') + "/NEWS.ANS";
  std::filesystem::create_symlink("../elsewhere/NEWS.ASC", path("link"));
  std::filesystem::create_symlink(long_target, path("long"));

  const struct {
    const char* name;
    std::optional<std::string> target;
  } cases[] = {
      {"link", "../elsewhere/NEWS.ASC"},
      {"long", long_target},
      {"file", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::optional<std::string>> got = fs.read_link(path(c.name));
    // A regular file and a missing name are both successes without a value here. The folder's
    // read_owned_link() differs: it fails for them.
    ASSERT_OK(got) << got.status().message();
    EXPECT_EQ(got.value(), c.target);
  }
}

// The owner and the target come from the one link; a long target is read
// whole, and a name that is no link fails.
TEST_F(PosixFileSystemTest, ReadsALinkWithItsOwner) {
  put("file", "x");
  const std::string long_target = "sub/" + std::string(300, 't') + "/NEWS.ANS";
  std::filesystem::create_symlink("../elsewhere/NEWS.ASC", path("link"));
  std::filesystem::create_symlink(long_target, path("long"));
  // Given away where the test may: the owner read is the link's, not the
  // user running.
  const std::uint32_t owner = ::geteuid() == 0 ? 4711 : ::geteuid();
  if (::geteuid() == 0) {
    // lchown() changes the link itself, where chown() would follow it to a target that does not
    // exist. Only root may give a link away, hence the condition.
    ASSERT_EQ(::lchown(path("link").c_str(), owner, owner), 0);
  }
  Result<std::unique_ptr<Folder>> folder = fs.open_folder(dir_);
  ASSERT_OK(folder);
  // The elements of a braced list must be of one type, hence the std::string and the cast. The
  // long link is not given away, so its owner stays the effective user.
  for (const auto& [name, target, link_owner] :
       {std::tuple{"link", std::string("../elsewhere/NEWS.ASC"), owner},
        std::tuple{"long", long_target, static_cast<std::uint32_t>(::geteuid())}}) {
    SCOPED_TRACE(name);
    Result<LinkRead> got = folder.value()->read_owned_link(name);
    ASSERT_OK(got);
    EXPECT_EQ(got.value().target, target);
    EXPECT_EQ(got.value().owner, link_owner);
  }
  EXPECT_FALSE(folder.value()->read_owned_link("file").ok());
  EXPECT_TRUE(folder.value()->read_owned_link("missing").status().is_not_found());
}

TEST_F(PosixFileSystemTest, LockIsExclusiveUntilReleased) {
  const std::string lock_path = path("KOVRAN.LCK");
  // Without waiting there are three outcomes: a failure, a success holding a lock, and a success
  // holding null when the lock is taken. Callers must check the pointer as well as the status.
  Result<std::unique_ptr<FileLock>> first = fs.lock(lock_path, false);
  ASSERT_OK(first) << first.status().message();
  ASSERT_NE(first.value(), nullptr);
  EXPECT_TRUE(exists("KOVRAN.LCK"));
  struct stat made {};
  ASSERT_EQ(::stat(lock_path.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0600U) << "a lock file that others can open, others can hold";

  // flock locks belong to the open file description, so a second opening
  // conflicts even within this process, as another run's would.
  PosixFileSystem other;
  Result<std::unique_ptr<FileLock>> second = other.lock(lock_path, false);
  ASSERT_OK(second) << second.status().message();
  EXPECT_EQ(second.value(), nullptr);

  // Destroying the lock object releases the lock; the third attempt below depends on it.
  first.value().reset();
  Result<std::unique_ptr<FileLock>> third = other.lock(lock_path, false);
  ASSERT_OK(third);
  EXPECT_NE(third.value(), nullptr);
}

TEST_F(PosixFileSystemTest, LockInAMissingFolderFails) {
  EXPECT_FALSE(fs.lock(path("no/KOVRAN.LCK"), false).ok());
}

TEST_F(PosixFileSystemTest, SyncsAFolder) {
  EXPECT_OK(fs.sync_directory(dir_));
  EXPECT_FALSE(fs.sync_directory(path("missing")).ok());
}

namespace kovran {
namespace {

// A bulletin path through a file, as if it were a folder, names nothing.
TEST_F(PosixFileSystemTest, AFileUsedAsAFolderIsNotFound) {
  put("KOVRAN.CFG", "x");
  // The system reports ENOTDIR for such a path and ENOENT for a plain missing name. Both have to
  // come out as "not found", or for read_link() as no link.
  const std::string through = path("KOVRAN.CFG") + "/NEWS.ASC";
  EXPECT_TRUE(fs.open_for_reading(through).status().is_not_found());
  EXPECT_TRUE(fs.stat(through).status().is_not_found());
  EXPECT_TRUE(fs.create_for_writing(through, CreateMode::exclusive).status().is_not_found());
  Result<std::optional<std::string>> link = fs.read_link(through);
  ASSERT_OK(link);
  EXPECT_FALSE(link.value().has_value());
}

// The C calls stop at a NUL byte, so "NEWS\0.ASC" would quietly be "NEWS".
TEST_F(PosixFileSystemTest, APathHoldingANulByteNamesNoFile) {
  put("NEWS", "someone else's file");
  // The NUL is added by count, as appending the literal "\0" would add nothing. A C call would see
  // only the path of NEWS.
  const std::string cut = path("NEWS") + std::string(1, '\0') + ".ASC";

  EXPECT_TRUE(fs.open_for_reading(cut).status().is_not_found());
  EXPECT_TRUE(fs.stat(cut).status().is_not_found());
  // Cut at the NUL, this would empty NEWS, and the remove() below would delete it; the content
  // check at the end would catch both.
  EXPECT_FALSE(fs.create_for_writing(cut, CreateMode::truncate).ok());
  EXPECT_FALSE(fs.create_for_writing(cut, CreateMode::exclusive).ok());
  EXPECT_FALSE(fs.remove(cut).ok());
  // Cut at the NUL, this would rename NEWS to itself, which succeeds and changes nothing, so only
  // the status can show it.
  EXPECT_FALSE(fs.rename(path("NEWS"), cut).ok());
  EXPECT_FALSE(fs.lock(cut, false).ok());
  Result<std::optional<std::string>> link = fs.read_link(cut);
  ASSERT_OK(link);
  EXPECT_FALSE(link.value().has_value());

  EXPECT_EQ(get("NEWS"), "someone else's file");
  // One entry, NEWS itself: no refused call left a file behind under another name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

}  // namespace
}  // namespace kovran

// ---------------------------------------------------------------------------
// Folders, on the disk and in memory: the memory file system that the fault
// tests use must answer as the real one does.

class DiskFolders {
 public:
  // The ASSERT macros return from the function they stand in, which a constructor does not allow,
  // so a failure here ends the whole run.
  DiskFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovran-fs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~DiskFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  FileSystem& files() { return fs_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void folder(const std::string& name) { std::filesystem::create_directory(path(name)); }
  void file(const std::string& name, const std::string& content) {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // Takes the new name first and the target second, the reverse of create_symlink(). The target is
  // stored as given and resolved from the folder that holds the link.
  void link(const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, path(name));
  }
  // Follows links. A file that cannot be opened gives no value, unlike an empty one, so tests can
  // use this to check that nothing was created.
  std::optional<std::string> content(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool is_link(const std::string& name) const { return std::filesystem::is_symlink(path(name)); }
  // The mode is set after creation, as the umask could take bits away from one given while
  // creating.
  void file_with_mode(const std::string& name, std::uint32_t mode) {
    file(name, "");
    ::chmod(path(name).c_str(), mode);
  }
  // Takes the new name first, the reverse of link().
  void second_name(const std::string& name, const std::string& existing) {
    if (::link(path(existing).c_str(), path(name).c_str()) != 0) std::abort();
  }
  void give_to(const std::string& name, std::uint32_t owner) {
    if (::chown(path(name).c_str(), owner, owner) != 0) std::abort();
  }
  // Looks at the name itself and gives 0 when it is missing, so a missing file cannot pass for one
  // of mode 0600.
  std::uint32_t mode_of(const std::string& name) const {
    struct stat info {};
    if (::lstat(path(name).c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
  }
  // Giving files to another user takes root on the disk; tests ask this before give_to(), which
  // aborts on failure.
  static bool can_give_away() { return ::geteuid() == 0; }

 private:
  PosixFileSystem fs_;
  std::string dir_;
};

// Has the same methods as DiskFolders, with the same meaning and argument order, because
// FolderTest is compiled against either. A method that a typed test uses must be added to both.
class MemoryFolders {
 public:
  // "top" takes the place of the temporary folder, and path() puts every name below it.
  MemoryFolders() { fs_.add_directory("top"); }
  FileSystem& files() { return fs_; }
  std::string path(const std::string& name) const { return "top/" + name; }
  void folder(const std::string& name) { fs_.add_directory(path(name)); }
  void file(const std::string& name, const std::string& content) {
    fs_.add_file(path(name), content);
  }
  void link(const std::string& name, const std::string& target) {
    fs_.add_link(path(name), target);
  }
  std::optional<std::string> content(const std::string& name) const {
    return fs_.content(path(name));
  }
  bool is_link(const std::string& name) const { return fs_.link_target(path(name)).has_value(); }
  void file_with_mode(const std::string& name, std::uint32_t mode) {
    fs_.add_file(path(name), "", mode);
  }
  void second_name(const std::string& name, const std::string& existing) {
    fs_.add_second_name(path(name), path(existing));
  }
  void give_to(const std::string& name, std::uint32_t owner) {
    fs_.set_owner(path(name), owner, owner);
  }
  std::uint32_t mode_of(const std::string& name) const {
    const std::optional<FileInfo> info = fs_.info(path(name));
    return info ? info->mode : 0;
  }
  // There are no privileges to lack in memory, so the case of another user's file runs here even
  // when the disk has to leave it out.
  static bool can_give_away() { return true; }

 private:
  MemoryFileSystem fs_;
};

// Holds one disk of the given kind and an open handle on its "sub". Beside FILE stand a link to it
// and a dangling link; above it are the file OTHER and LINKED, a link to the folder itself.
template <typename Disk>
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk.folder("sub");
    disk.file("sub/FILE", "file");
    disk.file("OTHER", "other");
    disk.link("sub/LINK", "FILE");
    disk.link("sub/DANGLING", "NOWHERE");
    disk.link("LINKED", "sub");
    Result<std::unique_ptr<Folder>> opened = disk.files().open_folder(disk.path("sub"));
    ASSERT_OK(opened);
    folder = std::move(opened.value());
  }

  // Declared before the folder and so destroyed after it: the handle is let go before the disk
  // beneath it is removed.
  Disk disk;
  std::unique_ptr<Folder> folder;
};

using Disks = ::testing::Types<DiskFolders, MemoryFolders>;
class DiskNames {
 public:
  // GoogleTest calls this for each type to name the suite, so results read FolderTest/Disk and
  // FolderTest/Memory instead of carrying numbers.
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, DiskFolders> ? "Disk" : "Memory";
  }
};
TYPED_TEST_SUITE(FolderTest, Disks, DiskNames);

TYPED_TEST(FolderTest, LooksAtALinkAsItself) {
  Folder& folder = *this->folder;
  Result<FileInfo> file = folder.look("FILE");
  ASSERT_OK(file);
  EXPECT_TRUE(file.value().is_regular());
  Result<FileInfo> link = folder.look("LINK");
  ASSERT_OK(link);
  EXPECT_TRUE(link.value().is_link);
  EXPECT_FALSE(link.value().is_regular());
  // A link is a file of its own; an equal inode would mean that it had been followed.
  EXPECT_NE(link.value().inode, file.value().inode);
  EXPECT_TRUE(folder.look("DANGLING").value().is_link);
  EXPECT_TRUE(folder.look("NONE").status().is_not_found());
  EXPECT_TRUE(folder.look(".").value().is_directory());
  EXPECT_EQ(folder.look(".").value().inode, folder.info().value().inode);
  Result<std::string> target = folder.read_link("LINK");
  ASSERT_OK(target);
  EXPECT_EQ(target.value(), "FILE");
  // Asking a folder to read a link that is none is a failure, where the file system's read_link()
  // by path succeeds without a value.
  EXPECT_FALSE(folder.read_link("FILE").ok());
}

TYPED_TEST(FolderTest, OpensFilesButNeverThroughALink) {
  Folder& folder = *this->folder;
  Result<std::unique_ptr<ReadableFile>> file = folder.open_for_reading("FILE");
  ASSERT_OK(file);
  EXPECT_EQ(testing::read_in_pieces(*file.value(), 3), "file");
  Result<FileInfo> info = file.value()->info();
  ASSERT_OK(info);
  EXPECT_EQ(info.value().inode, folder.look("FILE").value().inode);
  // All three names exist, so the refusal must not read as "not found", even for the link whose
  // target is missing.
  for (const char* name : {"LINK", "DANGLING", "."}) {
    Result<std::unique_ptr<ReadableFile>> refused = folder.open_for_reading(name);
    EXPECT_FALSE(refused.ok()) << name;
    EXPECT_FALSE(refused.status().is_not_found()) << name;
  }
  EXPECT_TRUE(folder.open_for_reading("NONE").status().is_not_found());
}

// A file opened once is read again from its start, at a position of its
// own, even after its name was given another file.
TYPED_TEST(FolderTest, ReadsAnOpenFileAgainWhateverHasItsNameNow) {
  Folder& folder = *this->folder;
  Result<std::unique_ptr<ReadableFile>> file = folder.open_for_reading("FILE");
  ASSERT_OK(file);
  char head[2];
  // Takes "fi", which leaves "le" for this reader at the end.
  ASSERT_EQ(file.value()->read(head, sizeof head).value(), 2u);
  Result<std::unique_ptr<WritableFile>> other = folder.create("NEW");
  ASSERT_OK(other);
  ASSERT_OK(other.value()->append("another"));
  ASSERT_OK(other.value()->close());
  // FILE now names another file, and the first one lives on through its open handle alone. Opening
  // by name again would give "another".
  ASSERT_OK(folder.rename("NEW", "FILE"));

  Result<std::unique_ptr<ReadableFile>> again = file.value()->read_again();
  ASSERT_OK(again);
  EXPECT_EQ(testing::read_in_pieces(*again.value(), 3), "file");
  EXPECT_EQ(testing::read_in_pieces(*file.value(), 3), "le");
  EXPECT_EQ(again.value()->info().value().inode, file.value()->info().value().inode);
}

TYPED_TEST(FolderTest, CreatesOnlyWhereNothingHasTheName) {
  Folder& folder = *this->folder;
  Result<std::unique_ptr<WritableFile>> created = folder.create("NEW");
  ASSERT_OK(created);
  ASSERT_OK(created.value()->append("new"));
  ASSERT_OK(created.value()->close());
  EXPECT_EQ(this->disk.content("sub/NEW"), "new");
  // The first of these was made just above, so a second create of the same name has to fail too.
  for (const char* name : {"NEW", "FILE", "LINK", "DANGLING"}) {
    EXPECT_FALSE(folder.create(name).ok()) << name;
  }
  EXPECT_FALSE(this->disk.content("sub/NOWHERE")) << "created through a dangling link";
}

TYPED_TEST(FolderTest, RenamesAndRemovesNamesNotWhatLinksLeadTo) {
  Folder& folder = *this->folder;
  this->disk.file("sub/NEW", "new");
  // The new file takes the place of the link itself; had the link been followed, FILE would now
  // hold "new".
  ASSERT_OK(folder.rename("NEW", "LINK"));
  EXPECT_FALSE(this->disk.is_link("sub/LINK"));
  EXPECT_EQ(this->disk.content("sub/LINK"), "new");
  EXPECT_EQ(this->disk.content("sub/FILE"), "file");
  ASSERT_OK(folder.remove("DANGLING"));
  EXPECT_TRUE(folder.look("DANGLING").status().is_not_found());
  EXPECT_TRUE(folder.remove("DANGLING").is_not_found());
  EXPECT_TRUE(folder.rename("NONE", "FILE").is_not_found());
  EXPECT_OK(folder.sync());
}

// Whoever can open a lock file can hold it for ever: the lock file is made
// so that only this user can, and one that is there is used only when that
// holds for it too.
TYPED_TEST(FolderTest, LocksOnlyAFileThatNoOtherUserCanOpen) {
  Folder& folder = *this->folder;
  Result<std::unique_ptr<FileLock>> made = folder.lock("LOCK", false);
  ASSERT_OK(made) << made.status().message();
  ASSERT_NE(made.value(), nullptr);
  // The exact mode matters, not just the lock: the cases below show that a file with wider
  // permissions is refused.
  EXPECT_EQ(this->disk.mode_of("sub/LOCK"), 0600U);
  // As another run's opening would, a second one finds it held.
  Result<std::unique_ptr<FileLock>> busy = folder.lock("LOCK", false);
  ASSERT_OK(busy) << busy.status().message();
  EXPECT_EQ(busy.value(), nullptr);
  made.value().reset();
  Result<std::unique_ptr<FileLock>> again = folder.lock("LOCK", false);
  ASSERT_OK(again) << again.status().message();
  EXPECT_NE(again.value(), nullptr);
  EXPECT_EQ(this->disk.mode_of("sub/LOCK"), 0600U);

  this->disk.file_with_mode("sub/OWN", 0600);
  this->disk.file_with_mode("sub/READABLE", 0644);
  this->disk.file_with_mode("sub/GROUP", 0660);
  this->disk.file_with_mode("sub/SHARED", 0600);
  // SHARED has the right mode and owner, but its second name means that it can also be reached
  // from elsewhere, so the lock is refused on the link count.
  this->disk.second_name("sub/TWICE", "sub/SHARED");
  this->disk.folder("sub/DIR");
  struct Case {
    const char* name;
    std::string reason;  // empty: locked
  };
  // Read permission is enough to refuse READABLE, since a flock lock needs no write access. The
  // two links expect the system's text for ELOOP as the GNU C library words it, and the memory
  // file system has to give the same words.
  std::vector<Case> cases = {
      {"OWN", ""},
      {"READABLE", kLockOthersOpen},
      {"GROUP", kLockOthersOpen},
      {"TWICE", kLockOfAnother},
      {"DIR", kLockOfAnother},
      {"LINK", "Too many levels of symbolic links"},
      {"DANGLING", "Too many levels of symbolic links"},
  };
  // Without root the disk cannot make a file of another user, so this case is added only where it
  // can be set up.
  if (TypeParam::can_give_away()) {
    this->disk.file_with_mode("sub/THEIRS", 0600);
    this->disk.give_to("sub/THEIRS", 4242);
    cases.push_back({"THEIRS", kLockOfAnother});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::unique_ptr<FileLock>> lock = folder.lock(c.name, false);
    if (c.reason.empty()) {
      ASSERT_OK(lock) << lock.status().message();
      EXPECT_NE(lock.value(), nullptr);
    } else {
      ASSERT_FALSE(lock.ok());
      EXPECT_EQ(lock.status().reason(), c.reason);
    }
  }
  EXPECT_EQ(this->disk.mode_of("sub/READABLE"), 0644U) << "a refused lock file is left as it was";
  EXPECT_FALSE(this->disk.content("sub/NOWHERE")) << "created through a dangling link";
}

TYPED_TEST(FolderTest, LinksAFileOfAnotherFolderUnderASecondName) {
  Result<std::unique_ptr<Folder>> top = this->disk.files().open_folder(this->disk.path("."));
  ASSERT_OK(top);
  // The first folder and name say where the file is; the new name goes into the folder the call is
  // made on.
  ASSERT_OK(this->folder->link(*top.value(), "OTHER", "SECOND"));
  EXPECT_EQ(this->disk.content("sub/SECOND"), "other");
  // Unlike rename(), link() does not replace a name that is there.
  EXPECT_FALSE(this->folder->link(*top.value(), "OTHER", "FILE").ok());
  EXPECT_TRUE(this->folder->link(*top.value(), "NONE", "THIRD").is_not_found());
}

TYPED_TEST(FolderTest, OpensFoldersButNotThroughALink) {
  Result<std::unique_ptr<Folder>> top = this->disk.files().open_folder(this->disk.path("."));
  ASSERT_OK(top);
  Result<std::unique_ptr<Folder>> sub = top.value()->open_folder("sub");
  ASSERT_OK(sub);
  EXPECT_EQ(sub.value()->info().value().inode, this->folder->info().value().inode);
  // Going up by ".." is allowed, and it leads to the same folder that was opened by path.
  Result<std::unique_ptr<Folder>> up = this->folder->open_folder("..");
  ASSERT_OK(up);
  EXPECT_EQ(up.value()->info().value().inode, top.value()->info().value().inode);
  // LINKED leads to a folder that could be opened directly, so the refusal is for the link and not
  // for its target.
  Result<std::unique_ptr<Folder>> linked = top.value()->open_folder("LINKED");
  EXPECT_FALSE(linked.ok());
  // A regular file opened as a folder counts as not found, the same as a name that is missing.
  EXPECT_TRUE(top.value()->open_folder("OTHER").status().is_not_found());
  EXPECT_TRUE(top.value()->open_folder("NONE").status().is_not_found());
}

}  // namespace
}  // namespace kovran
