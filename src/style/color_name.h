// Names of the colour numbers, for messages to the sysop.
#pragma once

#include <string_view>

namespace kovran {

// The colour convert_color shows for a foreground number: 1 "red" ...
// 14 "bright cyan"; any other number "white".
std::string_view foreground_name(int foreground);

// The colour convert_color shows for a background number: 1 "red" ...
// 7 "light grey"; any other number "black".
std::string_view background_name(int background);

}  // namespace kovran
