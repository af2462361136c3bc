// kovran --check: KOVRAN.CFG as a run reads it, and what is probably wrong.
#pragma once

#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// Prints each of the nineteen fields with its name and the value a run uses
// (flags on or off, colours named, the bar style drawn), then every
// warning, then whatever would stop a run before it writes: no bulletin
// named, a bulletin path naming a file of the run, XTRAINFO.TXT missing
// while line 3 asks for it. Reads only, and takes no lock. Gives 0 when
// nothing was found, else 1.
int report_configuration(FileSystem& files, Console& console);

}  // namespace kovran
