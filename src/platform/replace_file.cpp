#include "platform/replace_file.h"

#include "platform/file_names.h"
#include "platform/path.h"

namespace kovran {
namespace {

// Links followed before the path is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;

Status copy_into(ReadableFile& source, WritableFile& out) {
  std::string buffer(std::size_t{64} * 1024, '\0');
  for (;;) {
    Result<std::size_t> got = source.read(buffer.data(), buffer.size());
    if (!got.ok()) return got.status();
    if (got.value() == 0) return Status();
    if (Status put = out.append(std::string_view(buffer.data(), got.value())); !put.ok()) {
      return put;
    }
  }
}

Status write_replacement(FileSystem& files, const std::string& target, const std::string& temp,
                         ReadableFile& source) {
  Result<FileInfo> old = files.stat(target);
  if (!old.ok() && !old.status().is_not_found()) return old.status();
  if (old.ok() && !old.value().is_regular) return Status::error("not a regular file: " + target);

  // A leftover of a killed run is replaced, never added to.
  if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) return gone;
  Result<std::unique_ptr<WritableFile>> created =
      files.create_for_writing(temp, CreateMode::exclusive);
  if (!created.ok()) return created.status();
  WritableFile& out = *created.value();
  Status status = copy_into(source, out);
  if (status.ok() && old.ok()) {
    // Owner first: giving a file away clears its set-id bits.
    status = out.set_owner(old.value().owner, old.value().group);
    if (status.ok()) status = out.set_mode(old.value().mode);
  }
  if (status.ok()) status = out.sync();
  if (status.ok()) status = out.close();
  return status;
}

}  // namespace

Result<std::string> resolve_links(FileSystem& files, std::string path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    Result<std::optional<std::string>> target = files.read_link(path);
    if (!target.ok()) return target.status();
    if (!target.value()) return path;
    const std::string& next = *target.value();
    if (!next.empty() && next[0] != '/' && path.find('/') != std::string::npos) {
      path = directory_of(path) + "/" + next;
    } else {
      path = next;
    }
  }
  return Status::error("too many symbolic links: " + path);
}

Status replace_file(FileSystem& files, const std::string& path, ReadableFile& source) {
  if (path.empty()) return Status::error("no bulletin path");
  Result<std::string> target = resolve_links(files, path);
  if (!target.ok()) return target.status();
  const std::string temp = replacement_name(target.value());
  Status status = write_replacement(files, target.value(), temp, source);
  if (status.ok()) status = files.rename(temp, target.value());
  if (!status.ok()) {
    (void)files.remove(temp);
    return status;
  }
  return files.sync_directory(directory_of(target.value()));
}

}  // namespace kovran
