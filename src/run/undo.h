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
// has a kept version, or one is not a file or may have been put there by
// another user (one of theirs in a folder that others can write in, as a
// run judges an old bulletin's owner); when the second swap fails,
// the first is swapped back, so the pair stays together.
Status undo_last_run(RunState& run, const LocalTime& today);

}  // namespace kovran
