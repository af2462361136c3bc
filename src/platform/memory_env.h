// An in-memory platform for tests: a file system that can fail any one
// operation or lose power, a fixed clock, and a console that records.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// Files live in folders; "" is the working directory and "/" the root, and
// both always exist. Folders have an owner and a mode, and files a mode, an
// owner and a group, as the user running (root unless set_user() says
// otherwise) may read them; symbolic links have an owner and a target. A
// path given to the FileSystem calls follows a link at its end where the
// real call does; links standing for folders are met only by a walk
// through Folder handles.
// Every call of the FileSystem interface, every call on a file or folder
// it hands out, is one numbered operation, counted from 1.
//
// Durability follows a careful disk: what was written reaches the disk only
// through WritableFile::sync(), and a name created, renamed or removed only
// through sync_directory() on its folder. power_cut() drops the rest.
class MemoryFileSystem : public FileSystem {
 public:
  struct Node;

  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Setting up and looking; none of these counts as an operation, and what
  // they make is already on the disk.
  void add_directory(const std::string& path, std::uint32_t mode = 0755, std::uint32_t owner = 0);
  void add_file(const std::string& path, std::string content, std::uint32_t mode = 0644);
  // A symbolic link to `target`, owned by `owner`.
  void add_link(const std::string& path, const std::string& target, std::uint32_t owner = 0);
  void set_owner(const std::string& path, std::uint32_t owner, std::uint32_t group);
  // Gives the name another file, as another process would.
  void replace_with_file(const std::string& path, std::string content, std::uint32_t owner = 0);
  // Gives the file at `existing` the second name `path`, in place of
  // whatever had it, as another process would (a hard link).
  void add_second_name(const std::string& path, const std::string& existing);
  // Opening the file for reading fails, as for a user without the right.
  void deny_reading(const std::string& path) { unreadable_.insert(normal_path(path)); }
  // The user running, and the names users go by.
  void set_user(std::uint32_t user) { user_ = user; }
  void name_user(std::uint32_t user, std::string name) { user_names_[user] = std::move(name); }
  // The run's umask: files it creates get mode 0666 less it (022 unless set).
  void set_umask(std::uint32_t mask) { umask_ = mask; }
  // Through a link at the end of `path`, as a reader of the path sees it.
  std::optional<std::string> content(const std::string& path) const;
  // Makes the file at `path` stand for something else, a named pipe or a
  // device say, reading as its content; a socket cannot be opened.
  void set_type(const std::string& path, FileType type);
  // What standard input holds, and what it is.
  void set_standard_input(std::string content, FileType type = FileType::fifo);
  std::optional<FileInfo> info(const std::string& path) const;
  // The target of the link `path`, if it is one.
  std::optional<std::string> link_target(const std::string& path) const;
  std::vector<std::string> file_names() const;  // every file and link, sorted
  // Extended attributes, by name; "system.posix_acl_access" stands for an
  // access list, which a new file takes only from the file it replaces.
  void set_attribute(const std::string& path, const std::string& name, std::string value);
  std::map<std::string, std::string> attributes(const std::string& path) const;

  // Operation `k` fails; with `persistent`, every operation from `k` on. A
  // failing append writes the first half of its bytes first.
  void fail_from(long k, bool persistent);
  long operation_count() const { return operations_; }
  // Another process acts just before operation `k`: `action` runs once, and
  // may use the setting-up calls above.
  void before_operation(long k, std::function<void()> action);
  // The failure, if any, has happened.
  bool failed() const { return failed_; }

  // The machine stops: all that was not made durable is lost, and every
  // file handed out before stops working.
  void power_cut();

