#include "platform/replace_file.h"

namespace kovran {
namespace {

// A copy of the open file `from` under the new name `temp` in `into`, with
// the attributes that `target` gives, flushed to disk: for where a file
// cannot get a second name.
Status copy_replacement(FileSystem& files, ReadableFile& from, const ReplaceTarget& target,
                        Folder& into, const std::string& temp) {
  Result<std::unique_ptr<WritableFile>> created = into.create(temp);
  if (!created.ok()) return created.status();
  WritableFile& out = *created.value();
  Status status = files.copy(from, out);
  if (status.ok()) status = keep_attributes(out, target);
  if (status.ok()) status = out.sync();
  if (status.ok()) status = out.close();
  return status;
}

// Gives `source` the second name `temp`: the file itself, or a copy of it
// where it cannot have two names.
Status second_name(FileSystem& files, Folder& sources, const std::string& source,
                   const ReplaceTarget& target, const std::string& temp) {
  Folder& into = *target.place->folder;
  if (into.link(sources, source, temp).ok()) return Status();
  // Another file system, or one without hard links: copy instead.
  Result<std::unique_ptr<ReadableFile>> from = sources.open_for_reading(source);
  if (!from.ok()) return from.status();
  return copy_replacement(files, *from.value(), target, into, temp);
}

// Gives the file `name` of `folder` the second name `staging` there, or a
// copy with the attributes `target` gives where it cannot have two, but
// only the file `expected`: what is linked or copied is compared, since
// someone who may write in the folder can put another file under `name`
// after it was looked at. Gives false, with nothing under `staging`, when
// `name` holds another file by then.
Result<bool> second_name_of(FileSystem& files, Folder& folder, const std::string& name,
                            const FileInfo& expected, const ReplaceTarget& target,
                            const std::string& staging) {
  if (folder.link(folder, name, staging).ok()) {
    Result<FileInfo> linked = folder.look(staging);
    if (linked.ok() && same_file(linked.value(), expected)) return true;
    Status gone = folder.remove(staging);
    if (!linked.ok()) return linked.status();
    if (!gone.ok()) return gone;
    return false;
  }
  Result<std::unique_ptr<ReadableFile>> from = folder.open_for_reading(name);
  if (!from.ok()) {
    // Gone, or a link that is never opened: not the file expected either.
    Result<FileInfo> now = folder.look(name);
    if (now.status().is_not_found() || (now.ok() && !same_file(now.value(), expected))) {
      return false;
    }
    return from.status();
  }
  Result<FileInfo> opened = from.value()->info();
  if (!opened.ok()) return opened.status();
  if (!same_file(opened.value(), expected)) return false;
  Status copied = copy_replacement(files, *from.value(), target, folder, staging);
  if (!copied.ok()) return copied;
  return true;
}

}  // namespace

Status keep_old_version(FileSystem& files, const ReplaceTarget& target, const KeptVersion& kept) {
  Folder& folder = *target.place->folder;
  // Where nothing is replaced there is nothing to go back to; nor where
  // what has the name now is not the file the run read, such as a link
  // someone put there since, which is never followed or kept.
  bool replaces_old = target.old.has_value();
  if (replaces_old) {
    Result<FileInfo> now = folder.look(target.place->name);
    if (!now.ok() && !now.status().is_not_found()) return now.status();
    replaces_old = now.ok() && same_file(now.value(), *target.old);
  }
  if (!replaces_old) {
    Status gone = folder.remove(kept.name);
    return gone.is_not_found() ? Status() : gone;
  }
  // Already kept, by a run that kept it and then could not replace it: a
  // rename between two names of one file would change nothing.
  Result<FileInfo> there = folder.look(kept.name);
  if (there.ok() && same_file(there.value(), *target.old)) return Status();
  if (!there.ok() && !there.status().is_not_found()) return there.status();
  // Made whole under another name first, so that the kept version's name
  // holds the one from before, whole, until it holds this one, whole.
  if (Status gone = folder.remove(kept.staging); !gone.ok() && !gone.is_not_found()) return gone;
  Result<bool> made =
      second_name_of(files, folder, target.place->name, *target.old, target, kept.staging);
  Status status = made.status();
  if (made.ok() && !made.value()) {
    // Another file took the name after the look: nothing to go back to.
    Status gone = folder.remove(kept.name);
    return gone.is_not_found() ? Status() : gone;
  }
  if (status.ok()) status = folder.rename(kept.staging, kept.name);
  if (!status.ok()) static_cast<void>(folder.remove(kept.staging));
  return status;
}

bool owner_safe_to_keep(const FileInfo& old, const FileInfo& folder,
                        std::optional<std::uint32_t> user) {
  if (!user) return true;
  if (old.owner == *user || old.owner == folder.owner) return true;
  // Only the folder's owner (and root) make files in a folder that no
  // group or other user may write in.
  return (folder.mode & 0022) == 0;
}

Status keep_attributes(WritableFile& file, const ReplaceTarget& target) {
  if (!target.old) return Status();
  // Without the old owner, nothing else of the old file's choosing either:
  // its mode or its access list could let in whoever planted it.
  if (!target.keep_owner) return file.set_mode(target.fresh_mode);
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

Replacement replace_file(FileSystem& files, Folder& sources, const std::string& source,
                         const ReplaceTarget& target, const std::string& temp,
                         const KeptVersion& kept) {
  Folder& folder = *target.place->folder;
  const std::string& name = target.place->name;
  Replacement result;
  // A leftover of a killed run is removed, never written through.
  if (Status gone = folder.remove(temp); !gone.ok() && !gone.is_not_found()) {
    result.status = gone;
    return result;
  }
  // The new version is made ready first: where that fails, for want of
  // space say, the old version of the run before is still there.
  result.status = second_name(files, sources, source, target, temp);
  if (result.status.ok()) result.status = keep_old_version(files, target, kept);
  if (result.status.ok()) result.status = folder.rename(temp, name);
  if (!result.status.ok()) {
    if (Status gone = folder.remove(temp); !gone.ok() && !gone.is_not_found()) {
      result.cleanup = gone;
    }
    return result;
  }
  result.in_place = true;
  result.status = folder.sync();
  return result;
}

Status swap_files(FileSystem& files, Folder& folder, const std::string& a, const std::string& b,
                  const std::string& temp) {
  Result<bool> swapped = folder.exchange(a, b);
  if (!swapped.ok()) return swapped.status();
  if (swapped.value()) return Status();
  Result<FileInfo> info = folder.look(a);
  if (!info.ok()) return info.status();
  // Two names of one file are swapped already; renames between them
  // would change nothing.
  Result<FileInfo> other = folder.look(b);
  if (!other.ok()) return other.status();
  if (same_file(info.value(), other.value())) return Status();
  if (Status gone = folder.remove(temp); !gone.ok() && !gone.is_not_found()) return gone;
  // A copy keeps the mode, owner and group of the file it copies.
  const ReplaceTarget attributes{nullptr, info.value(), true, nullptr};
  Result<bool> made = second_name_of(files, folder, a, info.value(), attributes, temp);
  Status status = made.status();
  if (made.ok() && !made.value()) {
    // What was looked at is not what `a` holds now: swap nothing.
    status = Status::error("", kSwappedMeanwhile);
  }
  if (status.ok()) status = folder.rename(b, a);
  if (!status.ok()) {
    static_cast<void>(folder.remove(temp));  // `a` still holds its file
    return status;
  }
  return folder.rename(temp, b);
}

}  // namespace kovran
