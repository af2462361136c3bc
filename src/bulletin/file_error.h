// How the console words a file that could not be used, and the system's
// reason under it. The platform's Status carries only a message and a
// reason; these are the program's own words for them.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace kovran {

// "File Error: Error occured trying to <action> <what>!\n", the console's
// words for every file that could not be used.
std::string file_error_text(std::string_view action, std::string_view what);

// A failure in those words; `cause` lends its reason.
Status file_error(std::string_view action, std::string_view what, const Status& cause = Status());

// A Status as the console shows it: each failure's message, and under one
// that a system call caused, the system's reason: "   (No such file or
// directory)\n".
std::string console_text(const Status& status);

}  // namespace kovran
