// How the lines of KOVRAN.CFG are read.
#pragma once

#include <cstdint>
#include <string_view>

namespace kovran {

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits give 0. Values beyond the 16-bit range stop at
// its nearer end, so a huge keeping period stays huge rather than wrapping.
std::int16_t read_number(std::string_view text);

// On for a line that begins with Y or y.
bool read_flag(std::string_view text);

}  // namespace kovran
