// One run of the program, from the banner to the completion message.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/exit_status.h"

namespace kovran {

// Runs with `args`, the command line without the program name (see
// parse_options): no article for a maintenance run, the article file for a
// posting run, or one of the options. A run that rebuilds the bulletins
// ends on every path with the completion message; --quiet shows only its
// warning and failure lines. Returns the exit status: 0 when both
// bulletins were published and nothing failed (for --check: nothing was
// found), 2 for a wrong command line, else 1.
int run_driver(const std::vector<std::string>& args, FileSystem& files, Clock& clock,
               Console& console);

}  // namespace kovran