  // Operations.
  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& path) override;
  Result<std::unique_ptr<ReadableFile>> open_standard_input() override;
  Result<std::unique_ptr<WritableFile>> create_for_writing(const std::string& path,
                                                           CreateMode how) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status link(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  Result<FileInfo> stat(const std::string& path) override;
  Result<std::optional<std::string>> read_link(const std::string& path) override;
  Status sync_directory(const std::string& path) override;
  bool keeps_extended_attributes() const override { return true; }
  Result<std::unique_ptr<FileLock>> lock(const std::string& path, bool wait) override;
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override;
  std::uint32_t new_file_mode() override { return 0666 & ~umask_; }
  std::optional<std::uint32_t> user() override;
  std::string user_name(std::uint32_t user) override;
  // Fails: this file system has one working directory, "".
  Status change_directory(const std::string& path) override;

  // A file system without hard links, such as FAT: link() fails.
  void set_hard_links(bool supported) { hard_links_ = supported; }
  // A file system without a swap of two names: Folder::exchange() gives false.
  void set_exchange(bool supported) { exchange_ = supported; }
  // Another process holds the lock on the file `path`: a run
  // that waits for it would wait for ever.
  void hold_lock(const std::string& path) { locks_.insert(normal_path(path)); }
  // That process gives it up.
  void release_lock(const std::string& path) { locks_.erase(normal_path(path)); }
  static std::string normal_path(const std::string& path);

  // For the files handed out: counts one operation and says whether it fails.
  bool operation_fails();
  std::uint64_t generation() const { return generation_; }
  // What look() and an open file's info() tell of `node`, its link count
  // being the names it has now.
  FileInfo node_info(const Node& node) const;

 private:
  using Names = std::map<std::string, std::shared_ptr<Node>>;
  struct Directory {
    std::uint64_t inode = 0;
    std::uint32_t mode = 0755;
    std::uint32_t owner = 0;
  };

  bool directory_exists(const std::string& path) const;
  // The name at the end of the links that the name `key` starts.
  std::string follow(std::string key) const;
  FileInfo directory_info(const std::string& key) const;
  Status sync_folder(const std::string& folder);
  Result<std::unique_ptr<FileLock>> lock_file(const std::string& key, bool wait);

  Names names_;
  Names durable_names_;
  std::map<std::string, Directory> directories_;
  std::map<std::uint32_t, std::string> user_names_ = {{0, "root"}};
  std::uint32_t user_ = 0;
  std::uint32_t umask_ = 022;
  std::set<std::string> locks_;
  std::set<std::string> unreadable_;
  std::uint64_t next_inode_ = 1;
  std::uint64_t generation_ = 0;  // raised by power_cut()
  long operations_ = 0;
  long fail_at_ = 0;
  long act_at_ = 0;
  std::function<void()> action_;
  bool persistent_ = false;
  bool failed_ = false;
  bool hard_links_ = true;
  bool exchange_ = true;
  std::shared_ptr<Node> standard_input_;

  friend class MemoryLock;
  friend class MemoryFolder;
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime time) : time_(time) {}
  LocalTime now() override { return time_; }
  int utc_offset(const LocalTime& local) override { return offset_ ? offset_(local) : 0; }
  void set(LocalTime time) { time_ = time; }
  // The machine's zone; UTC unless set.
  void set_zone(std::function<int(const LocalTime&)> offset) { offset_ = std::move(offset); }
  // Waiting takes no real time: a pause moves the steady time on at once,
  // and then runs `on_pause` (another process acting meanwhile), if set.
  std::chrono::milliseconds steady_time() override { return steady_; }
  void pause(std::chrono::milliseconds how_long) override {
    steady_ += how_long;
    paused_ += how_long;
    if (on_pause_) on_pause_();
  }
  void on_pause(std::function<void()> action) { on_pause_ = std::move(action); }
  // All the pauses so far.
  std::chrono::milliseconds paused() const { return paused_; }

 private:
  LocalTime time_;
  std::function<int(const LocalTime&)> offset_;
  std::chrono::milliseconds steady_{1000000};
  std::chrono::milliseconds paused_{0};
  std::function<void()> on_pause_;
};

// Records what was written; the block character as byte FE, or in UTF-8
// for a UTF-8 console.
class RecordingConsole : public Console {
 public:
  void clear_screen() override { ++clears; }
  void write(std::string_view text) override { output += text; }
  bool utf8() const override { return utf8_console; }
  void write_progress(std::string_view text) override {
    output += utf8_console ? " \xE2\x96\xA0 " : " \xFE ";
    output += text;
  }
  void flush() override { flushed = output.size(); }

  std::string output;
  std::size_t flushed = 0;  // how much of the output was sent on
  int clears = 0;
  bool utf8_console = false;  // a UTF-8 console; else one in code page 437
};

}  // namespace kovran
