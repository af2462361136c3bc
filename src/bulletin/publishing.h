// Finishing the new bulletins and putting them in place.
#pragma once

#include "bulletin/newspaper.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// Appends the more-prompt line to both new bulletins when configured.
void place_more_prompt(Newspaper& paper, bool more_prmpt);

// Closes NEWSTEMP.ASC and NEWSTEMP.ANS, puts each in place of its
// configured bulletin (the flushed file itself where it can, else a copy),
// and removes both names. Each bulletin is published on its own: one that
// fails keeps its old content and is reported, and the other is still
// published.
Status copy_and_delete(Newspaper& paper, FileSystem& files, Console& console);

}  // namespace kovran
