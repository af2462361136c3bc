// The real file system, through POSIX calls.
#pragma once

#include "platform/file_system.h"

namespace kovran {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();

  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& path) override;
  Result<std::unique_ptr<ReadableFile>> open_standard_input() override;
  Result<std::unique_ptr<WritableFile>> create_for_writing(const std::string& path,
                                                           CreateMode how) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status link(const std::string& from, const std::string& to) override;
  // In the kernel (copy_file_range) where it can, else by reading and writing.
  Status copy(ReadableFile& from, WritableFile& to) override;
  // Extended attributes through flistxattr(), fgetxattr() and fsetxattr().
  bool keeps_extended_attributes() const override;
  Status remove(const std::string& path) override;
  Result<FileInfo> stat(const std::string& path) override;
  Result<std::optional<std::string>> read_link(const std::string& path) override;
  Status sync_directory(const std::string& path) override;
  Result<std::unique_ptr<FileLock>> lock(const std::string& path, bool wait) override;
  // Folders are held by descriptors (O_PATH where there is one); their
  // calls are the *at() calls against them, never following a link.
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override;
  // As the umask was when this was made.
  std::uint32_t new_file_mode() override { return 0666 & ~umask_; }
  std::optional<std::uint32_t> user() override;  // the effective user
  std::string user_name(std::uint32_t user) override;
  Status change_directory(const std::string& path) override;

 private:
  std::uint32_t umask_;
};

}  // namespace kovran
