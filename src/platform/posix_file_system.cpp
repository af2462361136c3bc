#include "platform/posix_file_system.h"

#include "platform/build_config.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(KOVRAN_HAVE_XATTR)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/flush_behind.h"
#include "platform/path.h"

namespace kovran {
namespace {

Status errno_status(std::string_view what, const std::string& path) {
  std::string reason = std::strerror(errno);
  std::string message = std::string(what) + " " + path + ": " + reason;
  // A file standing where a folder should be means, as a missing folder
  // does, that nothing has the name.
  const bool missing = errno == ENOENT || errno == ENOTDIR;
  return missing ? Status::not_found(std::move(message), std::move(reason))
                 : Status::error(std::move(message), std::move(reason));
}

// The C calls would cut a path at a NUL byte and name another file; such a
// path names no file at all.
bool unnameable(const std::string& path) {
  if (path.find('\0') == std::string::npos) return false;
  errno = ENOENT;
  return true;
}

// Owns a descriptor and closes it once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISFIFO(mode)) return FileType::fifo;
  if (S_ISCHR(mode)) return FileType::character_device;
  if (S_ISBLK(mode)) return FileType::block_device;
  if (S_ISSOCK(mode)) return FileType::socket;
  return FileType::other;
}

// Clears O_NONBLOCK, with which a file was opened.
bool blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileInfo info_of(const struct stat& info) {
  FileInfo result;
  result.type = type_of(info.st_mode);
  result.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  result.is_link = S_ISLNK(info.st_mode);
  result.mode = info.st_mode & 07777;
  result.owner = info.st_uid;
  result.group = info.st_gid;
  result.device = info.st_dev;
  result.inode = info.st_ino;
  result.nlink = info.st_nlink;
  return result;
}

#if defined(KOVRAN_HAVE_XATTR)
// The access list of a file, as the kernel keeps it among the extended
// attributes; libacl reads and writes the same bytes.
constexpr const char* kAccessList = "system.posix_acl_access";

// The file system, or this kind of attribute on it, has no extended
// attributes: there is nothing to keep.
bool no_attributes_here(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The names of the extended attributes of `fd`; none where the file system
// keeps none.
Result<std::vector<std::string>> attribute_names(int fd, const std::string& path) {
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (no_attributes_here(errno)) return std::vector<std::string>();
      return errno_status("list attributes of", path);
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return errno_status("list attributes of", path);
    // A name was added meanwhile: ask again.
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end =
        std::find(list.begin() + static_cast<std::ptrdiff_t>(at), list.end(), '\0') - list.begin();
    if (end > at) names.emplace_back(list.data() + at, end - at);
    at = end + 1;
  }
  return names;
}

// The value of the attribute `name` of `fd`, or nothing when it has none
// (any more) or the file system keeps none.
Result<std::optional<std::string>> attribute_value(int fd, const char* name,
                                                   const std::string& path) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA || no_attributes_here(errno)) return std::optional<std::string>();
      return errno_status("read attribute of", path);
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return std::optional<std::string>(std::move(value));
    }
    if (errno == ENODATA) return std::optional<std::string>();
    if (errno != ERANGE) return errno_status("read attribute of", path);
    // It grew meanwhile: ask again.
  }
}
#endif

class PosixReadableFile : public ReadableFile {
 public:
  // `await_writer`: a named pipe opened without waiting, whose first read
  // waits for a writer.
  PosixReadableFile(int fd, std::string path, bool await_writer = false)
      : fd_(fd), path_(std::move(path)), await_writer_(await_writer) {}

  Result<FileInfo> info() override {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return errno_status("stat", path_);
    return info_of(info);
  }

  int descriptor() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // Reads at a position of its own, not the descriptor's.
  bool positioned() const { return positioned_; }

