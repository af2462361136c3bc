// The real clock and the real console on Windows.
#pragma once

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/buffered_console.h"
#include "platform/clock.h"

namespace kovran {

class WindowsClock : public Clock {
 public:
  LocalTime now() override;
  int utc_offset(const LocalTime& local) override;
  std::chrono::milliseconds steady_time() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  void pause(std::chrono::milliseconds how_long) override { std::this_thread::sleep_for(how_long); }
};

// Standard output. The screen is cleared only on a console, so that output
// sent to a file or a pipe holds no control codes. On a console each write
// shows at once; into a file or a pipe, output is buffered until flush(),
// since a big run prints a line per article. Bytes go out as they are.
class WindowsConsole : public BufferedConsole {
 public:
  // Reads the console's output code page once, for the block character.
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void clear_screen() override;

 private:
  void put(std::string_view bytes) override;

  void* out_ = nullptr;
};

// How the block character is written for a console output code page: U+25A0
// in UTF-8 under 65001, otherwise its code page 437 byte FE.
std::string_view console_block_glyph(unsigned code_page);

}  // namespace kovran
