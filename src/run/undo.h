// --undo: puts back the bulletins that the last run replaced, which it
// kept beside them; a second --undo puts the new ones back.
#pragma once

#include "platform/clock.h"
#include "platform/file_system.h"
#include "run/run_state.h"

namespace kovran {

// Swaps each bulletin of the loaded configuration with the version kept
// beside it, each in one step that leaves it whole, and prints a line for
// each one put back with the newest posting stamp it now shows. Call it
// under the run's locks. Fails, changing nothing, when neither bulletin
// has a kept version, or one is no version that a run kept (not a regular
// file with one name, of the user running or the bulletin's owner, that
// no one else may write; or one of another user in a folder that others
// can write in, as a run judges an old bulletin's owner). Only one run's
// pair is put back: where the two would not hold the same articles, it
// puts back the one whose kept version matches its twin as it stands, or
// fails changing nothing. When the second swap fails, the first is
// swapped back, so the pair stays together. Once it has swapped, or
// tried to, it writes the web page and the feed anew from the bulletins as
// they then stand (write_web_edition).
Status undo_last_run(RunState& run, const LocalTime& today);

}  // namespace kovran
