// The real clock and the real console.
#pragma once

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/buffered_console.h"
#include "platform/clock.h"

namespace kovran {

class SystemClock : public Clock {
 public:
  LocalTime now() override;
  int utc_offset(const LocalTime& local) override;
  std::chrono::milliseconds steady_time() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  void pause(std::chrono::milliseconds how_long) override { std::this_thread::sleep_for(how_long); }
};

// Standard output. The screen is cleared only on a terminal, so that output
// sent to a file or a pipe holds no escape codes; code page 437 text and
// the block character are written in UTF-8 where the locale's character set
// is UTF-8.
class StdoutConsole : public BufferedConsole {
 public:
  // Reads the locale once, to know how the block character is written.
  StdoutConsole();
  ~StdoutConsole() override;
  StdoutConsole(const StdoutConsole&) = delete;
  StdoutConsole& operator=(const StdoutConsole&) = delete;
  void clear_screen() override;

 private:
  void put(std::string_view bytes) override;
};

// How the block character is written under a locale whose character set
// nl_langinfo(CODESET) names: U+25A0 in UTF-8 where that is the set,
// otherwise its code page 437 byte FE.
std::string_view block_glyph(std::string_view codeset);

}  // namespace kovran
