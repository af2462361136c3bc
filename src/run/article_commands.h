// Listing the articles of the bulletins, and finding the one that a run is
// asked to take out of them.
#pragma once

#include "bulletin/article_index.h"
#include "bulletin/newspaper.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// Opens a previous bulletin for reading; not_found when there is none, and
// a "read" file error when it is there but cannot be read. Only a file is
// a bulletin: opening a FIFO would wait for a writer while the run holds
// the lock. `path` names it in messages.
Result<std::unique_ptr<ReadableFile>> open_bulletin_at(const Place& place, const std::string& path);
// The same for the bulletin that `path` leads to (resolve_path()).
Result<std::unique_ptr<ReadableFile>> open_bulletin(FileSystem& files, const std::string& path);

// --list: prints the articles of the ASCII bulletin, or of the ANSI one
// when there is no ASCII bulletin, newest first, numbered as --remove takes
// them. Reads KOVRAN.CFG and that bulletin and writes nothing, so it needs
// no lock. Gives the exit status: 1 when a file could not be read, else 0.
int list_articles(FileSystem& files, Clock& clock, Console& console);

// The bulletin the numbers count in, of the pair whose previous bulletins
// a run has opened: the ASCII one, or the ANSI one when there is no ASCII
// bulletin. Nothing when neither is there, or the ASCII one is there but
// could not be opened.
const Bulletin* listed_bulletin(const Newspaper& paper);

// Finds article `number` of the listed bulletin, reading it from the start
// apart from the run's own reading of it. Fails when there is no such
// article, or the bulletin cannot be read.
Result<Removal> find_removal(FileSystem& files, const Newspaper& paper, int number,
                             const LocalTime& today);

// " ■ Removing article 2 of NEWS.ASC, posted 12/20/93 at 09:15: Board news".
void report_removal(const Removal& removal, const std::string& pathname, Console& console);

}  // namespace kovran