  Result<std::unique_ptr<ReadableFile>> read_again() override {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return errno_status("stat", path_);
    if (!S_ISREG(info.st_mode)) {
      errno = ESPIPE;
      return errno_status("read", path_);
    }
    // A second descriptor of the same open file shares its position, which
    // the first reader moves: this one reads at its own.
    const int fd = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno_status("read", path_);
    auto again = std::make_unique<PosixReadableFile>(fd, path_);
    again->positioned_ = true;
    return std::unique_ptr<ReadableFile>(std::move(again));
  }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (positioned_) {
      for (;;) {
        const ssize_t got = ::pread(fd_.get(), buffer, size, position_);
        if (got >= 0) {
          position_ += got;
          return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) return errno_status("read", path_);
      }
    }
    if (await_writer_) {
      // Until a writer comes, or one came and went, there is nothing to
      // read, not even the end.
      pollfd wanted{fd_.get(), POLLIN, 0};
      while (::poll(&wanted, 1, -1) < 0) {
        if (errno != EINTR) return errno_status("read", path_);
      }
      if (!blocking(fd_.get())) return errno_status("read", path_);
      await_writer_ = false;
    }
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return errno_status("read", path_);
    }
  }

 private:
  Descriptor fd_;
  std::string path_;
  bool await_writer_;
  bool positioned_ = false;
  off_t position_ = 0;
};

// Opened without waiting: opening a named pipe would wait for a writer,
// and opening a device may wait for it (a serial line). A file that is
// read is read waiting again; a pipe only once a writer came.
Result<std::unique_ptr<ReadableFile>> open_readable(Descriptor& fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno_status("stat", path);
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return errno_status("open", path);
  }
  const bool pipe = S_ISFIFO(info.st_mode);
  if (!pipe && !blocking(fd.get())) return errno_status("open", path);
  return std::unique_ptr<ReadableFile>(
      std::make_unique<PosixReadableFile>(fd.release(), path, pipe));
}

class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string path)
      : fd_(fd),
        path_(std::move(path)),
        flush_behind_([fd] { return flush_data(fd); }, kFlushBehind) {}

  int descriptor() const { return fd_.get(); }
  const std::string& path() const { return path_; }

  Status append(std::string_view data) override {
    while (!data.empty()) {
      const ssize_t put = ::write(fd_.get(), data.data(), data.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno_status("write", path_);
      }
      data.remove_prefix(static_cast<std::size_t>(put));
      written_ += static_cast<std::size_t>(put);
    }
    // Hands what is written to the disk as the run goes on, without
    // waiting, so that the flush before publishing waits only for the
    // last part rather than for the whole file. Only a hint: a failure
    // of the writing shows at that flush.
    if (written_ - handed_ >= kWriteBehind) {
#if defined(KOVRAN_HAVE_SYNC_FILE_RANGE)
      static_cast<void>(::sync_file_range(fd_.get(), static_cast<off64_t>(handed_),
                                          static_cast<off64_t>(written_ - handed_),
                                          SYNC_FILE_RANGE_WRITE));
#endif
      handed_ = written_;
    }
    flush_behind_.written(written_);
    return Status();
  }

  Status sync() override {
    const int behind = flush_behind_.finish();
    if (::fsync(fd_.get()) != 0) return errno_status("fsync", path_);
    if (behind != 0) {
      errno = behind;
      return errno_status("fsync", path_);
    }
    return Status();
  }

  Status close() override {
    flush_behind_.finish();
    // close() reports delayed write errors (NFS, quotas); the descriptor is
    // gone either way, so it must not be closed again.
    if (::close(fd_.release()) != 0) return errno_status("close", path_);
    return Status();
  }

  Status set_mode(std::uint32_t mode) override {
    if (::fchmod(fd_.get(), static_cast<mode_t>(mode)) != 0) return errno_status("chmod", path_);
    return Status();
  }

  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    if (::fchown(fd_.get(), owner, group) == 0) return Status();
    // Not allowed to give the file away: keep at least its group, if that
    // is allowed.
    if (errno == EPERM &&
        (::fchown(fd_.get(), static_cast<uid_t>(-1), group) == 0 || errno == EPERM)) {
      return Status();
    }
    return errno_status("chown", path_);
  }

