/*
 * Text is filtered for the terminal, then joined to pending_ or, from 64 KiB up, sent by itself
 * after a flush, so that bytes reach put() in the order they were written.
 */
#include "platform/buffered_console.h"

#include "platform/cp437.h"
#include "platform/terminal_safe.h"

namespace kovran {

void BufferedConsole::write(std::string_view text) { write_shown(text, false); }

void BufferedConsole::write_cp437(std::string_view text) {
  if (utf8_) {
    write(cp437_to_utf8(text));
  } else {
    write(text);
  }
}

void BufferedConsole::write_ansi(std::string_view text) {
  if (utf8_) {
    write_shown(cp437_to_utf8(text), true);
  } else {
    write_shown(text, true);
  }
}

void BufferedConsole::write_shown(std::string_view text, bool colours) {
  if (text.size() >= kPendingLimit) {
    flush();
    if (is_terminal_safe(text, utf8_, colours)) {
      put(text);
    } else {
      put(terminal_safe(text, utf8_, colours));
    }
    return;
  }
  append_terminal_safe(pending_, text, utf8_, colours);
  gathered();
}

void BufferedConsole::write_progress(std::string_view text) {
  pending_ += ' ';
  pending_ += block_;
  pending_ += ' ';
  // The prefix is already gathered, and write() flushes it before a text this long, so it goes out
  // first as a piece of its own.
  if (text.size() >= kPendingLimit) {
    write(text);
    return;
  }
  append_terminal_safe(pending_, text, utf8_);
  gathered();
}

void BufferedConsole::flush() {
  if (!pending_.empty()) put(pending_);
  pending_.clear();
}

void BufferedConsole::gathered() {
  if (screen_ || pending_.size() >= kPendingLimit) flush();
}

}  // namespace kovran
