// Finishing the new bulletins and putting them in place.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "bulletin/newspaper.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// Appends the more-prompt line to both new bulletins when configured.
void place_more_prompt(Newspaper& paper, bool more_prompt_line);

// Opens the bulletin that a file of the web edition is made from; gives
// no file when there is none to make it from, which leaves that file as it
// is.
using WebSource = std::function<Result<std::unique_ptr<ReadableFile>>(const Bulletin& bulletin)>;

// Writes the files of the web edition from the bulletins, each as `open`
// gives it (src/web's publish_web_edition()).
using WebEditionWriter = std::function<Status(Newspaper& paper, FileSystem& files,
                                              const WebSource& open, Console& console)>;

// Closes NEWSTEMP.ASC and NEWSTEMP.ANS, puts each in place of its
// configured bulletin (the flushed file itself where it can, else a copy),
// then writes the web page and the feed of the web edition through
// `web_edition` from the bulletins callers now see, and removes both
// names: from a new bulletin once it is in place, and from the one as it
// stands, as `in_place` opens it, where the new one could not take its
// place. Each file is published on its own: one that fails keeps its old
// content and is reported, and the others are still published.
Status publish_newspaper(Newspaper& paper, FileSystem& files, const WebSource& in_place,
                         const WebEditionWriter& web_edition, Console& console);

// Takes a web file's bytes as they are made.
using TextSink = std::function<void(std::string_view)>;

// Makes a file of the web edition from a bulletin, into `sink`.
using MakeWebFile = std::function<Status(ReadableFile& bulletin, const TextSink& sink)>;

// Writes the file `web` of the web edition, made by `make` from `source` as
// `open` gives it, into its replacement file beside it, flushes it and
// renames it over the old one, all through the folder its path led to. A
// source that `open` finds none of leaves the file as it is; a new
// bulletin that is known to be wrong makes nothing, and the file keeps
// what it held and is reported, as is any other failure. A file that
// another user may have planted becomes the user's running, with a
// warning on `console`.
Status publish_web_file(FileSystem& files, WebFile& web, const Bulletin& source,
                        const WebSource& open, const MakeWebFile& make, Console& console);

// Drops both new bulletins and removes those of NEWSTEMP.ASC and
// NEWSTEMP.ANS that are still on disk; reports each that cannot be
// removed. What a stopped run leaves, and how a published one ends.
Status remove_temps(Newspaper& paper, FileSystem& files);

}  // namespace kovran
