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
// where the bytes go (put()) and must flush() in its destructor. Every text
// goes out through append_terminal_safe(), so that no path or text of a
// file can drive the terminal; the block character is the console's own.
class BufferedConsole : public Console {
 public:
  void write(std::string_view text) override;
  // In UTF-8 where the console shows UTF-8, else as the bytes they are.
  void write_cp437(std::string_view text) override;
  void write_ansi(std::string_view text) override;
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
  // The console's own control codes, such as the one that clears the
  // screen: they go out as they are.
  void write_own(std::string_view bytes) {
    pending_.append(bytes);
    gathered();
  }
  // Hands bytes to the system; output is a courtesy, so failures are not
  // reported.
  virtual void put(std::string_view bytes) = 0;

 private:
  // Past this much, gathered output is written even to a file or pipe, and
  // a longer text goes out by itself, not through a copy unless something
  // of it must be shown otherwise.
  static constexpr std::size_t kPendingLimit = std::size_t{64} * 1024;

  void gathered();
  // Text as the terminal may be given it, with colour sequences or not.
  void write_shown(std::string_view text, bool colours);

  std::string_view block_ = "\xFE";
  bool utf8_ = false;
  bool screen_ = false;
  std::string pending_;
};

}  // namespace kovran
