/*
 * Drives WindowsFileSystem against real files in a temporary folder and checks the results through
 * plain Win32 calls. The fixture makes a folder of its own before a test and deletes it
 * afterwards. Its file system is given a pause that records the requested time and returns at
 * once, so the retries of a replace run without waiting; a hook called inside that pause lets a
 * test change things between two attempts. Holder plays the other program whose sharing gets in
 * the way. Tests that need a feature the system may lack skip themselves.
 */
#include "platform/windows_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/place.h"
#include "platform/replace_file.h"
#include "test.h"

namespace kovran {
namespace {

using std::chrono::milliseconds;

// Converts in two calls: the first, with no buffer, only measures, the second fills a string of
// that size. The byte count is passed rather than -1, so no terminator is counted and a zero byte
// inside the path survives. An empty path measures as 0 and gives an empty string.
std::wstring wide(const std::string& path) {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), result.data(), length);
  return result;
}

// Another program's handle on a file, opened with the sharing it asks for.
class Holder {
 public:
  // `share` is what this handle lets others do. Without FILE_SHARE_DELETE in it, Windows refuses
  // to rename or delete the file while the handle is open. A failed open is not reported here, so
  // callers check holds() first.
  Holder(const std::string& path, DWORD share)
      : handle_(CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  // A copy would close the same handle a second time.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() { release(); }
  bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
  // May be called more than once: the handle is marked invalid after closing, so the destructor
  // closes nothing after an early release.
  void release() {
    if (holds()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// A fresh folder under the temporary directory, removed afterwards. Paths
// are bytes in the active code page, as KOVRAN.CFG gives them.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  // GetTempPathA returns a path ending in a backslash, so the name is appended directly. The
  // process id keeps test programs running side by side apart, the counter keeps tests within one
  // process apart: process 1234 makes kovran-fs-1234-1, then kovran-fs-1234-2. CreateDirectoryW
  // fails on an existing name, so a test never starts in a used folder.
  void SetUp() override {
    char temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0U);
    static int counter = 0;
    dir_ = std::string(temp) + "kovran-fs-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++counter);
    ASSERT_TRUE(CreateDirectoryW(wide(dir_).c_str(), nullptr));
  }
  // A test may have worked inside the folder; leave it first, even when
  // the test stopped early.
  void TearDown() override {
    char temp[MAX_PATH + 1] = {};
    // Windows keeps a process's current directory open, and RemoveDirectoryW would fail on it.
    if (GetTempPathA(sizeof temp, temp) > 0) SetCurrentDirectoryA(temp);
    remove_tree(L"\\\\?\\" + wide(dir_));
  }

  // Deletes the contents first, because RemoveDirectoryW takes only an empty folder. Failures are
  // ignored, so a file still held open leaves its folder behind without failing the test.
  static void remove_tree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Following these two would make the recursion run in circles or climb out of the folder.
        if (name == L"." || name == L"..") continue;
        const std::wstring full = folder + L"\\" + name;
        // DeleteFileW refuses a read-only file. The folder check below uses the attributes the
        // search found, so resetting them here does not affect it.
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          remove_tree(full);
        } else {
          DeleteFileW(full.c_str());
        }
      } while (FindNextFileW(search, &found));
      // Must come before the folder is removed, since the open search holds a handle on it.
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::string path(const std::string& name) const { return dir_ + "\\" + name; }
  // Names come in whatever order the file system gives, so a test expecting several sorts them. A
  // folder that cannot be searched gives an empty list, the same as an empty folder.
  std::vector<std::wstring> listing() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((wide(dir_) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }
  bool read_only(const std::string& name) const {
    const DWORD attributes = GetFileAttributesW(wide(path(name)).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first check a missing file would
    // pass for read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
  void make_read_only(const std::string& name) const {
    ASSERT_TRUE(SetFileAttributesW(wide(path(name)).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // A file that cannot be opened fails the test here and gives an empty string, so the caller can
  // still compare without touching an absent value.
  std::string get(const std::string& full_path) {
    Result<std::unique_ptr<ReadableFile>> file = fs.open_for_reading(full_path);
    EXPECT_OK(file);
    return file.ok() ? testing::read_in_pieces(*file.value(), 7) : std::string();
  }
  // Sets the mode through the open file, after the content and before the sync. A failed ASSERT
  // leaves only this helper: the test is marked as failed but goes on with its next line. Without
  // `mode` the file keeps the attributes it was created with.
  void write_file(const std::string& full_path, CreateMode how, const std::string& content,
                  std::optional<std::uint32_t> mode = std::nullopt) {
    Result<std::unique_ptr<WritableFile>> file = fs.create_for_writing(full_path, how);
    ASSERT_OK(file);
    ASSERT_OK(file.value()->append(content));
    if (mode) {
      ASSERT_OK(file.value()->set_mode(*mode));
    }
    ASSERT_OK(file.value()->sync());
    ASSERT_OK(file.value()->close());
  }

  // The pauses asked for, in order. Tests with several passes clear it themselves.
  std::vector<milliseconds> pauses;
  // Runs inside a pause, that is between two attempts of a replace. It may refer to a test's local
  // variables, as long as no later replace can pause once they are gone.
  std::function<void()> on_pause;
  // The pause is recorded before the hook runs, so during the third pause the hook sees a size of
  // 3. `fs` stands after the two members its callback uses, so they are built before it and
  // destroyed after it.
  WindowsFileSystem fs{[this](milliseconds pause) {
    pauses.push_back(pause);
    if (on_pause) on_pause();
  }};
  std::string dir_;
};

TEST_F(WindowsFileSystemTest, WritesAndReadsBytesAsTheyAre) {
  // The length is given because the text holds a zero byte: without it the string would end after
  // 11 bytes instead of 14. The CR LF pair, the lone LF and the final 0x1A are bytes that a
  // text-mode stream on Windows would translate or take for the end of the file.
  const std::string bytes("line\r\nnext\n\0\xFE\x1A", 14);
  write_file(path("NEWS.ASC"), CreateMode::truncate, bytes);
  EXPECT_EQ(get(path("NEWS.ASC")), bytes);
  // Truncating empties the file, even a hidden one.
  ASSERT_TRUE(SetFileAttributesW(wide(path("NEWS.ASC")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  // CreateFileW with CREATE_ALWAYS fails with "access denied" on a hidden file unless the hidden
  // attribute is passed too, so this case can fail where the plain one above works.
  write_file(path("NEWS.ASC"), CreateMode::truncate, "new");
  EXPECT_EQ(get(path("NEWS.ASC")), "new");
}

// A file opened once is read again from its start, at a position of its
// own, through the handle and not its name.
TEST_F(WindowsFileSystemTest, ReadsAnOpenFileAgain) {
  write_file(path("NEWS.ASC"), CreateMode::truncate, "old bulletin\r\n");
  Result<std::unique_ptr<ReadableFile>> file = fs.open_for_reading(path("NEWS.ASC"));
  ASSERT_OK(file);
  char head[4];
  // Takes "old " and leaves this reader at offset 4, which is why it yields only "bulletin\r\n" at
  // the end while the second reader yields the whole text.
  ASSERT_EQ(file.value()->read(head, sizeof head).value(), 4u);
  // Moved away, and the name given another file.
  ASSERT_OK(fs.rename(path("NEWS.ASC"), path("GONE.ASC")));
  // The exclusive mode succeeds only because the rename has freed the name.
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "another");
  Result<std::unique_ptr<ReadableFile>> again = file.value()->read_again();
  ASSERT_OK(again);
  EXPECT_EQ(testing::read_in_pieces(*again.value(), 5), "old bulletin\r\n");
  EXPECT_EQ(testing::read_in_pieces(*file.value(), 5), "bulletin\r\n");
}

TEST_F(WindowsFileSystemTest, TellsMissingFromUnreadable) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "x");
  ASSERT_TRUE(CreateDirectoryW(wide(path("folder")).c_str(), nullptr));
  struct Case {
    std::string path;
    bool missing;
    std::string reason;
  };
  // In the case with a zero byte, the length 10 covers NEWS.ASC (8), the zero and the x. A Windows
  // call taking a terminated string would stop at the zero and find the existing NEWS.ASC, so the
  // path has to be refused before that. The folder case is the one that exists and still cannot be
  // read.
  const Case cases[] = {
      {path("NONE.ASC"), true, "No such file or directory"},
      {path("none\\NEWS.ASC"), true, "No such file or directory"},
      // A file standing where a folder should be.
      {path("NEWS.ASC\\x"), true, "Not a directory"},
      {path("NEWS.ASC\\x\\y"), true, "Not a directory"},
      {path(std::string("NEWS.ASC\0x", 10)), true, "No such file or directory"},
      {path("folder"), false, "Is a directory"},
  };
  for (const Case& c : cases) {
    Result<std::unique_ptr<ReadableFile>> file = fs.open_for_reading(c.path);
    EXPECT_FALSE(file.ok()) << c.path;
    EXPECT_EQ(file.status().is_not_found(), c.missing) << file.status().message();
    // The words POSIX has, so that a run reads alike everywhere.
    EXPECT_EQ(file.status().reason(), c.reason) << c.path;
    Result<FileInfo> info = fs.stat(c.path);
    // The folder is left out, because being unreadable as a file does not make it missing for
    // stat.
    if (c.missing) {
      EXPECT_TRUE(info.status().is_not_found()) << info.status().message();
    }
  }
}

TEST_F(WindowsFileSystemTest, ExclusiveCreateRefusesAnExistingName) {
  write_file(path("NEWSTEMP.ASC"), CreateMode::exclusive, "old");
  Result<std::unique_ptr<WritableFile>> again =
      fs.create_for_writing(path("NEWSTEMP.ASC"), CreateMode::exclusive);
  // The refusal must not count as "not found", and the old content must survive it.
  EXPECT_FALSE(again.ok());
  EXPECT_FALSE(again.status().is_not_found());
  EXPECT_EQ(get(path("NEWSTEMP.ASC")), "old");
}

TEST_F(WindowsFileSystemTest, StatKnowsFilesFoldersDevicesAndOneFileByAnyPath) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "x");
  write_file(path("NEWS.ANS"), CreateMode::exclusive, "y");
  Result<FileInfo> file = fs.stat(path("NEWS.ASC"));
  ASSERT_OK(file);
  EXPECT_TRUE(file.value().is_regular());
  EXPECT_FALSE(file.value().is_directory());
  EXPECT_EQ(file.value().mode, 0666U);

  // A forward slash, a "." step with other letter case, and a doubled separator all lead to the
  // same file, so device and inode must match. The pair identifies a file where comparing path
  // text would not.
  for (const std::string& other :
       {dir_ + "/NEWS.ASC", dir_ + "\\.\\news.asc", dir_ + "\\\\NEWS.ASC"}) {
    Result<FileInfo> same = fs.stat(other);
    ASSERT_OK(same) << other;
    EXPECT_EQ(same.value().device, file.value().device) << other;
    EXPECT_EQ(same.value().inode, file.value().inode) << other;
  }
  Result<FileInfo> different = fs.stat(path("NEWS.ANS"));
  ASSERT_OK(different);
  EXPECT_NE(different.value().inode, file.value().inode);

  Result<FileInfo> folder = fs.stat(dir_);
  ASSERT_OK(folder);
  EXPECT_TRUE(folder.value().is_directory());
  EXPECT_FALSE(folder.value().is_regular());

  make_read_only("NEWS.ASC");
  Result<FileInfo> locked = fs.stat(path("NEWS.ASC"));
  ASSERT_OK(locked);
  EXPECT_EQ(locked.value().mode, 0444U);

  // A device has a name in every folder; it is no bulletin.
  Result<FileInfo> device = fs.stat(path("NUL"));
  ASSERT_OK(device);
  EXPECT_FALSE(device.value().is_regular());
  EXPECT_FALSE(device.value().is_directory());
}

TEST_F(WindowsFileSystemTest, FindsFilesByDriveRelativeAndBothSeparators) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "news");
  // The drive-relative form needs a drive letter; a temporary folder on a network path stops the
  // test here.
  ASSERT_EQ(dir_[1], ':');
  const std::string drive = dir_.substr(0, 2);
  ASSERT_TRUE(SetCurrentDirectoryW(wide(dir_).c_str()));
  std::string mixed = dir_;
  for (char& c : mixed) {
    if (c == '\\') c = '/';
  }
  // "C:NEWS.ASC", with no separator after the colon, means the file in the current directory of
  // drive C, so it is found only because the current directory was changed above.
  for (const std::string& other : {drive + "NEWS.ASC", mixed + "/NEWS.ASC", std::string("NEWS.ASC"),
                                   std::string(".\\NEWS.ASC")}) {
    EXPECT_EQ(get(other), "news") << other;
  }
}

TEST_F(WindowsFileSystemTest, ReadsPathBytesInTheActiveCodePage) {
  // e with an acute accent, as the active code page writes it.
  BOOL lossy = FALSE;
  // Zero-filled, so the single byte written below is followed by a terminator and can be appended
  // as a C string.
  char letter[8] = {};
  const int length =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u00E9", 1, letter, 8, nullptr, &lossy);
  // WC_NO_BEST_FIT_CHARS keeps a plain "e" from standing in for the accented letter, and `lossy`
  // tells when the default character was used instead. Under UTF-8 the call rejects these
  // arguments and returns 0, which also ends in the skip.
  if (length != 1 || lossy) {
    GTEST_SKIP() << "code page " << GetACP() << " has no single-byte e-acute";
  }
  const std::string name = std::string("CAF") + letter + ".ASC";
  write_file(path(name), CreateMode::exclusive, "accent");
  // The wide listing shows the name as stored on disk. Reading back through the same conversion
  // alone would not reveal a wrong code page.
  EXPECT_EQ(listing(), std::vector<std::wstring>{L"CAF\u00E9.ASC"});
  EXPECT_EQ(get(path(name)), "accent");
}

TEST_F(WindowsFileSystemTest, AReaderOfTheOldFileReadsItWholeAndTheNewOneTakesItsPlace) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "old bulletin");
  write_file(path("NEWS.ASC.kovran-new"), CreateMode::exclusive, "new bulletin");
  Result<std::unique_ptr<ReadableFile>> reader = fs.open_for_reading(path("NEWS.ASC"));
  ASSERT_OK(reader);
  // Windows 10 replaces the file under the reader; older systems wait
  // until the reader lets go.
  std::string seen;
  // Can run during a pause and runs again after the rename, so it does nothing once the reader is
  // gone. Resetting the reader closes its handle, which lets a waiting replace go through.
  const auto finish_reading = [&] {
    if (!reader.value()) return;
    seen = testing::read_in_pieces(*reader.value(), 7);
    reader.value().reset();
  };
  on_pause = finish_reading;
  ASSERT_OK(fs.rename(path("NEWS.ASC.kovran-new"), path("NEWS.ASC")));
  // Where the replace needed no pause, the old content is read only here, after the name already
  // belongs to the new file.
  finish_reading();
  EXPECT_EQ(seen, "old bulletin");
  EXPECT_EQ(get(path("NEWS.ASC")), "new bulletin");
  EXPECT_EQ(listing(), std::vector<std::wstring>{L"NEWS.ASC"});
}

