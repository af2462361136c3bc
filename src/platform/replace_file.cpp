#include "platform/replace_file.h"

namespace kovran {
namespace {

constexpr std::uint32_t kSetIdBits = 06000;

// The copy, for where `source` cannot get a second name.
Status copy_replacement(FileSystem& files, Folder& sources, const std::string& source,
                        const ReplaceTarget& target, const std::string& temp) {
  Result<std::unique_ptr<ReadableFile>> from = sources.open_for_reading(source);
  if (!from.ok()) return from.status();
  Result<std::unique_ptr<WritableFile>> created = target.place->folder->create(temp);
  if (!created.ok()) return created.status();
  WritableFile& out = *created.value();
  Status status = files.copy(*from.value(), out);
  if (status.ok()) status = keep_attributes(out, target);
  if (status.ok()) status = out.sync();
  if (status.ok()) status = out.close();
  return status;
}

}  // namespace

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
  // its access list could let in whoever planted it.
  if (!target.keep_owner) return file.set_mode(target.old->mode & ~kSetIdBits);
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
                         const ReplaceTarget& target, const std::string& temp) {
  Folder& folder = *target.place->folder;
  const std::string& name = target.place->name;
  Replacement result;
  // A leftover of a killed run is removed, never written through.
  if (Status gone = folder.remove(temp); !gone.ok() && !gone.is_not_found()) {
    result.status = gone;
    return result;
  }
  if (Status linked = folder.link(sources, source, temp); !linked.ok()) {
    // Another file system, or one without hard links: copy instead.
    result.status = copy_replacement(files, sources, source, target, temp);
  }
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

}  // namespace kovran
