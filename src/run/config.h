// KOVRAN.CFG: fifteen lines in a fixed order, no keys, no comments.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run_state.h"

namespace kovran {

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits give 0. Values beyond the 16-bit range stop at
// its nearer end, so a huge keeping period stays huge rather than wrapping.
std::int16_t read_number(std::string_view text);

// On for a line that begins with Y or y.
bool read_flag(std::string_view text);

// Reads KOVRAN.CFG from the working directory into run.config and derives
// the settings, colour sequences included. A line that is missing leaves
// its field empty. Each line is one field whatever its length; only its
// line end is removed.
Status load_configuration(RunState& run);

}  // namespace kovran