TEST_F(WindowsFileSystemTest, AReadOnlyFileIsReplacedAndStaysReadOnly) {
  for (const bool new_version_read_only : {false, true}) {
    SCOPED_TRACE(new_version_read_only ? "new version read-only" : "new version writable");
    write_file(path("NEWS.ASC"), CreateMode::truncate, "old");
    make_read_only("NEWS.ASC");
    write_file(path("NEWS.ASC.kovran-new"), CreateMode::exclusive, "new",
               new_version_read_only ? std::optional<std::uint32_t>(0444) : std::nullopt);
    ASSERT_OK(fs.rename(path("NEWS.ASC.kovran-new"), path("NEWS.ASC")));
    EXPECT_EQ(get(path("NEWS.ASC")), "new");
    EXPECT_TRUE(read_only("NEWS.ASC"));
    // Windows does not open a read-only file for writing, and the next pass truncates this one.
    ASSERT_TRUE(SetFileAttributesW(wide(path("NEWS.ASC")).c_str(), FILE_ATTRIBUTE_NORMAL));
  }
}

// The access list of `path` in SDDL, or "" where there is none to read.
std::string access_list(const std::string& path) {
  // Both the descriptor and the text are allocated by the system and must be released with
  // LocalFree. The descriptor is freed also when the conversion to text fails.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "";
  }
  char* text = nullptr;
  std::string result;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return result;
}

