// ANSI colour sequences for the ANSI bulletin.
#pragma once

#include <string>

namespace kovran {

// One SGR sequence setting intensity, foreground and background, such as
// "\x1b[0;37;41m". Foreground numbers 1..14 follow the ANSI colour order,
// 8..14 bright; any other number is bright white. Background numbers 1..7
// likewise; any other is black.
std::string convert_color(int colornum, int colornum2);

}  // namespace kovran
