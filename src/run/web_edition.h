// Writing the web edition anew from the bulletins as they stand, for a
// command that changes them in place.
#pragma once

#include "bulletin/newspaper.h"
#include "bulletin/publishing.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// Writes the web page from the ANSI bulletin and the feed from the ASCII
// bulletin that `paper` resolved, as they stand now, the way a run writes
// them from its new bulletins: each file replaced whole or left as it was,
// a planted one becoming the user's running with the same warning, and a
// failure reported as a run reports it. A bulletin that is not there makes
// nothing: its web file stays as it is, and the console says so. Call it
// under the locks of the command, once its bulletins are in place; nothing
// is done for a web file that KOVRAN.CFG does not make.
Status write_web_edition(Newspaper& paper, FileSystem& files, Console& console);

// What write_web_edition() makes each web file from: the bulletin as it
// stands, opened through the folder `paper` resolved; one that is not
// there gives no file, and `console` says that its web file stays as it
// is. A run makes the web file of a bulletin it could not replace from it.
WebSource bulletin_in_place(const Newspaper& paper, Console& console);

}  // namespace kovran