TEST_F(WindowsFileSystemTest, TheNewFileTakesTheAccessListOfTheOldOne) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "old");
  write_file(path("NEWS.ASC.kovran-new"), CreateMode::exclusive, "new");
  // Everyone may read, the owner may do anything; nothing inherited.
  const std::wstring sddl = L"D:P(A;;FR;;;WD)(A;;FA;;;OW)";
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &wanted, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(wanted, &present, &list, &defaulted));
  // The PROTECTED flag keeps the folder's inheritable entries from being merged in. `list` points
  // into `wanted`, so that may be freed only after this call. The const_cast is there because the
  // function takes a non-const name.
  const DWORD set =
      SetNamedSecurityInfoW(const_cast<wchar_t*>(wide(path("NEWS.ASC")).c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, list, nullptr);
  LocalFree(wanted);
  // Read back from the file rather than compared with the text above, since the system may write
  // the same list differently.
  const std::string old_list = access_list(path("NEWS.ASC"));
  // If both files already have the same list, the comparison after the rename would prove nothing.
  if (set != ERROR_SUCCESS || old_list == access_list(path("NEWS.ASC.kovran-new"))) {
    GTEST_SKIP() << "this file system keeps no access list of its own per file";
  }
  ASSERT_OK(fs.rename(path("NEWS.ASC.kovran-new"), path("NEWS.ASC")));
  EXPECT_EQ(get(path("NEWS.ASC")), "new");
  EXPECT_EQ(access_list(path("NEWS.ASC")), old_list);
}

