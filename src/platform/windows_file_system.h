// The real file system on Windows, through the wide-character API. Path
// bytes are read in the active code page, as the program's files and
// command line always were.
#pragma once

#include <chrono>
#include <functional>

#include "platform/file_system.h"

namespace kovran {

class WindowsFileSystem : public FileSystem {
 public:
  // How a replace waits before it tries again.
  using Pause = std::function<void(std::chrono::milliseconds)>;

  // Pauses by sleeping.
  WindowsFileSystem();
  explicit WindowsFileSystem(Pause pause);

  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& path) override;
  // A copy of the process's standard input handle.
  Result<std::unique_ptr<ReadableFile>> open_standard_input() override;
  Result<std::unique_ptr<WritableFile>> create_for_writing(const std::string& path,
                                                           CreateMode how) override;
  // A node that has `to` open without sharing it for deletion makes the
  // replace fail: it is tried again with growing pauses for up to
  // kReplacePatience before the failure is given. `from` takes the access
  // list of `to`, as ReplaceFileW would give it; a read-only `to` is
  // replaced and its successor made read-only.
  Status rename(const std::string& from, const std::string& to) override;
  // Always fails, so that a replacement copies: a second name of the new
  // file would take part in every reader's sharing of it, and could not be
  // removed while a reader holds the file open.
  Status link(const std::string& from, const std::string& to) override;
  // Also removes a read-only file, as unlink() would.
  Status remove(const std::string& path) override;
  // The device is the volume's serial number, the inode the file index;
  // mode is 0444 for a read-only file, else 0666; owner and group are 0.
  Result<FileInfo> stat(const std::string& path) override;
  Result<std::optional<std::string>> read_link(const std::string& path) override;
  // Windows offers no flush of a folder's entries: only checks that the
  // path names something.
  Status sync_directory(const std::string& path) override;
  // LockFileEx on a byte far beyond anything the file holds.
  Result<std::unique_ptr<FileLock>> lock(const std::string& path, bool wait) override;
  // A folder held open by its full path, not shared for deletion so that
  // nothing renames or removes it while the run uses it; its calls work on
  // the paths of names in it. Links are followed where they stand: Windows
  // files carry no owner that would tell a planted link.
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override;
  // A new file is not read-only; Windows has no umask.
  std::uint32_t new_file_mode() override { return 0666; }
  // Windows files carry no owner the run keeps or checks: nothing.
  std::optional<std::uint32_t> user() override;
  std::string user_name(std::uint32_t user) override;
  Status change_directory(const std::string& path) override;

  static constexpr std::chrono::milliseconds kReplacePatience{10000};

 private:
  Pause pause_;
};

}  // namespace kovran
