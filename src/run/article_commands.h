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
// a bulletin, as looked at and as opened: reading a FIFO would wait for a
// writer while the run holds the lock. `path` names it in messages.
Result<std::unique_ptr<ReadableFile>> open_bulletin_at(const Place& place, const std::string& path);
// The same for the bulletin that `path` leads to (resolve_path()).
Result<std::unique_ptr<ReadableFile>> open_bulletin(FileSystem& files, const std::string& path);

// --list: prints the articles of the newspaper, newest first, numbered as
// --remove takes them: each article of either bulletin once, the same
// article in both bulletins being one (see newspaper_articles). Where the
// bulletins differ, a column says which articles only one of them holds.
// Reads KOVRAN.CFG and the bulletins and writes nothing, so it needs no
// lock. Gives the exit status: 1 when a file could not be read, else 0.
int list_articles(FileSystem& files, Clock& clock, Console& console);

// Finds article `number` of the newspaper whose previous bulletins a run
// has opened, as --list numbers it, reading them from the start apart from
// the run's own reading of them. Fails when there is no such article, when
// a bulletin that is there could not be opened (its articles would be
// missing from the count), or when a bulletin cannot be read.
Result<Removal> find_removal(const Newspaper& paper, int number, const LocalTime& today);

// The same for --replace, whose `number` is as the command line gave it:
// what is not a number from 1 names no article, and is said to be missing
// as a number beyond the last one is. The removal found is a replacing one,
// its new article still to be filled in.
Result<Removal> find_replacement(const Newspaper& paper, const std::string& number,
                                 const LocalTime& today);

// " ■ Removing article 2 of NEWS.ASC, posted 12/20/93 at 09:15: Board news",
// naming the ASCII bulletin, or the ANSI one when only that holds it;
// "Replacing" for a replacing removal.
void report_removal(const Removal& removal, const Newspaper& paper, Console& console);

// " ■ Replaced article 2, posted 12/20/93 at 09:15.": a replacement done.
void report_replaced(const Removal& removal, Console& console);

}  // namespace kovran