TEST_F(WindowsFileSystemTest, RemovesReadOnlyFilesAndReportsMissingOnes) {
  write_file(path("NEWSTEMP.ASC"), CreateMode::exclusive, "x", 0444);
  EXPECT_TRUE(read_only("NEWSTEMP.ASC"));
  EXPECT_OK(fs.remove(path("NEWSTEMP.ASC")));
  EXPECT_TRUE(listing().empty());
  EXPECT_TRUE(fs.remove(path("NEWSTEMP.ASC")).is_not_found());
  // A folder must be refused with a reason of its own and not as missing, or a caller that accepts
  // "not found" after a remove would take it for gone.
  ASSERT_TRUE(CreateDirectoryW(wide(path("NEWSTEMP.ANS")).c_str(), nullptr));
  const Status folder = fs.remove(path("NEWSTEMP.ANS"));
  EXPECT_FALSE(folder.ok());
  EXPECT_FALSE(folder.is_not_found());
  EXPECT_EQ(folder.reason(), "Is a directory");
}

TEST_F(WindowsFileSystemTest, AHeldFileIsTriedAgainForTenSecondsThenLeftWhole) {
  for (const bool was_read_only : {false, true}) {
    SCOPED_TRACE(was_read_only ? "read-only" : "writable");
    pauses.clear();
    write_file(path("NEWS.ASC"), CreateMode::truncate, "old bulletin");
    if (was_read_only) make_read_only("NEWS.ASC");
    write_file(path("NEWS.ASC.kovran-new"), CreateMode::exclusive, "new bulletin");
    // Shares reading and writing but not deletion, so the attempts to replace the file fail for as
    // long as `node` is open.
    Holder node(path("NEWS.ASC"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(node.holds());

    const Status status = fs.rename(path("NEWS.ASC.kovran-new"), path("NEWS.ASC"));
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.is_not_found());
    // Not "access denied", which Windows may say: the sysop is to look for
    // the node.
    EXPECT_EQ(status.reason(),
              "The process cannot access the file because it is being used by another process");
    // Also makes the index 1 used below valid.
    ASSERT_GT(pauses.size(), 3U);
    milliseconds total{0};
    for (std::size_t i = 0; i < pauses.size(); ++i) {
      total += pauses[i];
      // Pauses may not shrink, except for the last: it is left out of the comparison because it
      // may be cut short so that the sum comes to exactly 10000 ms.
      if (i > 0 && i + 1 < pauses.size()) {
        EXPECT_GE(pauses[i], pauses[i - 1]);
      }
    }
    EXPECT_EQ(total, WindowsFileSystem::kReplacePatience);
    EXPECT_GT(pauses[1], pauses[0]);
    node.release();
    EXPECT_EQ(get(path("NEWS.ASC")), "old bulletin");
    // If the read-only attribute is lifted for an attempt, a replace that gives up has to put it
    // back.
    EXPECT_EQ(read_only("NEWS.ASC"), was_read_only);
    EXPECT_EQ(get(path("NEWS.ASC.kovran-new")), "new bulletin");
    // The failed rename leaves the new file in place, and the next pass creates that name
    // exclusively.
    ASSERT_OK(fs.remove(path("NEWS.ASC.kovran-new")));
    ASSERT_TRUE(SetFileAttributesW(wide(path("NEWS.ASC")).c_str(), FILE_ATTRIBUTE_NORMAL));
  }
}

TEST_F(WindowsFileSystemTest, AFileLetGoDuringThePausesIsReplaced) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "old bulletin");
  write_file(path("NEWS.ASC.kovran-new"), CreateMode::exclusive, "new bulletin");
  Holder node(path("NEWS.ASC"), FILE_SHARE_READ);
  ASSERT_TRUE(node.holds());
  // The third pause ends with the file free, so the fourth attempt succeeds and the count stays at
  // 3. A further pause would mean that a possible replace was missed.
  on_pause = [&] {
    if (pauses.size() == 3) node.release();
  };
  ASSERT_OK(fs.rename(path("NEWS.ASC.kovran-new"), path("NEWS.ASC")));
  EXPECT_EQ(pauses.size(), 3U);
  EXPECT_EQ(get(path("NEWS.ASC")), "new bulletin");
}

