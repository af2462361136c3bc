// Replacing a file so that a reader, or a crash, sees the whole old file or
// the whole new one. The new version is made in full and flushed to disk
// first; it then gets a name of the caller's choosing beside the file, as a
// second name of the same file where both lie on one file system and as a
// copy elsewhere, and that name is renamed over the file. Everything
// happens through the folder that the file's path led to when the run
// resolved it, so that nothing swapped in since can take the write. The
// file it replaces stays beside it under another name, so that the
// replacement can be undone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/place.h"

namespace kovran {

// Where a new version goes, and what it keeps of the file it replaces.
struct ReplaceTarget {
  Place* place = nullptr;       // the folder and the name; owned by the caller
  std::optional<FileInfo> old;  // the file it replaces, as the run read it
  bool keep_owner = true;       // whether the old owner and group are safe to keep
  // The old file, open, where the file system keeps extended attributes
  // and the old owner is kept: what they are taken from.
  std::shared_ptr<ReadableFile> old_file;
  // The mode it gets where it keeps nothing of the old file: that of a new
  // file of the run (FileSystem::new_file_mode()).
  std::uint32_t fresh_mode = 0644;
};

// Why a swap is refused or undone when a name was given another file
// between its judging and the swap.
inline constexpr const char* kSwappedMeanwhile = "another file was put in its place meanwhile";

// Whether `a` and `b` are one file: the same device and inode.
inline bool same_file(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Whether a new version may take the owner and group of `old`, a file in
// `folder`, when `user` runs: only when the file belongs to that user or
// to the folder's owner, when only they may make files there, or when the
// system has no owners to tell apart. A file of another user in a folder
// that others may write in could have been planted there to receive the
// new version.
bool owner_safe_to_keep(const FileInfo& old, const FileInfo& folder,
                        std::optional<std::uint32_t> user);

// Gives a new version the owner, group, extended attributes (the access
// list among them) and mode of the file it replaces; without
// target.keep_owner it takes nothing of the old file: it keeps the run's
// owner and gets target.fresh_mode, the mode of any new file of the run.
Status keep_attributes(WritableFile& file, const ReplaceTarget& target);

struct Replacement {
  Status status;          // why the file still holds the old one, or why the folder was not flushed
  Status cleanup;         // why the replacement name could not be removed after that
  bool in_place = false;  // the new version has the file's name, though perhaps not for good
};

// Where the file that a replacement replaces is kept, by names in its
// folder: `name`, made whole under `staging` first.
struct KeptVersion {
  std::string name;
  std::string staging;
};

// Keeps the target's file as kept.name too, in place of the one there: the
// same file under a second name where it can have one, else a flushed
// copy. Where the target has no file, or no longer the one the run read,
// only removes the one there was.
Status keep_old_version(FileSystem& files, const ReplaceTarget& target, const KeptVersion& kept);

// Puts the finished file `source` of the folder `sources`, already
// flushed, closed and given its attributes by keep_attributes(), in place
// of the target's file, by way of the name `temp` in its folder, and just
// before that keeps the file it replaces by keep_old_version(). A link is
// never followed, and a leftover of a killed run under `temp` is removed
// first. On failure the file is untouched, and `temp` is removed again; a
// failure of the final flush of the folder comes with in_place. A copy
// goes through files.copy().
Replacement replace_file(FileSystem& files, Folder& sources, const std::string& source,
                         const ReplaceTarget& target, const std::string& temp,
                         const KeptVersion& kept);

// Swaps the files named `a` and `b` in `folder`, so that each name holds a
// whole file at every moment (Folder::sync() makes it durable): in one
// step where the file system has one; else `a`'s file first gets the free
// name `temp` as well (a flushed copy where it cannot have two names), `b`
// is renamed over `a` and `temp` over `b`. A crash in that fallback can
// leave `a` with `b`'s file and `a`'s file under `temp` only.
Status swap_files(FileSystem& files, Folder& folder, const std::string& a, const std::string& b,
                  const std::string& temp);

}  // namespace kovran
