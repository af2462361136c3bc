// The file operations a run makes, behind an interface so that tests can
// replace the disk with a memory file system that fails on demand.
//
// Every call is one operation that can fail on its own; none of them
// prints anything. Paths are used as given: a path without a directory
// names a file in the working directory, and one holding a NUL byte names
// no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kovran {

// What stands at a name, as far as a reader cares.
enum class FileType {
  regular,
  directory,
  fifo,  // a named pipe, or a pipe such as standard input can be
  character_device,
  block_device,
  socket,
  other,  // a symbolic link among them
};

struct FileInfo {
  FileType type = FileType::other;
  std::uint64_t size = 0;  // bytes, for a regular file
  bool is_link = false;    // a symbolic link itself: only Folder::look() sees one
  std::uint32_t mode = 0;  // permission bits, 07777
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t nlink = 1;  // names the file has (hard links); 1 where it cannot have more

  bool is_regular() const { return type == FileType::regular; }
  bool is_directory() const { return type == FileType::directory; }
};

// A symbolic link as read: its target text and its owner.
struct LinkRead {
  std::string target;
  std::uint32_t owner = 0;
};

// A file opened for reading; closed when destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `size` bytes into `buffer`; 0 means end of file.
  virtual Result<std::size_t> read(char* buffer, std::size_t size) = 0;
  // The file that was opened, whatever has its name by now. A file that is
  // no file on disk (a stream) has nothing to tell, and fails.
  virtual Result<FileInfo> info() {
    return Status::error("no file information", "Invalid argument");
  }
  // Another reader of the same open file, from its start and with a
  // position of its own: the file read twice without looking up its name
  // again, which may lead to another file by now. A stream, which cannot
  // be read twice, fails.
  virtual Result<std::unique_ptr<ReadableFile>> read_again() {
    return Status::error("no second reader", "Illegal seek");
  }
};

// A file opened for writing. Destroying it without close() closes it and
// ignores any error, which is right only on a path that already failed.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all of `data`, or fails having written some prefix of it.
  virtual Status append(std::string_view data) = 0;
  // Flushes what was written to the disk itself.
  virtual Status sync() = 0;
  virtual Status close() = 0;
  virtual Status set_mode(std::uint32_t mode) = 0;
  // Succeeds without a change where the process may not give the file away.
  virtual Status set_owner(std::uint32_t owner, std::uint32_t group) = 0;
  // Gives this file the extended attributes of `old`, an open file of the
  // same file system kind: every name it carries (on Linux the POSIX access
  // list and the security label among them), and no access list where
  // `old` has none. Succeeds without a change where the file system keeps
  // no such attributes, or `old` is another kind of file.
  virtual Status take_extended_attributes(ReadableFile& /*old*/) { return Status(); }
};

// Why a lock file that is there is not used: whoever can open it can hold
// it, and keep every run waiting.
inline constexpr const char* kLockOfAnother = "a lock file that is not this user's own";
inline constexpr const char* kLockOthersOpen = "a lock file that other users can open";

// A kernel lock on a file; released when destroyed, also when the process dies.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class CreateMode {
  truncate,   // create, or empty a file that exists (following links)
  exclusive,  // create a new file; fails if anything, a link included, has the name
};

// How a copy may go: the platform may hand it to the kernel.
Status copy_by_reading(ReadableFile& from, WritableFile& to);

