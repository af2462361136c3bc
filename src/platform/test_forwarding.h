// For tests: a file system, folder and files that pass every call on to the
// ones they wrap, so that a test's stand-in overrides only the calls it
// changes (fails, watches or bends) and gets the rest right for free.
//
// Each call that is an operation on the disk asks before() first, with the
// operation's name and the names it acts on: a stand-in that watches the
// calls, or fails them, overrides that alone. A failure it returns is what
// the call returns, and the target is not asked. Asking who runs, with
// what umask, or whether extended attributes are kept is no operation and
// asks nothing.
//
// What a forwarding file system, folder or file hands out (a file, a
// folder, a second reader) is the target's, passed through wrap() first; a
// stand-in that wants to see the calls on those too wraps them in
// forwarding ones of its own. A call that takes another wrapped object
// (Folder::link(), take_extended_attributes(), FileSystem::copy()) gives
// the target the one beneath.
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
    if (Status asked = before("read"); !asked.ok()) return asked;
    return target_->read(buffer, size);
  }
  Result<FileInfo> info() override {
    if (Status asked = before("fstat"); !asked.ok()) return asked;
    return target_->info();
  }
  Result<std::unique_ptr<ReadableFile>> read_again() override {
    if (Status asked = before("dup"); !asked.ok()) return asked;
    Result<std::unique_ptr<ReadableFile>> again = target_->read_again();
    if (!again.ok()) return again;
    return wrap(std::move(again.value()));
  }

  ReadableFile& target() { return *target_; }
  // What `file` forwards to, or `file` itself where it forwards nothing.
  static ReadableFile& beneath(ReadableFile& file) {
    auto* forwarding = dynamic_cast<ForwardingReadable*>(&file);
    return forwarding != nullptr ? forwarding->target() : file;
  }

 protected:
  // Asked before each call: "read", "fstat" (info()), "dup" (read_again()).
  virtual Status before(std::string_view /*operation*/) { return Status(); }
  // The second reader read_again() hands out.
  virtual std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> again) { return again; }

 private:
  std::unique_ptr<ReadableFile> target_;
};

class ForwardingWritable : public WritableFile {
 public:
  explicit ForwardingWritable(std::unique_ptr<WritableFile> target) : target_(std::move(target)) {}

  Status append(std::string_view data) override {
    if (Status asked = before("write"); !asked.ok()) return asked;
    return target_->append(data);
  }
  Status sync() override {
    if (Status asked = before("sync"); !asked.ok()) return asked;
    return target_->sync();
  }
  Status close() override {
    if (Status asked = before("close"); !asked.ok()) return asked;
    return target_->close();
  }
  Status set_mode(std::uint32_t mode) override {
    if (Status asked = before("chmod"); !asked.ok()) return asked;
    return target_->set_mode(mode);
  }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    if (Status asked = before("chown"); !asked.ok()) return asked;
    return target_->set_owner(owner, group);
  }
  Status take_extended_attributes(ReadableFile& old) override {
    if (Status asked = before("set attributes"); !asked.ok()) return asked;
    return target_->take_extended_attributes(ForwardingReadable::beneath(old));
  }

  WritableFile& target() { return *target_; }
  static WritableFile& beneath(WritableFile& file) {
    auto* forwarding = dynamic_cast<ForwardingWritable*>(&file);
    return forwarding != nullptr ? forwarding->target() : file;
  }

 protected:
  // Asked before each call: "write" (append()), "sync", "close", "chmod"
  // (set_mode()), "chown" (set_owner()), "set attributes"
  // (take_extended_attributes()).
  virtual Status before(std::string_view /*operation*/) { return Status(); }

 private:
  std::unique_ptr<WritableFile> target_;
};

class ForwardingFolder : public Folder {
 public:
  explicit ForwardingFolder(std::unique_ptr<Folder> target) : target_(std::move(target)) {}

