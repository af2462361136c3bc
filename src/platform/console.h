// Standard output as the run sees it.
#pragma once

#include <string_view>

namespace kovran {

class Console {
 public:
  virtual ~Console() = default;
  virtual void clear_screen() = 0;
  // Writes the bytes as they are.
  virtual void write(std::string_view text) = 0;
  // A warning or failure line: the one kind of line a quiet run still shows.
  virtual void alert(std::string_view text) { write(text); }
  // Code page 437 text, such as bar glyphs, as this console shows it.
  virtual void write_cp437(std::string_view text) { write(text); }
  // Code page 437 text whose colour sequences are to show as colours, such
  // as a preview of the ANSI bulletin; no other control passes.
  virtual void write_ansi(std::string_view text) { write_cp437(text); }
  // True when the console's character set is UTF-8; otherwise it is taken
  // for code page 437, and text for it holds no UTF-8.
  virtual bool utf8() const { return false; }
  // Writes " ■ text", the form of every progress message; the block
  // character as the code page 437 byte FE unless the console shows it
  // otherwise.
  virtual void write_progress(std::string_view text) {
    write(" \xFE ");
    write(text);
  }
  // Sends on what was written; until then it may wait in a buffer.
  virtual void flush() = 0;
};

// " ■ text": the form of every progress message.
inline void progress(Console& console, std::string_view text) { console.write_progress(text); }

}  // namespace kovran
