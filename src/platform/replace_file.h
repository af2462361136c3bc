// Replacing a file so that a reader, or a crash, sees the whole old file or
// the whole new one. The new version is made in full and flushed to disk
// first; it then gets a name of the caller's choosing beside the file, as a
// second name of the same file where both lie on one file system and as a
// copy elsewhere, and that name is renamed over the file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace kovran {

// Follows `path` through any chain of symbolic links to the name of the
// file at its end, which may not exist yet.
Result<std::string> resolve_links(FileSystem& files, std::string path);

// Where a new version goes, and what it keeps of the file it replaces.
struct ReplaceTarget {
  std::string path;             // the file at the end of the links
  std::optional<FileInfo> old;  // the file there now, if there is one
  // That file, open, where the file system keeps extended attributes.
  std::shared_ptr<ReadableFile> old_file;
};

// Looks at the file that `path` leads to, which must be a file or nothing.
Result<ReplaceTarget> find_replace_target(FileSystem& files, const std::string& path);

// Gives a new version the owner, group, extended attributes (the access
// list among them) and mode of the file it replaces.
Status keep_attributes(WritableFile& file, const ReplaceTarget& target);

struct Replacement {
  Status status;   // why target.path still holds the old file
  Status cleanup;  // why the replacement name could not be removed after that
};

// Puts the finished file `source`, already flushed, closed and given its
// attributes by keep_attributes(), in place of target.path, by way of the
// name `temp` in target.path's folder. A link is never followed, and a
// leftover of a killed run under `temp` is removed first. On failure
// target.path is untouched, and `temp` is removed again.
Replacement replace_file(FileSystem& files, const ReplaceTarget& target, const std::string& source,
                         const std::string& temp);

}  // namespace kovran
