// Refuses a configuration whose bulletins would overwrite the run's own
// files, or each other.
#pragma once

#include <string>

#include "bulletin/newspaper.h"
#include "platform/file_system.h"
#include "run/config_table.h"

namespace kovran {

// Resolves each bulletin path, and those of the web page and the feed when
// they are made, once (resolve_path()), for the rest of the run: a path
// that leads through a link another user planted, or into a folder that
// every user may write in without the sticky bit, fails; a path whose
// folder is missing keeps why in its `unresolved`.
Status resolve_bulletins(FileSystem& files, Newspaper& paper);

// Fails when a bulletin path, or the path of the web page or the feed when
// they are made, names, as the same file on disk, another of those files,
// KOVRAN.CFG, KOVRAN.LCK, the lock file of a folder that one of them is
// published in, NEWSTEMP.ASC, NEWSTEMP.ANS, the article of a
// posting run (`article`, null for other runs), or XTRAINFO.TXT (whether
// extra information is on or not); when the replacement file that
// publishing writes beside one of them, or the old version that it keeps
// there, would be one of those, or another of them; and when the article is
// KOVRAN.CFG, KOVRAN.LCK, XTRAINFO.TXT, NEWSTEMP.ASC or NEWSTEMP.ANS (by its
// name or as the same file), or one that publishing writes or keeps beside
// a bulletin, the web page or the feed. A file that does not exist yet is known by
// the folder it would be created in and its name; a path that cannot be
// looked at for another reason fails too. The files are taken where
// resolve_bulletins() found them (`paper`). `opened_article` is the file
// the run opened at `article`, when it could: that file is judged, not
// whatever has the name by now. Reads only; call it before anything is
// written.
Status check_bulletin_paths(FileSystem& files, const std::string* article, const Newspaper& paper,
                            ReadableFile* opened_article = nullptr);

// Fails, naming the line, when a bulletin path is empty or only blanks.
Status check_bulletins_named(const Settings& settings);

}  // namespace kovran
