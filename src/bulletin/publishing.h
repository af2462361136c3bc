// Finishing the new bulletins and putting them in place.
#pragma once

#include <functional>
#include <memory>

#include "bulletin/newspaper.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// Appends the more-prompt line to both new bulletins when configured.
void place_more_prompt(Newspaper& paper, bool more_prmpt);

// Opens the bulletin that a file of the web edition is made from; gives
// no file when there is none to make it from, which leaves that file as it
// is.
using WebSource = std::function<Result<std::unique_ptr<ReadableFile>>(const Bulletin& bulletin)>;

// Closes NEWSTEMP.ASC and NEWSTEMP.ANS, puts each in place of its
// configured bulletin (the flushed file itself where it can, else a copy),
// then writes the web page and the feed of the web edition from the
// bulletins callers now see, and removes both names: from a new bulletin
// once it is in place, and from the one as it stands, as `in_place` opens
// it, where the new one could not take its place. Each file is published
// on its own: one that fails keeps its old content and is reported, and
// the others are still published.
Status copy_and_delete(Newspaper& paper, FileSystem& files, const WebSource& in_place,
                       Console& console);

// Writes the web page from the ANSI bulletin and the feed from the ASCII
// one, each as `open` gives it and each that the web edition makes, into
// its replacement file beside it, flushes it and renames it over the old
// one, all through the folder its path led to. A new bulletin that is
// known to be wrong makes nothing; the page or feed keeps what it held and
// is reported, as is any other failure. A file that another user may have
// planted becomes the user's running, with a warning on `console`.
Status publish_web_edition(Newspaper& paper, FileSystem& files, const WebSource& open,
                           Console& console);

// Drops both new bulletins and removes those of NEWSTEMP.ASC and
// NEWSTEMP.ANS that are still on disk; reports each that cannot be
// removed. What a stopped run leaves, and how a published one ends.
Status remove_temps(Newspaper& paper, FileSystem& files);

}  // namespace kovran
