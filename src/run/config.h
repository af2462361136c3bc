// KOVRAN.CFG: fifteen lines in a fixed order, no keys, no comments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_state.h"

namespace kovran {

// Reads KOVRAN.CFG from the working directory into run.config and derives
// the settings, colour sequences included. A line that is missing leaves
// its field empty. Each line is one field whatever its length; only its
// line end is removed, and a UTF-8 byte order mark at the very start.
// Keeps the lines as read in run.config_lines.
Status load_configuration(RunState& run);

// XTRAINFO.TXT could not be opened while line 3 asks for it. The message
// says what "not found" would; any other cause is shown as its reason.
Status extra_info_missing(const Status& cause);

struct ConfigurationWarnings {
  std::vector<std::string> warnings;  // each a whole console line
  Status failure;                     // a folder that could not be looked at
};

// The warnings about the loaded KOVRAN.CFG; looks at the folders the
// bulletins would be written in.
ConfigurationWarnings configuration_warnings(RunState& run);

}  // namespace kovran
