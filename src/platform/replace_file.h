// Replacing a file so that a reader, or a crash, sees the whole old file or
// the whole new one: the new version is written beside the old under
// replacement_name(), flushed to disk, and renamed over it.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace kovran {

// Follows `path` through any chain of symbolic links to the name of the
// file at its end, which may not exist yet.
Result<std::string> resolve_links(FileSystem& files, std::string path);

// Replaces the file at `path` with the bytes of `source`. The new file keeps
// the old one's mode, owner and group. When `path` is a symbolic link, the
// file it leads to is replaced and the link stays. On failure the old file
// is untouched and the replacement file is gone.
Status replace_file(FileSystem& files, const std::string& path, ReadableFile& source);

}  // namespace kovran
