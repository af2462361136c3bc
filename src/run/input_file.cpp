/*
 * Opens what a run reads, turns away whatever is neither a file nor a pipe, and reads it within a
 * byte limit. open_input() opens first and has check_input() ask the opened file for its type;
 * only when opening fails does check_unopened() look at the name, for a more telling reason. The
 * opened file then goes to read_article() or read_limited(), which refuse what is too long, while
 * LimitedFile cuts it off instead. HeldText gives bytes already in memory through the same read()
 * call.
 */
#include "run/input_file.h"

#include <algorithm>

#include "bulletin/file_error.h"
#include "platform/place.h"

namespace kovran {
namespace {

Status refused(const std::string& name, std::string reason) {
  return Status::error(file_error_text("open", name), std::move(reason));
}

}  // namespace

std::string not_a_file_reason(FileType type) {
  switch (type) {
    case FileType::directory:
      return "is a folder, not a file";
    case FileType::character_device:
      return "is a character device, not a file";
    case FileType::block_device:
      return "is a block device, not a file";
    case FileType::socket:
      return "is a socket, not a file";
    case FileType::fifo:
      return "is a pipe, not a file";
    case FileType::regular:
    case FileType::other:
      break;
  }
  return "is not a file";
}

Status check_input(ReadableFile& file, const std::string& name, bool pipes) {
  Result<FileInfo> info = file.info();
  if (!info.ok()) return file_error("open", name, info.status());
  const FileType type = info.value().type;
  if (type == FileType::regular) return Status();
  if (type == FileType::fifo) {
    // Reading a pipe takes what it holds away from the run it is meant for.
    if (!pipes) return refused(name, "is a pipe, which only a run reads");
    return Status();
  }
  return refused(name, not_a_file_reason(type));
}

Status check_unopened(FileSystem& files, const std::string& path) {
  // What cannot even be opened as a file, a folder or a socket, is named
  // for what it is.
  Result<FileInfo> info = files.stat(path);
  // Success here only means there is nothing better to say: open_input() then reports the reason
  // that the failed open gave.
  if (!info.ok() || info.value().type == FileType::regular) return Status();
  return refused(path, not_a_file_reason(info.value().type));
}

Result<std::unique_ptr<ReadableFile>> open_input(FileSystem& files, const std::string& path,
                                                 bool pipes) {
  const bool standard_input = path == kStandardInputName;
  const std::string name = input_name(path);
  Result<std::unique_ptr<ReadableFile>> file =
      standard_input ? files.open_standard_input() : open_resolved(files, path);
  if (!file.ok()) {
    // What another user's link leads to is not looked at.
    if (!standard_input && !is_foreign_link(file.status())) {
      if (Status typed = check_unopened(files, path); !typed.ok()) return typed;
    }
    const std::string reason(file.status().reason());
    // Kept apart from other failures because Status::error() would lose the kind, and callers ask
    // is_not_found().
    if (file.status().is_not_found())
      return Status::not_found(file_error_text("open", name), reason);
    return Status::error(file_error_text("open", name), reason);
  }
  if (Status checked = check_input(*file.value(), name, pipes); !checked.ok()) return checked;
  return file;
}

Result<std::string> read_limited(ReadableFile& file, const std::string& name, std::size_t limit,
                                 const Status& too_long) {
  // A pipe tells its length only at its end; one byte past the limit is
  // enough to refuse it.
  std::string bytes;
  constexpr std::size_t kStep = std::size_t{64} * 1024;
  for (std::size_t filled = 0; filled <= limit;) {
    bytes.resize(filled + std::min(kStep, limit + 1 - filled));
    Result<std::size_t> got = file.read(bytes.data() + filled, bytes.size() - filled);
    if (!got.ok()) return file_error("read", name, got.status());
    filled += got.value();
    // A read may give less than asked; without this cut the zero bytes that resize() added would
    // count as content.
    bytes.resize(filled);
    if (got.value() == 0) break;
  }
  if (bytes.size() > limit) return too_long;
  return bytes;
}

Result<std::string> read_article(ReadableFile& file, const std::string& name) {
  Result<FileInfo> info = file.info();
  if (!info.ok()) return file_error("open", name, info.status());
  const Status too_long = refused(name, "larger than 1 MiB");
  // A regular file tells its size, so a long one is refused unread. A pipe, or a file that grows
  // after this look, is still stopped by read_limited().
  if (info.value().type == FileType::regular && info.value().size > kLongestArticle) {
    return too_long;
  }
  return read_limited(file, name, kLongestArticle, too_long);
}

Result<std::size_t> LimitedFile::read(char* buffer, std::size_t size) {
  // At the limit the answer comes without a call to file_, which could wait on a pipe.
  if (left_ == 0) return std::size_t{0};
  Result<std::size_t> got = file_.read(buffer, std::min(size, left_));
  if (got.ok()) left_ -= got.value();
  return got;
}

Result<std::size_t> HeldText::read(char* buffer, std::size_t size) {
  // position_ never passes the size, so the subtraction cannot wrap; at the end count is 0, which
  // readers take as the end of the file.
  const std::size_t count = std::min(size, bytes_.size() - position_);
  bytes_.copy(buffer, count, position_);
  position_ += count;
  return count;
}

}  // namespace kovran