#if defined(KOVRAN_HAVE_XATTR)
  Status take_extended_attributes(ReadableFile& old) override {
    auto* source = dynamic_cast<PosixReadableFile*>(&old);
    if (source == nullptr) return Status();
    Result<std::vector<std::string>> names = attribute_names(source->descriptor(), source->path());
    if (!names.ok()) return names.status();
    bool has_access_list = false;
    for (const std::string& name : names.value()) {
      Result<std::optional<std::string>> value =
          attribute_value(source->descriptor(), name.c_str(), source->path());
      if (!value.ok()) return value.status();
      if (!value.value()) continue;  // taken away meanwhile
      has_access_list = has_access_list || name == kAccessList;
      // One the new file has already, such as the security label its
      // folder gave it, needs no right to set it.
      Result<std::optional<std::string>> own = attribute_value(fd_.get(), name.c_str(), path_);
      if (own.ok() && own.value() == value.value()) continue;
      const std::string& bytes = *value.value();
      if (::fsetxattr(fd_.get(), name.c_str(), bytes.data(), bytes.size(), 0) != 0 &&
          !no_attributes_here(errno)) {
        return errno_status("set an attribute of", path_);
      }
    }
    // Nor more access than the old file gave: a default access list of the
    // folder the new file was made in gave it one of its own.
    if (!has_access_list && ::fremovexattr(fd_.get(), kAccessList) != 0 && errno != ENODATA &&
        !no_attributes_here(errno)) {
      return errno_status("remove the access list of", path_);
    }
    return Status();
  }
#endif

 private:
  static int flush_data(int fd) {
#if defined(KOVRAN_HAVE_FDATASYNC)
    return ::fdatasync(fd) == 0 ? 0 : errno;
#else
    return ::fsync(fd) == 0 ? 0 : errno;
#endif
  }

  static constexpr std::size_t kWriteBehind = std::size_t{1} << 20;
  static constexpr std::size_t kFlushBehind = std::size_t{16} << 20;

  Descriptor fd_;
  std::string path_;
  std::size_t written_ = 0;   // appended so far, from the start of the file
  std::size_t handed_ = 0;    // of which handed to the disk
  FlushBehind flush_behind_;  // ends, waiting for its flush, before fd_ closes
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}

 private:
  Descriptor fd_;  // closing the descriptor releases the lock
};

// Waits for, or tries, an exclusive flock() on `fd`, which then holds it.
Result<std::unique_ptr<FileLock>> take_lock(Descriptor& fd, const std::string& path, bool wait) {
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && !wait) return std::unique_ptr<FileLock>();
    return errno_status("lock", path);
  }
  return std::unique_ptr<FileLock>(std::make_unique<PosixFileLock>(fd.release()));
}

// FileSystem::lock() on `name` in the folder `folder` (AT_FDCWD for the
// working directory); `path` names it in messages. An open file description
// is all flock() needs, so a lock file that another user can open at all
// is one they can hold for ever.
Result<std::unique_ptr<FileLock>> take_private_lock(int folder, const std::string& name,
                                                    const std::string& path, bool wait) {
  // Made anew, or opened as it is; one removed in between is made again.
  for (int attempt = 0;; ++attempt) {
    int opened = ::openat(folder, name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (opened < 0 && errno == EEXIST) {
      // Not for writing: a named pipe there must not be waited for, and a
      // folder there must not fail before it is looked at.
      opened =
          ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (opened < 0 && errno == ENOENT && attempt < 10) continue;
    }
    // Where nothing can be written, no run writes either: a lock that
    // holds nothing, and what is written there fails on its own.
    if (opened < 0 && errno == EROFS) {
      return std::unique_ptr<FileLock>(std::make_unique<PosixFileLock>(-1));
    }
    if (opened < 0) return errno_status("create", path);
    Descriptor fd(opened);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return errno_status("stat", path);
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
      return Status::error("lock " + path + ": " + kLockOfAnother, kLockOfAnother);
    }
    if ((info.st_mode & 0077) != 0) {
      return Status::error("lock " + path + ": " + kLockOthersOpen, kLockOthersOpen);
    }
    return take_lock(fd, path, wait);
  }
}

