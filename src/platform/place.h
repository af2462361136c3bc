// Where a path leads, worked out once: the folder that holds what it names,
// held open, and the name there. A run resolves each of its paths once and
// then works through the folder, so that a link or a folder swapped in
// later cannot send a read or a write elsewhere.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kovran {

struct Place {
  std::unique_ptr<Folder> folder;  // null until resolved
  std::string name;                // in `folder`; may name nothing yet
  std::string path;                // the folders walked through and the name, for messages
  // A folder that the walk looked up a name in lets every user write in
  // it without the sticky bit: anyone may have swapped what it found there.
  bool open_on_the_way = false;
};

// The reason given for a symbolic link that the path may not follow.
inline constexpr std::string_view kForeignLink =
    "a link that another user made in a folder that others can write";

// Walks `path` one name at a time from where it starts, following each
// symbolic link on the way and at its end, as the kernel would, but only
// where its fs.protected_symlinks rule allows even when that is switched
// off, and in a folder that every user may write in without the sticky
// bit too: the folder holding the link is not world-writable, or the link
// belongs to the user running or to that folder's owner. Another link
// fails, its reason kForeignLink. A folder on the way that is missing
// fails with not_found; the last name need not exist.
Result<Place> resolve_path(FileSystem& files, const std::string& path);

// Opens what `path` names for reading, through resolve_path(). A path that
// ends in one of the kernel's links to a pipe or a socket, as /dev/stdin
// and /dev/fd/N do, is opened by the kernel once every link on the way has
// passed.
Result<std::unique_ptr<ReadableFile>> open_resolved(FileSystem& files, const std::string& path);

}  // namespace kovran
