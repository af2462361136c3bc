/*
 * Forwards both calls unchanged to the wrapped console, which must outlive this one.
 */
#include "platform/quiet_console.h"

namespace kovran {

void QuietConsole::alert(std::string_view text) { shown_.alert(text); }

void QuietConsole::flush() { shown_.flush(); }

}  // namespace kovran