TEST_F(WindowsFileSystemTest, PublishingCopiesAndKeepsTheBulletinWholeAndReadOnly) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "old bulletin");
  make_read_only("NEWS.ASC");
  // Makes "." and the bare name NEWSTEMP.ASC below refer to the test's folder.
  ASSERT_TRUE(SetCurrentDirectoryW(wide(dir_).c_str()));
  Result<Place> place = resolve_path(fs, path("NEWS.ASC"));
  ASSERT_OK(place);
  Result<FileInfo> old = place.value().folder->look(place.value().name);
  ASSERT_OK(old);
  // Holds a pointer to the resolved place, which must therefore outlive the target.
  const ReplaceTarget target{&place.value(), old.value(), true, nullptr};
  Result<std::unique_ptr<Folder>> work = fs.open_folder(".");
  ASSERT_OK(work);
  write_file("NEWSTEMP.ASC", CreateMode::exclusive, "");
  {
    Result<std::unique_ptr<WritableFile>> temp =
        fs.create_for_writing("NEWSTEMP.ASC", CreateMode::truncate);
    ASSERT_OK(temp);
    ASSERT_OK(temp.value()->append("new bulletin"));
    // Works on the open file, so it has to come before the close.
    ASSERT_OK(keep_attributes(*temp.value(), target));
    ASSERT_OK(temp.value()->sync());
    ASSERT_OK(temp.value()->close());
  }
  // The names passed on are NEWS.ASC.new for the new file and NEWS.ASC.old with NEWS.ASC.old.new
  // for the kept copy. The listing at the end shows that neither name ending in .new is left
  // behind.
  const std::string& name = place.value().name;
  const Replacement replaced = replace_file(fs, *work.value(), "NEWSTEMP.ASC", target,
                                            name + ".new", {name + ".old", name + ".old.new"});
  EXPECT_OK(replaced.status);
  EXPECT_OK(replaced.cleanup);
  // The work file must still be there: as link() fails on Windows, its content was copied and
  // removing it is left to the caller.
  EXPECT_OK(fs.remove("NEWSTEMP.ASC"));
  EXPECT_EQ(get(path("NEWS.ASC")), "new bulletin");
  EXPECT_TRUE(read_only("NEWS.ASC"));
  // The old file is kept as a copy, read-only as it was.
  EXPECT_EQ(get(path("NEWS.ASC.old")), "old bulletin");
  EXPECT_TRUE(read_only("NEWS.ASC.old"));
  std::vector<std::wstring> names = listing();
  // The search promises no order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"NEWS.ASC", L"NEWS.ASC.old"}));
}