  Result<FileInfo> info() override {
    if (Status asked = before("fstat folder", "", ""); !asked.ok()) return asked;
    return target_->info();
  }
  Result<FileInfo> look(const std::string& name) override {
    if (Status asked = before("lstat", name, ""); !asked.ok()) return asked;
    return target_->look(name);
  }
  Result<std::string> read_link(const std::string& name) override {
    if (Status asked = before("readlink", name, ""); !asked.ok()) return asked;
    return target_->read_link(name);
  }
  Result<LinkRead> read_owned_link(const std::string& name) override {
    if (Status asked = before("read owned link", name, ""); !asked.ok()) return asked;
    return target_->read_owned_link(name);
  }
  Result<std::unique_ptr<Folder>> open_folder(const std::string& name) override {
    if (Status asked = before("open folder", name, ""); !asked.ok()) return asked;
    return wrapped(target_->open_folder(name), name);
  }
  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) override {
    if (Status asked = before("open", name, ""); !asked.ok()) return asked;
    return wrapped(target_->open_for_reading(name), name);
  }
  Result<std::unique_ptr<WritableFile>> create(const std::string& name) override {
    if (Status asked = before("create", name, ""); !asked.ok()) return asked;
    return wrapped(target_->create(name), name);
  }
  // Asks before() of this folder, the one linked into, with the source's
  // name `from` as its first name.
  Status link(Folder& source, const std::string& from, const std::string& to) override {
    if (Status asked = before("link", from, to); !asked.ok()) return asked;
    return target_->link(beneath(source), from, to);
  }
  Status rename(const std::string& from, const std::string& to) override {
    if (Status asked = before("rename", from, to); !asked.ok()) return asked;
    return target_->rename(from, to);
  }
  Result<bool> exchange(const std::string& a, const std::string& b) override {
    if (Status asked = before("exchange", a, b); !asked.ok()) return asked;
    return target_->exchange(a, b);
  }
  Status remove(const std::string& name) override {
    if (Status asked = before("remove", name, ""); !asked.ok()) return asked;
    return target_->remove(name);
  }
  Status sync() override {
    if (Status asked = before("sync folder", "", ""); !asked.ok()) return asked;
    return target_->sync();
  }
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, bool wait) override {
    if (Status asked = before("lock", name, ""); !asked.ok()) return asked;
    return target_->lock(name, wait);
  }

  Folder& target() { return *target_; }
  static Folder& beneath(Folder& folder) {
    auto* forwarding = dynamic_cast<ForwardingFolder*>(&folder);
    return forwarding != nullptr ? forwarding->target() : folder;
  }

 protected:
  // Asked before each call, with the names in this folder that it acts on
  // (none for the folder itself, two for link(), rename() and exchange()):
  // "fstat folder" (info()), "lstat" (look()), "readlink", "read owned
  // link", "open folder", "open" (open_for_reading()), "create", "link",
  // "rename", "exchange", "remove", "sync folder" (sync()), "lock folder"
  // (lock()).
  virtual Status before(std::string_view /*operation*/, std::string_view /*name*/,
                        std::string_view /*other*/) {
    return Status();
  }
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
    if (Status asked = before("open", path, ""); !asked.ok()) return asked;
    return wrapped(target_.open_for_reading(path), path);
  }
  Result<std::unique_ptr<ReadableFile>> open_standard_input() override {
    if (Status asked = before("open standard input", "", ""); !asked.ok()) return asked;
    return wrapped(target_.open_standard_input(), "-");
  }
  Result<std::unique_ptr<WritableFile>> create_for_writing(const std::string& path,
                                                           CreateMode how) override {
    if (Status asked = before("create", path, ""); !asked.ok()) return asked;
    return wrapped(target_.create_for_writing(path, how), path);
  }
  Status rename(const std::string& from, const std::string& to) override {
    if (Status asked = before("rename", from, to); !asked.ok()) return asked;
    return target_.rename(from, to);
  }
  Status link(const std::string& from, const std::string& to) override {
    if (Status asked = before("link", from, to); !asked.ok()) return asked;
    return target_.link(from, to);
  }
  Status copy(ReadableFile& from, WritableFile& to) override {
    if (Status asked = before("copy", "", ""); !asked.ok()) return asked;
    return target_.copy(ForwardingReadable::beneath(from), ForwardingWritable::beneath(to));
  }
  bool keeps_extended_attributes() const override { return target_.keeps_extended_attributes(); }
  Status remove(const std::string& path) override {
    if (Status asked = before("remove", path, ""); !asked.ok()) return asked;
    return target_.remove(path);
  }
  Result<FileInfo> stat(const std::string& path) override {
    if (Status asked = before("stat", path, ""); !asked.ok()) return asked;
    return target_.stat(path);
  }
  Result<std::optional<std::string>> read_link(const std::string& path) override {
    if (Status asked = before("readlink", path, ""); !asked.ok()) return asked;
    return target_.read_link(path);
  }
  Status sync_directory(const std::string& path) override {
    if (Status asked = before("sync folder", path, ""); !asked.ok()) return asked;
    return target_.sync_directory(path);
  }
  Result<std::unique_ptr<FileLock>> lock(const std::string& path, bool wait) override {
    if (Status asked = before("lock", path, ""); !asked.ok()) return asked;
    return target_.lock(path, wait);
  }
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override {
    if (Status asked = before("open folder", path, ""); !asked.ok()) return asked;
    return wrapped(target_.open_folder(path), path);
  }
  std::uint32_t new_file_mode() override { return target_.new_file_mode(); }
  std::optional<std::uint32_t> user() override { return target_.user(); }
  std::string user_name(std::uint32_t user) override { return target_.user_name(user); }
  Status change_directory(const std::string& path) override {
    if (Status asked = before("cd", path, ""); !asked.ok()) return asked;
    return target_.change_directory(path);
  }

  FileSystem& target() { return target_; }

 protected:
  // Asked before each call, with the paths it acts on (two for rename()
  // and link(), none for copy() and open_standard_input()): "open"
  // (open_for_reading()), "open standard input", "create"
  // (create_for_writing()), "rename", "link", "copy", "remove", "stat",
  // "readlink", "sync folder" (sync_directory()), "lock", "lock folder"
  // (lock_directory()), "open folder", "cd" (change_directory()).
  virtual Status before(std::string_view /*operation*/, std::string_view /*path*/,
                        std::string_view /*other*/) {
    return Status();
  }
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
