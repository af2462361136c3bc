// The real clock and the real console on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

namespace kovran {

class WindowsClock : public Clock {
 public:
  LocalTime now() override;
};

// Standard output. The screen is cleared only on a console, so that output
// sent to a file or a pipe holds no control codes. On a console each write
// shows at once; into a file or a pipe, output is buffered until flush(),
// since a big run prints a line per article. Bytes go out as they are,
// except what a terminal would act on (append_terminal_safe()): a console
// with virtual terminal processing takes escape codes too.
class WindowsConsole : public Console {
 public:
  // Reads the console's output code page once, for the block character.
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void clear_screen() override;
  void write(std::string_view text) override;
  // In UTF-8 where the console's output code page is 65001.
  void write_cp437(std::string_view text) override;
  bool utf8() const override { return utf8_; }
  void write_block() override;
  void write_progress(std::string_view text) override;
  void flush() override;

 private:
  // Past this much gathered output, it is written even to a file or pipe.
  static constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;

  void* out_ = nullptr;
  bool console_ = false;
  bool utf8_ = false;
  std::string_view block_;
  std::string buffer_;
};

// How the block character is written for a console output code page: U+25A0
// in UTF-8 under 65001, otherwise its code page 437 byte FE.
std::string_view console_block_glyph(unsigned code_page);

}  // namespace kovran
