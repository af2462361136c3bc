// What the real consoles share: output gathered in memory and handed to
// the system in few large writes, since a big run prints a line per
// article and each call into the system costs more than its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kovran {

// On a screen each write shows at once; into a file or a pipe, output
// waits until flush() or until much has gathered. A derived console says
// where the bytes go (put()) and must flush() in its destructor.
class BufferedConsole : public Console {
 public:
  void write(std::string_view text) override;
  // In UTF-8 where the console shows UTF-8, else as the bytes they are.
  void write_cp437(std::string_view text) override;
  bool utf8() const override { return utf8_; }
  // Gathered as one piece.
  void write_progress(std::string_view text) override;
  void flush() override;

 protected:
  // `block`: the block character as this console shows it; `utf8`: the
  // console shows UTF-8; `screen`: what is written shows at once.
  void set_up(std::string_view block, bool utf8, bool screen) {
    block_ = block;
    utf8_ = utf8;
    screen_ = screen;
  }
  bool screen() const { return screen_; }
  // Hands bytes to the system; output is a courtesy, so failures are not
  // reported.
  virtual void put(std::string_view bytes) = 0;

 private:
  // Past this much, gathered output is written even to a file or pipe, and
  // a longer text goes out as it is, not through a copy.
  static constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;

  void gathered();

  std::string_view block_ = "\xFE";
  bool utf8_ = false;
  bool screen_ = false;
  std::string pending_;
};

}  // namespace kovran