// A folder the run resolved keeps its path while the run holds it: nobody
// can rename it away and put another in its place.
TEST_F(WindowsFileSystemTest, AHeldFolderCannotBeRenamedAndWorksByNames) {
  ASSERT_TRUE(CreateDirectoryW(wide(path("board")).c_str(), nullptr));
  write_file(path("board\\NEWS.ASC"), CreateMode::exclusive, "old bulletin");
  Result<Place> place = resolve_path(fs, path("board\\NEWS.ASC"));
  ASSERT_OK(place);
  // Refers into `place`, which also keeps the folder open; both last until the end of the test.
  Folder& folder = *place.value().folder;
  // Wine does not keep a held folder from being renamed; Windows does.
  const bool under_wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (!under_wine) {
    EXPECT_FALSE(MoveFileExW(wide(path("board")).c_str(), wide(path("moved")).c_str(), 0));
  }
  Result<FileInfo> old = folder.look("NEWS.ASC");
  ASSERT_OK(old);
  EXPECT_TRUE(old.value().is_regular());
  EXPECT_FALSE(old.value().is_link);
  EXPECT_TRUE(folder.look("NONE.ASC").status().is_not_found());
  {
    Result<std::unique_ptr<WritableFile>> created = folder.create("NEWS.ASC.kovran-new");
    ASSERT_OK(created);
    ASSERT_OK(created.value()->append("new bulletin"));
    ASSERT_OK(created.value()->close());
  }
  // The name exists from the block above, and create() must not overwrite it.
  EXPECT_FALSE(folder.create("NEWS.ASC.kovran-new").ok());
  ASSERT_OK(folder.rename("NEWS.ASC.kovran-new", "NEWS.ASC"));
  ASSERT_OK(folder.sync());
  EXPECT_EQ(get(path("board\\NEWS.ASC")), "new bulletin");
  Result<std::unique_ptr<ReadableFile>> reader = folder.open_for_reading("NEWS.ASC");
  ASSERT_OK(reader);
  Result<FileInfo> info = reader.value()->info();
  ASSERT_OK(info);
  // The open file and the name must lead to the same file after the rename.
  EXPECT_EQ(info.value().inode, folder.look("NEWS.ASC").value().inode);
  // "." names the folder itself, which is not readable as a file.
  EXPECT_FALSE(folder.open_for_reading(".").ok());
}

