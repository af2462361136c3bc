#include "platform/buffered_console.h"

#include "platform/cp437.h"

namespace kovran {

void BufferedConsole::write(std::string_view text) {
  if (text.size() >= kPendingLimit) {
    flush();
    put(text);
    return;
  }
  pending_.append(text);
  gathered();
}

void BufferedConsole::write_cp437(std::string_view text) {
  if (utf8_) {
    write(cp437_to_utf8(text));
  } else {
    write(text);
  }
}

void BufferedConsole::write_progress(std::string_view text) {
  if (text.size() >= kPendingLimit) {
    write(" ");
    write(block_);
    write(" ");
    write(text);
    return;
  }
  pending_ += ' ';
  pending_ += block_;
  pending_ += ' ';
  pending_ += text;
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