// A folder opened once. Each operation takes a name in it (never a path)
// and acts in this folder, wherever it has been moved or whatever took its
// path meanwhile; none follows a symbolic link standing under a name, so
// that what a run looked at is what it uses.
class Folder {
 public:
  virtual ~Folder() = default;
  // The folder itself.
  virtual Result<FileInfo> info() = 0;
  // What has the name, a link as the link itself; not_found when nothing.
  virtual Result<FileInfo> look(const std::string& name) = 0;
  // The target text of the symbolic link `name`.
  virtual Result<std::string> read_link(const std::string& name) = 0;
  // The target text of the symbolic link `name` and who owns that link,
  // both of the one link, even where someone swaps another in under the
  // name between look() and read_link(). By default those two calls, and
  // a second look() that must find the same link: that does not tell a
  // link renamed away, replaced and renamed back between them, so a
  // system that can read a link through a handle of its own (Linux, with
  // O_PATH) does so instead.
  virtual Result<LinkRead> read_owned_link(const std::string& name);
  // The folder under the name, ".." the one that holds this one; fails on a
  // link, and with not_found when nothing or a file has the name.
  virtual Result<std::unique_ptr<Folder>> open_folder(const std::string& name) = 0;
  // Fails on a link, with not_found when nothing has the name, and with an
  // error on a folder.
  virtual Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) = 0;
  // A new file, mode 0666 less the umask; fails when anything, a link
  // included, has the name.
  virtual Result<std::unique_ptr<WritableFile>> create(const std::string& name) = 0;
  // Gives the file `from` of `source` the second name `to` here (a hard
  // link); fails as FileSystem::link() does.
  virtual Status link(Folder& source, const std::string& from, const std::string& to) = 0;
  // Atomically replaces `to` by `from`, both in this folder.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Swaps the files named `a` and `b`, both here, in one step that a crash
  // cannot split. Gives false, having done nothing, where the file system
  // has no such step.
  virtual Result<bool> exchange(const std::string& /*a*/, const std::string& /*b*/) {
    return false;
  }
  // Removes the name (a link itself); not_found when nothing had it.
  virtual Status remove(const std::string& name) = 0;
  // Makes the names created, renamed and removed here durable; succeeds
  // where the file system offers no such flush.
  virtual Status sync() = 0;
  // FileSystem::lock() on the lock file `name` in this folder.
  virtual Result<std::unique_ptr<FileLock>> lock(const std::string& name, bool wait) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Fails with not_found when nothing has that name (also when a file stands
  // where a folder of the path should be), with an error when
  // something does but cannot be read as a file (a folder, say). Never
  // waits, as Folder::open_for_reading() does not: a named pipe that
  // nothing writes into is waited for by its first read.
  virtual Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& path) = 0;
  // Standard input, as the process was given it.
  virtual Result<std::unique_ptr<ReadableFile>> open_standard_input() {
    return Status::error("no standard input", "Bad file descriptor");
  }
  // New files get mode 0666 less the process's umask.
  virtual Result<std::unique_ptr<WritableFile>> create_for_writing(const std::string& path,
                                                                   CreateMode how) = 0;
  // Atomically replaces `to`, which must be in the same folder as `from`.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Gives the file `from` the second name `to` (a hard link); fails when
  // anything has that name, where the file system has no such links, and
  // across file systems. Never follows a link standing as `from` or `to`.
  virtual Status link(const std::string& from, const std::string& to) = 0;
  // Appends what is left of `from` to `to`.
  virtual Status copy(ReadableFile& from, WritableFile& to) { return copy_by_reading(from, to); }
  // Whether files here carry attributes that WritableFile::
  // take_extended_attributes() passes on; only then is an old file opened
  // for them. Windows carries its access list by the rename instead.
  virtual bool keeps_extended_attributes() const { return false; }
  // Fails with not_found when there was nothing to remove.
  virtual Status remove(const std::string& path) = 0;
  // Follows links; not_found when nothing is there.
  virtual Result<FileInfo> stat(const std::string& path) = 0;
  // The target text of a symbolic link, or nothing when `path` is no link.
  virtual Result<std::optional<std::string>> read_link(const std::string& path) = 0;
  // Makes renames within the folder durable; succeeds where the file
  // system offers no such flush.
  virtual Status sync_directory(const std::string& path) = 0;
  // Takes an exclusive lock on the lock file `path`, one that only this
  // process's user can open, so that no other user can hold it: made with
  // mode 0600 when nothing has the name; one that is there already is used
  // only when it is a regular file of this user, with no second name, that
  // no other user may read or write, else it fails with kLockOfAnother or
  // kLockOthersOpen as the reason. A link standing there is not followed but
  // fails. When `wait` is false and another process holds it, gives a null
  // lock. On a read-only file system, where no process writes, the lock
  // holds nothing and nothing is made. Where files have no owners (Windows) a file that is there is
  // used as it is.
  virtual Result<std::unique_ptr<FileLock>> lock(const std::string& path, bool wait) = 0;

  // The folder `path` names, following links: for where a walk through
  // folders starts ("/", ".", "C:\").
  virtual Result<std::unique_ptr<Folder>> open_folder(const std::string& path) = 0;
  // The permission bits that a file the process creates gets: 0666 less
  // its umask.
  virtual std::uint32_t new_file_mode() = 0;
  // The user whose rights the process has, or nothing where files have no
  // owners that tell users apart (Windows).
  virtual std::optional<std::uint32_t> user() = 0;
  // A user's name, or the number where it has none.
  virtual std::string user_name(std::uint32_t user) = 0;
  // Makes the folder `path` the working directory, which every relative
  // path is taken from.
  virtual Status change_directory(const std::string& path) = 0;
};

}  // namespace kovran
