// For tests: a file system, folder and files that pass every call on to the
// ones they wrap, so that a test's stand-in overrides only the calls it
// changes (fails, watches or bends) and gets the rest right for free.
//
// What a forwarding file system or folder hands out (a file, a folder) is
// the target's, passed through wrap() first; a stand-in that wants to see
// the calls on those too wraps them in forwarding ones of its own. A call
// that takes another wrapped object (Folder::link(), take_extended_
// attributes(), FileSystem::copy()) gives the target the one beneath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace kovran {

class ForwardingReadable : public ReadableFile {
 public:
  explicit ForwardingReadable(std::unique_ptr<ReadableFile> target) : target_(std::move(target)) {}

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    return target_->read(buffer, size);
  }
  Result<FileInfo> info() override { return target_->info(); }
  Result<std::unique_ptr<ReadableFile>> read_again() override { return target_->read_again(); }

  ReadableFile& target() { return *target_; }
  // What `file` forwards to, or `file` itself where it forwards nothing.
  static ReadableFile& beneath(ReadableFile& file) {
    auto* forwarding = dynamic_cast<ForwardingReadable*>(&file);
    return forwarding != nullptr ? forwarding->target() : file;
  }

 private:
  std::unique_ptr<ReadableFile> target_;
};

class ForwardingWritable : public WritableFile {
 public:
  explicit ForwardingWritable(std::unique_ptr<WritableFile> target) : target_(std::move(target)) {}

  Status append(std::string_view data) override { return target_->append(data); }
  Status sync() override { return target_->sync(); }
  Status close() override { return target_->close(); }
  Status set_mode(std::uint32_t mode) override { return target_->set_mode(mode); }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    return target_->set_owner(owner, group);
  }
  Status take_extended_attributes(ReadableFile& old) override {
    return target_->take_extended_attributes(ForwardingReadable::beneath(old));
  }

  WritableFile& target() { return *target_; }
  static WritableFile& beneath(WritableFile& file) {
    auto* forwarding = dynamic_cast<ForwardingWritable*>(&file);
    return forwarding != nullptr ? forwarding->target() : file;
  }

 private:
  std::unique_ptr<WritableFile> target_;
};

class ForwardingFolder : public Folder {
 public:
  explicit ForwardingFolder(std::unique_ptr<Folder> target) : target_(std::move(target)) {}

  Result<FileInfo> info() override { return target_->info(); }
  Result<FileInfo> look(const std::string& name) override { return target_->look(name); }
  Result<std::string> read_link(const std::string& name) override {
    return target_->read_link(name);
  }
  Result<LinkRead> read_owned_link(const std::string& name) override {
    return target_->read_owned_link(name);
  }
  Result<std::unique_ptr<Folder>> open_folder(const std::string& name) override {
    return wrapped(target_->open_folder(name), name);
  }
  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) override {
    return wrapped(target_->open_for_reading(name), name);
  }
  Result<std::unique_ptr<WritableFile>> create(const std::string& name) override {
    return wrapped(target_->create(name), name);
  }
  Status link(Folder& source, const std::string& from, const std::string& to) override {
    return target_->link(beneath(source), from, to);
  }
  Status rename(const std::string& from, const std::string& to) override {
    return target_->rename(from, to);
  }
  Result<bool> exchange(const std::string& a, const std::string& b) override {
    return target_->exchange(a, b);
  }
  Status remove(const std::string& name) override { return target_->remove(name); }
  Status sync() override { return target_->sync(); }
  Result<std::unique_ptr<FileLock>> lock(bool wait) override { return target_->lock(wait); }

  Folder& target() { return *target_; }
  static Folder& beneath(Folder& folder) {
    auto* forwarding = dynamic_cast<ForwardingFolder*>(&folder);
    return forwarding != nullptr ? forwarding->target() : folder;
  }

 protected:
  // What this folder hands out under `name`: the target's as it is, unless
  // a stand-in wraps it.
  virtual std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder,
                                       const std::string& /*name*/) {
    return folder;
  }
  virtual std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                             const std::string& /*name*/) {
    return file;
  }
  virtual std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                             const std::string& /*name*/) {
    return file;
  }

 private:
  template <typename T>
  Result<std::unique_ptr<T>> wrapped(Result<std::unique_ptr<T>> got, const std::string& name) {
    if (!got.ok()) return got;
    return wrap(std::move(got.value()), name);
  }

  std::unique_ptr<Folder> target_;
};

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& path) override {
    return wrapped(target_.open_for_reading(path), path);
  }
  Result<std::unique_ptr<ReadableFile>> open_standard_input() override {
    return wrapped(target_.open_standard_input(), "-");
  }
  Result<std::unique_ptr<WritableFile>> create_for_writing(const std::string& path,
                                                           CreateMode how) override {
    return wrapped(target_.create_for_writing(path, how), path);
  }
  Status rename(const std::string& from, const std::string& to) override {
    return target_.rename(from, to);
  }
  Status link(const std::string& from, const std::string& to) override {
    return target_.link(from, to);
  }
  Status copy(ReadableFile& from, WritableFile& to) override {
    return target_.copy(ForwardingReadable::beneath(from), ForwardingWritable::beneath(to));
  }
  bool keeps_extended_attributes() const override { return target_.keeps_extended_attributes(); }
  Status remove(const std::string& path) override { return target_.remove(path); }
  Result<FileInfo> stat(const std::string& path) override { return target_.stat(path); }
  Result<std::optional<std::string>> read_link(const std::string& path) override {
    return target_.read_link(path);
  }
  Status sync_directory(const std::string& path) override { return target_.sync_directory(path); }
  Result<std::unique_ptr<FileLock>> lock(const std::string& path, bool wait) override {
    return target_.lock(path, wait);
  }
  Result<std::unique_ptr<FileLock>> lock_directory(const std::string& path, bool wait) override {
    return target_.lock_directory(path, wait);
  }
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override {
    return wrapped(target_.open_folder(path), path);
  }
  std::uint32_t new_file_mode() override { return target_.new_file_mode(); }
  std::optional<std::uint32_t> user() override { return target_.user(); }
  std::string user_name(std::uint32_t user) override { return target_.user_name(user); }
  Status change_directory(const std::string& path) override {
    return target_.change_directory(path);
  }

  FileSystem& target() { return target_; }

 protected:
  // What this file system hands out for `path` ("-" for standard input):
  // the target's as it is, unless a stand-in wraps it.
  virtual std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder,
                                       const std::string& /*path*/) {
    return folder;
  }
  virtual std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                             const std::string& /*path*/) {
    return file;
  }
  virtual std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                             const std::string& /*path*/) {
    return file;
  }

 private:
  template <typename T>
  Result<std::unique_ptr<T>> wrapped(Result<std::unique_ptr<T>> got, const std::string& path) {
    if (!got.ok()) return got;
    return wrap(std::move(got.value()), path);
  }

  FileSystem& target_;
};

}  // namespace kovran
