// The real clock and the real console.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

namespace kovran {

class SystemClock : public Clock {
 public:
  LocalTime now() override;
};

// Standard output. The screen is cleared only on a terminal, so that output
// sent to a file or a pipe holds no escape codes. On a terminal each write
// shows at once; into a file or a pipe, output is buffered until flush(),
// since a big run prints a line per article. Every text goes out through
// append_terminal_safe(), so that no path or file text can drive the
// terminal; the block character and the clearing code are the console's own.
class StdoutConsole : public Console {
 public:
  // Reads the locale once, to know how the block character is written.
  StdoutConsole();
  ~StdoutConsole() override;
  StdoutConsole(const StdoutConsole&) = delete;
  StdoutConsole& operator=(const StdoutConsole&) = delete;
  void clear_screen() override;
  void write(std::string_view text) override;
  void write_cp437(std::string_view text) override;
  bool utf8() const override { return utf8_; }
  void write_block() override;
  void write_progress(std::string_view text) override;
  void flush() override;

 private:
  static constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;

  std::string_view block_;
  bool utf8_ = false;  // the locale's character set is UTF-8
  bool terminal_ = false;
  std::string pending_;
};

// How the block character is written under a locale whose character set
// nl_langinfo(CODESET) names: U+25A0 in UTF-8 where that is the set,
// otherwise its code page 437 byte FE.
std::string_view block_glyph(std::string_view codeset);

}  // namespace kovran