// A name in a folder: one name, never a path, and never one that the C
// calls would cut short.
bool bad_name(const std::string& name) {
  if (!name.empty() && name.find('/') == std::string::npos &&
      name.find('\0') == std::string::npos) {
    return false;
  }
  errno = name.find('/') != std::string::npos ? EINVAL : ENOENT;
  return true;
}

// Where a descriptor that only names a folder is enough: walking through
// folders needs no right to read them, only to search them. Without O_PATH
// a folder on the way must be readable too.
#ifdef KOVRAN_HAVE_O_PATH
constexpr int kFolderOnly = O_PATH;
#else
constexpr int kFolderOnly = O_RDONLY;
#endif

class PosixFolder : public Folder {
 public:
  PosixFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int descriptor() const { return fd_.get(); }

  Result<FileInfo> info() override {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return errno_status("stat", path_);
    return info_of(info);
  }

  Result<FileInfo> look(const std::string& name) override {
    if (bad_name(name)) return errno_status("stat", in(name));
    struct stat info {};
    if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno_status("stat", in(name));
    }
    return info_of(info);
  }

  Result<std::string> read_link(const std::string& name) override {
    if (bad_name(name)) return errno_status("readlink", in(name));
    std::vector<char> target(256);
    for (;;) {
      const ssize_t got = ::readlinkat(fd_.get(), name.c_str(), target.data(), target.size());
      if (got < 0) return errno_status("readlink", in(name));
      if (static_cast<std::size_t>(got) < target.size()) {
        return std::string(target.data(), static_cast<std::size_t>(got));
      }
      target.resize(target.size() * 2);
    }
  }