TEST_F(WindowsFileSystemTest, ReadLinkSeesNoLinkInAFileOrNothing) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "x");
  // A missing name is no error here: the call succeeds with no value, just as for a plain file or
  // a folder.
  for (const std::string& name : {path("NEWS.ASC"), path("NONE.ASC"), dir_}) {
    Result<std::optional<std::string>> link = fs.read_link(name);
    ASSERT_OK(link) << name;
    EXPECT_FALSE(link.value().has_value()) << name;
  }
}

TEST_F(WindowsFileSystemTest, ReadLinkGivesTheTargetTextOfASymbolicLink) {
  write_file(path("NEWS.ASC"), CreateMode::exclusive, "x");
  // 2: SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, for developer mode.
  for (const std::string& target : {std::string("NEWS.ASC"), path("NEWS.ASC")}) {
    const std::string link = path("LINK.ASC");
    // Removes the link of the previous pass, not the file it points to. In the first pass there is
    // nothing to delete and the failure is ignored.
    DeleteFileW(wide(link).c_str());
    if (!CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(), 2)) {
      GTEST_SKIP() << "no symbolic links here: error " << GetLastError();
    }
    // GetFileAttributesW describes the link itself and does not follow it, so a real symbolic link
    // shows the reparse flag.
    const DWORD attributes = GetFileAttributesW(wide(link).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      GTEST_SKIP() << "this system makes no symbolic link that shows as one";
    }
    Result<std::optional<std::string>> text = fs.read_link(link);
    ASSERT_OK(text);
    EXPECT_EQ(text.value(), std::optional<std::string>(target));
  }
}

