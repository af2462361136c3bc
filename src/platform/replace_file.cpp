#include "platform/replace_file.h"

#include "platform/path.h"

namespace kovran {
namespace {

// Links followed before the path is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;

// The copy, for where `source` cannot get a second name.
Status copy_replacement(FileSystem& files, const ReplaceTarget& target, const std::string& source,
                        const std::string& temp) {
  Result<std::unique_ptr<ReadableFile>> from = files.open_for_reading(source);
  if (!from.ok()) return from.status();
  Result<std::unique_ptr<WritableFile>> created =
      files.create_for_writing(temp, CreateMode::exclusive);
  if (!created.ok()) return created.status();
  WritableFile& out = *created.value();
  Status status = files.copy(*from.value(), out);
  if (status.ok()) status = keep_attributes(out, target);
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
    // A relative target is read from the link's own folder.
    if (!next.empty() && !is_absolute(next) && file_name_of(path) != path) {
      path = join_path(directory_of(path), next);
    } else {
      path = next;
    }
  }
  return Status::error("too many symbolic links: " + path, "Too many levels of symbolic links");
}

Result<ReplaceTarget> find_replace_target(FileSystem& files, const std::string& path) {
  if (path.empty()) return Status::error("no file named");
  Result<std::string> resolved = resolve_links(files, path);
  if (!resolved.ok()) return resolved.status();
  ReplaceTarget target;
  target.path = resolved.value();
  Result<FileInfo> old = files.stat(target.path);
  if (!old.ok() && !old.status().is_not_found()) return old.status();
  if (old.ok()) {
    if (!old.value().is_regular) return Status::error("not a regular file: " + target.path);
    target.old = old.value();
    if (files.keeps_extended_attributes()) {
      Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading(target.path);
      if (!file.ok()) return file.status();
      target.old_file = std::move(file.value());
    }
  }
  return target;
}

Status keep_attributes(WritableFile& file, const ReplaceTarget& target) {
  if (!target.old) return Status();
  // Owner first: giving a file away clears its set-id bits and its file
  // capabilities. The mode last, since an access list sets the mode too.
  if (Status owned = file.set_owner(target.old->owner, target.old->group); !owned.ok()) {
    return owned;
  }
  if (target.old_file) {
    if (Status kept = file.take_extended_attributes(*target.old_file); !kept.ok()) return kept;
  }
  return file.set_mode(target.old->mode);
}

Replacement replace_file(FileSystem& files, const ReplaceTarget& target, const std::string& source,
                         const std::string& temp) {
  Replacement result;
  // A leftover of a killed run is removed, never written through.
  if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) {
    result.status = gone;
    return result;
  }
  if (Status linked = files.link(source, temp); !linked.ok()) {
    // Another file system, or one without hard links: copy instead.
    result.status = copy_replacement(files, target, source, temp);
  }
  if (result.status.ok()) result.status = files.rename(temp, target.path);
  if (!result.status.ok()) {
    if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) {
      result.cleanup = gone;
    }
    return result;
  }
  result.status = files.sync_directory(directory_of(target.path));
  return result;
}

}  // namespace kovran