#ifdef KOVRAN_HAVE_O_PATH
  // The link itself held by a descriptor: its owner and its target are
  // then of that one link, whatever has the name by now.
  Result<LinkRead> read_owned_link(const std::string& name) override {
    if (bad_name(name)) return errno_status("readlink", in(name));
    const Descriptor link(::openat(fd_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (link.get() < 0) return errno_status("readlink", in(name));
    struct stat info {};
    if (::fstat(link.get(), &info) != 0) return errno_status("readlink", in(name));
    std::vector<char> target(256);
    for (;;) {
      // An empty name reads the link that the descriptor holds.
      const ssize_t got = ::readlinkat(link.get(), "", target.data(), target.size());
      if (got < 0) return errno_status("readlink", in(name));
      if (static_cast<std::size_t>(got) < target.size()) {
        return LinkRead{std::string(target.data(), static_cast<std::size_t>(got)), info.st_uid};
      }
      target.resize(target.size() * 2);
    }
  }
#endif

  Result<std::unique_ptr<Folder>> open_folder(const std::string& name) override {
    if (bad_name(name)) return errno_status("open", in(name));
    const int fd =
        ::openat(fd_.get(), name.c_str(), kFolderOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno_status("open", in(name));
    return std::unique_ptr<Folder>(std::make_unique<PosixFolder>(fd, in(name)));
  }

  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) override {
    if (bad_name(name)) return errno_status("open", in(name));
    Descriptor fd(::openat(fd_.get(), name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno_status("open", in(name));
    return open_readable(fd, in(name));
  }

  Result<std::unique_ptr<WritableFile>> create(const std::string& name) override {
    if (bad_name(name)) return errno_status("create", in(name));
    const int fd = ::openat(fd_.get(), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno_status("create", in(name));
    return std::unique_ptr<WritableFile>(std::make_unique<PosixWritableFile>(fd, in(name)));
  }

  Status link(Folder& source, const std::string& from, const std::string& to) override {
    auto* origin = dynamic_cast<PosixFolder*>(&source);
    if (origin == nullptr) {
      errno = EXDEV;
      return errno_status("link", in(to));
    }
    if (bad_name(from) || bad_name(to)) return errno_status("link", in(to));
    // Without AT_SYMLINK_FOLLOW a link standing as `from` is linked itself.
    if (::linkat(origin->descriptor(), from.c_str(), fd_.get(), to.c_str(), 0) != 0) {
      return errno_status("link", in(to));
    }
    return Status();
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (bad_name(from) || bad_name(to)) return errno_status("rename", in(from));
    if (::renameat(fd_.get(), from.c_str(), fd_.get(), to.c_str()) != 0) {
      return errno_status("rename", in(from));
    }
    return Status();
  }

  Result<bool> exchange(const std::string& a, const std::string& b) override {
    if (bad_name(a) || bad_name(b)) return errno_status("rename", in(a));
#if defined(KOVRAN_HAVE_RENAMEAT2)
    if (::renameat2(fd_.get(), a.c_str(), fd_.get(), b.c_str(), RENAME_EXCHANGE) == 0) return true;
    // An older kernel, or a file system without it (some network ones).
    if (errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) return false;
    return errno_status("rename", in(a));
#else
    return false;
#endif
  }

  Status remove(const std::string& name) override {
    if (bad_name(name)) return errno_status("remove", in(name));
    if (::unlinkat(fd_.get(), name.c_str(), 0) != 0) return errno_status("remove", in(name));
    return Status();
  }

  Status sync() override {
    Descriptor fd(readable());
    if (fd.get() < 0) return errno_status("open", path_);
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
      return errno_status("fsync", path_);
    }
    return Status();
  }

  Result<std::unique_ptr<FileLock>> lock(const std::string& name, bool wait) override {
    if (bad_name(name)) return errno_status("create", in(name));
    return take_private_lock(fd_.get(), name, in(name), wait);
  }

 private:
  // The name in the folder's path, for messages: a name too long to be one
  // is shown cut short.
  std::string in(const std::string& name) const {
    constexpr std::size_t kShown = 255;
    if (name.size() <= kShown) return join_path(path_, name);
    return join_path(path_, name.substr(0, kShown) + "...");
  }

  // A descriptor of this very folder that flushes and locks, which one
  // that only names it cannot.
  int readable() const { return ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

  Descriptor fd_;
  std::string path_;  // how the folder was reached, for messages
};

}  // namespace

PathStyle native_path_style() { return PathStyle::posix; }

Result<std::unique_ptr<ReadableFile>> PosixFileSystem::open_for_reading(const std::string& path) {
  if (unnameable(path)) return errno_status("open", path);
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno_status("open", path);
  return open_readable(fd, path);
}

Result<std::unique_ptr<ReadableFile>> PosixFileSystem::open_standard_input() {
  // A copy of the descriptor, so that closing the file leaves the
  // process's standard input as it was.
  Descriptor fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (fd.get() < 0) return errno_status("open", "standard input");
  return std::unique_ptr<ReadableFile>(
      std::make_unique<PosixReadableFile>(fd.release(), "standard input"));
}

Result<std::unique_ptr<WritableFile>> PosixFileSystem::create_for_writing(const std::string& path,
                                                                          CreateMode how) {
  if (unnameable(path)) return errno_status("create", path);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  // O_EXCL already refuses a link standing at the name; O_NOFOLLOW says so.
  flags |= how == CreateMode::exclusive ? O_EXCL | O_NOFOLLOW : O_TRUNC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return errno_status("create", path);
  return std::unique_ptr<WritableFile>(std::make_unique<PosixWritableFile>(fd, path));
}

Status PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (unnameable(from) || unnameable(to)) return errno_status("rename", from);
  if (::rename(from.c_str(), to.c_str()) != 0) return errno_status("rename", from);
  return Status();
}

Status PosixFileSystem::link(const std::string& from, const std::string& to) {
  if (unnameable(from) || unnameable(to)) return errno_status("link", to);
  // linkat() without AT_SYMLINK_FOLLOW links a symbolic link itself, never
  // the file it leads to.
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
    return errno_status("link", to);
  }
  return Status();
}

Status PosixFileSystem::copy(ReadableFile& from, WritableFile& to) {
#if !defined(KOVRAN_HAVE_COPY_FILE_RANGE)
  return copy_by_reading(from, to);
#else
  auto* source = dynamic_cast<PosixReadableFile*>(&from);
  auto* target = dynamic_cast<PosixWritableFile*>(&to);
  if (source == nullptr || target == nullptr || source->positioned()) {
    return copy_by_reading(from, to);
  }
  constexpr std::size_t kStep = std::size_t{1} << 30;
  for (;;) {
    const ssize_t put =
        ::copy_file_range(source->descriptor(), nullptr, target->descriptor(), nullptr, kStep, 0);
    if (put == 0) return Status();
    if (put > 0) continue;
    if (errno == EINTR) continue;
    // No in-kernel copy between these two files: nothing was copied by
    // this call, so the plain loop carries on from where it stopped.
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
        errno == EBADF) {
      return copy_by_reading(from, to);
    }
    return errno_status("copy to", target->path());
  }
#endif
}