TEST_F(WindowsFileSystemTest, HandlesPathsLongerThanMaxPath) {
  std::string folder = dir_;
  while (folder.size() < MAX_PATH + 40) {
    folder += "\\" + std::string(40, 'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + wide(folder)).c_str(), nullptr));
  }
  const std::string bulletin = folder + "\\NEWS.ASC";
  write_file(bulletin, CreateMode::exclusive, "old");
  write_file(bulletin + ".kovran-new", CreateMode::exclusive, "new");
  ASSERT_OK(fs.rename(bulletin + ".kovran-new", bulletin));
  EXPECT_EQ(get(bulletin), "new");
  Result<FileInfo> info = fs.stat(bulletin);
  ASSERT_OK(info);
  EXPECT_TRUE(info.value().is_regular());
  Result<std::unique_ptr<FileLock>> lock = fs.lock(folder + "\\.kovran-lock", false);
  ASSERT_OK(lock);
  EXPECT_NE(lock.value(), nullptr);
  EXPECT_OK(fs.remove(bulletin));
  EXPECT_TRUE(fs.stat(bulletin).status().is_not_found());
}

TEST_F(WindowsFileSystemTest, APathLongerThanWindowsTakesIsTooLong) {
  // Even extended paths end at about 32767 characters, so no prefix can make 40000 acceptable.
  const std::string path(40000, 'X');
  for (const Status& status : {fs.open_for_reading(path).status(), fs.stat(path).status(),
                               fs.create_for_writing(path, CreateMode::exclusive).status()}) {
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.reason(), "File name too long");
  }
}

// A hard link made by someone else is told by the count of names, as an
// open file sees it too.
TEST_F(WindowsFileSystemTest, TellsHowManyNamesAFileHas) {
  write_file(path("NEWS.ASC"), CreateMode::truncate, "text");
  EXPECT_EQ(fs.stat(path("NEWS.ASC")).value().nlink, 1u);
  // The run never makes one here; someone else may.
  if (!CreateHardLinkW(wide(path("SECOND")).c_str(), wide(path("NEWS.ASC")).c_str(), nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links";
  }
  EXPECT_EQ(fs.stat(path("NEWS.ASC")).value().nlink, 2u);
  // Opened by the second name: the count belongs to the file, so it is 2 through either name.
  Result<std::unique_ptr<ReadableFile>> file = fs.open_for_reading(path("SECOND"));
  ASSERT_OK(file);
  EXPECT_EQ(file.value()->info().value().nlink, 2u);
}

TEST_F(WindowsFileSystemTest, SyncsAFolderThatExists) {
  EXPECT_OK(fs.sync_directory(dir_));
  EXPECT_FALSE(fs.sync_directory(path("none")).ok());
}

TEST_F(WindowsFileSystemTest, LockIsExclusiveUntilReleasedAndNeverBlocksReaders) {
  write_file(path("KOVRAN.LCK"), CreateMode::exclusive, "readable");
  Result<std::unique_ptr<FileLock>> first = fs.lock(path("KOVRAN.LCK"), false);
  ASSERT_OK(first);
  ASSERT_NE(first.value(), nullptr);
  // Without waiting, a lock already taken is a success with a null pointer, not an error, so
  // callers must check both. LockFileEx counts by handle, so the second try is refused even within
  // one process.
  Result<std::unique_ptr<FileLock>> second = fs.lock(path("KOVRAN.LCK"), false);
  ASSERT_OK(second);
  EXPECT_EQ(second.value(), nullptr);
  // Windows enforces byte locks against reads as well, so the text stays readable only because the
  // locked byte lies outside it.
  EXPECT_EQ(get(path("KOVRAN.LCK")), "readable");

  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    Result<std::unique_ptr<FileLock>> waited = fs.lock(path("KOVRAN.LCK"), true);
    taken = waited.ok() && waited.value() != nullptr;
  });
  // Gives the waiter time to reach the lock. If it starts late, the check below still passes, so a
  // slow machine cannot make the test fail.
  std::this_thread::sleep_for(milliseconds(100));
  // An ASSERT here would leave the test before join(), and destroying a thread that is still
  // joinable ends the program.
  EXPECT_FALSE(taken);
  first.value().reset();
  waiter.join();
  EXPECT_TRUE(taken);

  // A lock file that cannot be opened is a real error, unlike a lock held by someone else.
  EXPECT_FALSE(fs.lock(path("none\\KOVRAN.LCK"), false).ok());
}

}  // namespace
}  // namespace kovran
