// Finishing the new bulletins and putting them in place.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "run/run_state.h"

namespace kovran {

// Appends the more-prompt line to both new bulletins when configured.
void place_more_prompt(RunState& run);

// Closes NEWSTEMP.ASC and NEWSTEMP.ANS, replaces each configured bulletin
// with its new version, and removes both. Each bulletin is published on its
// own: one that fails keeps its old content and is reported, and the other
// is still published.
Status copy_and_delete(RunState& run);

// The name of the temporary file that replace_file() writes beside `target`.
std::string replacement_name(const std::string& target);

// Follows `path` through any chain of symbolic links to the name of the
// file at its end, which may not exist yet.
Result<std::string> resolve_links(FileSystem& files, std::string path);

// Replaces the file at `path` with the bytes of `source` so that a reader,
// or a crash, sees the whole old file or the whole new one. The new file is
// written beside the old, flushed to disk, and renamed over it; it keeps
// the old one's mode, owner and group. When `path` is a symbolic link, the
// file it leads to is replaced and the link stays. On failure the old file
// is untouched and the temporary file is gone.
Status replace_file(FileSystem& files, const std::string& path, ReadableFile& source);

}  // namespace kovran