bool PosixFileSystem::keeps_extended_attributes() const {
#if defined(KOVRAN_HAVE_XATTR)
  return true;
#else
  return false;  // the system has no extended attributes this layer knows
#endif
}

Status PosixFileSystem::remove(const std::string& path) {
  if (unnameable(path)) return errno_status("remove", path);
  if (::unlink(path.c_str()) != 0) return errno_status("remove", path);
  return Status();
}

Result<FileInfo> PosixFileSystem::stat(const std::string& path) {
  if (unnameable(path)) return errno_status("stat", path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno_status("stat", path);
  return info_of(info);
}

Result<std::optional<std::string>> PosixFileSystem::read_link(const std::string& path) {
  if (unnameable(path)) return std::optional<std::string>();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return errno_status("stat", path);
  }
  if (!S_ISLNK(info.st_mode)) return std::optional<std::string>();
  std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
  for (;;) {
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got < 0) return errno_status("readlink", path);
    if (static_cast<std::size_t>(got) < target.size()) {
      return std::optional<std::string>(std::string(target.data(), static_cast<std::size_t>(got)));
    }
    target.resize(target.size() * 2);
  }
}

Status PosixFileSystem::sync_directory(const std::string& path) {
  if (unnameable(path)) return errno_status("open", path);
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return errno_status("open", path);
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return errno_status("fsync", path);
  }
  return Status();
}

Status PosixFileSystem::change_directory(const std::string& path) {
  if (unnameable(path)) return errno_status("open", path);
  if (::chdir(path.c_str()) != 0) return errno_status("open", path);
  return Status();
}

Result<std::unique_ptr<FileLock>> PosixFileSystem::lock(const std::string& path, bool wait) {
  if (unnameable(path)) return errno_status("create", path);
  return take_private_lock(AT_FDCWD, path, path, wait);
}

Result<std::unique_ptr<Folder>> PosixFileSystem::open_folder(const std::string& path) {
  if (unnameable(path)) return errno_status("open", path);
  const int fd = ::open(path.c_str(), kFolderOnly | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_status("open", path);
  return std::unique_ptr<Folder>(std::make_unique<PosixFolder>(fd, path));
}

// The umask is read only by setting it: once, as the run starts, before
// any thread of it makes a file.
PosixFileSystem::PosixFileSystem() : umask_(::umask(0)) { ::umask(static_cast<mode_t>(umask_)); }

std::optional<std::uint32_t> PosixFileSystem::user() { return ::geteuid(); }

std::string PosixFileSystem::user_name(std::uint32_t user) {
  std::vector<char> buffer(1024);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_name == nullptr) return std::to_string(user);
    return found->pw_name;
  }
}

}  // namespace kovran
