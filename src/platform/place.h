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

// Why a symbolic link of `owner` (a user's name) is not followed.
std::string foreign_link_reason(const std::string& owner);

// Whether `status` is the refusal of such a link, rather than a file that
// is missing or cannot be read.
bool is_foreign_link(const Status& status);

// Walks `path` one name at a time from where it starts, following each
// symbolic link on the way and at its end, as the kernel would, but only a
// link that belongs to the user running or to root, wherever it stands:
// anyone who may write in a folder, its owner or a member of its group
// alike, may have put a link there, and one to any file. Another link
// fails (is_foreign_link()), its reason naming its owner. Where files have
// no owners that tell users apart (Windows) every link is followed. A
// folder on the way that is missing fails with not_found; the last name
// need not exist.
Result<Place> resolve_path(FileSystem& files, const std::string& path);

// Opens what `path` names for reading, through resolve_path(). A path that
// ends in one of the kernel's links to a pipe or a socket, as /dev/stdin
// and /dev/fd/N do, is opened by the kernel once every link on the way has
// passed.
Result<std::unique_ptr<ReadableFile>> open_resolved(FileSystem& files, const std::string& path);

}  // namespace kovran
