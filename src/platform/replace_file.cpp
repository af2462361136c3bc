#include "platform/replace_file.h"

#include "platform/path.h"

namespace kovran {
namespace {

// Links followed before the path is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;

// A copy of `source` under the new name `temp`, with the attributes of
// the file it stands in for, flushed to disk: for where `source` cannot
// get a second name.
Status copy_under(FileSystem& files, const ReplaceTarget& target, const std::string& source,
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

bool same_file(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Gives `source` the second name `temp`: the file itself, or a copy of it
// where it cannot have two names.
Status second_name(FileSystem& files, const ReplaceTarget& target, const std::string& source,
                   const std::string& temp) {
  if (files.link(source, temp).ok()) return Status();
  // Another file system, or one without hard links: copy instead.
  return copy_under(files, target, source, temp);
}

}  // namespace

Status keep_old_version(FileSystem& files, const ReplaceTarget& target, const KeptVersion& kept) {
  // Where nothing is replaced there is nothing to go back to.
  if (!target.old) {
    Status gone = files.remove(kept.path);
    return gone.is_not_found() ? Status() : gone;
  }
  // Already kept, by a run that kept it and then could not replace it: a
  // rename between two names of one file would change nothing.
  Result<FileInfo> there = files.stat(kept.path);
  if (there.ok() && same_file(there.value(), *target.old)) return Status();
  if (!there.ok() && !there.status().is_not_found()) return there.status();
  // Made whole under another name first, so that the kept version's name
  // holds the one from before, whole, until it holds this one, whole.
  if (Status gone = files.remove(kept.staging); !gone.ok() && !gone.is_not_found()) return gone;
  Status status = second_name(files, target, target.path, kept.staging);
  if (status.ok()) status = files.rename(kept.staging, kept.path);
  if (!status.ok()) static_cast<void>(files.remove(kept.staging));
  return status;
}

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
  ReplaceTarget target{resolved.value(), std::nullopt};
  Result<FileInfo> old = files.stat(target.path);
  if (!old.ok() && !old.status().is_not_found()) return old.status();
  if (old.ok()) {
    if (!old.value().is_regular) return Status::error("not a regular file: " + target.path);
    target.old = old.value();
  }
  return target;
}

Status keep_attributes(WritableFile& file, const ReplaceTarget& target) {
  if (!target.old) return Status();
  // Owner first: giving a file away clears its set-id bits.
  if (Status owned = file.set_owner(target.old->owner, target.old->group); !owned.ok()) {
    return owned;
  }
  return file.set_mode(target.old->mode);
}

Replacement replace_file(FileSystem& files, const ReplaceTarget& target, const std::string& source,
                         const std::string& temp, const KeptVersion& kept) {
  Replacement result;
  // A leftover of a killed run is removed, never written through.
  if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) {
    result.status = gone;
    return result;
  }
  // The new version is made ready first: where that fails, for want of
  // space say, the old version of the run before is still there.
  result.status = second_name(files, target, source, temp);
  if (result.status.ok()) result.status = keep_old_version(files, target, kept);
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

Status swap_files(FileSystem& files, const std::string& a, const std::string& b,
                  const std::string& temp) {
  Result<bool> swapped = files.exchange(a, b);
  if (!swapped.ok()) return swapped.status();
  if (!swapped.value()) {
    Result<FileInfo> info = files.stat(a);
    if (!info.ok()) return info.status();
    // Two names of one file are swapped already; renames between them
    // would change nothing.
    Result<FileInfo> other = files.stat(b);
    if (!other.ok()) return other.status();
    if (same_file(info.value(), other.value())) return Status();
    if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) return gone;
    const ReplaceTarget target{a, info.value()};
    Status status = second_name(files, target, a, temp);
    if (status.ok()) status = files.rename(b, a);
    if (!status.ok()) {
      static_cast<void>(files.remove(temp));  // `a` still holds its file
      return status;
    }
    if (Status moved = files.rename(temp, b); !moved.ok()) return moved;
  }
  return Status();
}

}  // namespace kovran
