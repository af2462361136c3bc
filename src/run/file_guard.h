// Refuses a configuration whose bulletins would overwrite the run's own
// files, or each other.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "run/config_table.h"

namespace kovran {

// Fails when a bulletin path names, as the same file on disk, the other
// bulletin, KOVRAN.CFG, KOVRAN.LCK, NEWSTEMP.ASC, NEWSTEMP.ANS, the article
// of a posting run (`article`, null for other runs), or XTRAINFO.TXT
// (whether extra information is on or not); when the replacement file that
// publishing writes beside a bulletin would be one of those, or the other
// bulletin; and when the article is NEWSTEMP.ASC or NEWSTEMP.ANS. A file
// that does not exist yet is known by the folder it would be created in and
// its name; a path that cannot be looked at for another reason fails too.
// Reads only; call it before anything is written.
Status check_bulletin_paths(FileSystem& files, const Settings& settings,
                            const std::string* article);

// Fails, naming the line, when a bulletin path is empty or only blanks.
Status check_bulletins_named(const Settings& settings);

}  // namespace kovran
