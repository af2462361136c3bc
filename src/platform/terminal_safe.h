// What a console may be given of text that comes from a file or a path: a
// terminal acts on control codes, so a headline, a configured path or the
// name of a link could otherwise move the cursor, retitle the window or
// send keys back through it.
#pragma once

#include <string>
#include <string_view>

namespace kovran {

// Appends `text` to `out` with every byte a terminal acts on shown as '?':
// the control bytes 00-1F and 7F, the line end 0A aside (it ends console
// lines); and on a console that is not UTF-8, the 8-bit controls 80-9F.
// On a UTF-8 console, well-formed UTF-8 passes except the characters
// U+0080-U+009F, which are those controls there, and so does a byte that
// is not part of a well-formed character unless it is one of 80-9F.
// With `colours`, a colour sequence (ESC [ digits and ';' m) passes too.
// Everything else passes as it is.
void append_terminal_safe(std::string& out, std::string_view text, bool utf8_console,
                          bool colours = false);

inline std::string terminal_safe(std::string_view text, bool utf8_console, bool colours = false) {
  std::string shown;
  append_terminal_safe(shown, text, utf8_console, colours);
  return shown;
}

// True when append_terminal_safe() would change nothing of `text`.
bool is_terminal_safe(std::string_view text, bool utf8_console, bool colours = false);

}  // namespace kovran
