// Refuses a configuration whose bulletins would overwrite the run's own
// files, or each other.
#pragma once

#include "run/run_state.h"

namespace kovran {

// Fails when a bulletin path names, as the same file on disk, the other
// bulletin, KOVRAN.CFG, KOVRAN.LCK, NEWSTEMP.ASC, NEWSTEMP.ANS, the article
// of a posting run, or XTRAINFO.TXT when extra information is on; and when
// the replacement file that publishing writes beside a bulletin would be one
// of those, or the other bulletin. Paths of
// files that do not exist yet are compared by their normal form; a path
// that cannot be looked at for another reason fails too. Reads only; call
// it before anything is written.
Status check_bulletin_paths(RunState& run);

}  // namespace kovran
