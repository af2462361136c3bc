#include "platform/terminal_safe.h"

#include <cstddef>

#include "platform/cp437.h"

namespace kovran {
namespace {

// Bytes that pass without a closer look.
bool plain(unsigned char byte, bool utf8_console) {
  if (byte < 0x20) return byte == '\n';
  if (byte == 0x7F) return false;
  if (byte < 0x80) return true;
  return !utf8_console && byte > 0x9F;
}

}  // namespace

void append_terminal_safe(std::string& out, std::string_view text, bool utf8_console) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t run = at;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]), utf8_console)) ++run;
    out.append(text, at, run - at);
    at = run;
    if (at == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (utf8_console && byte >= 0x80) {
      const Utf8Character character = utf8_character_at(text, at);
      if (character.length > 0 && character.code_point > 0x9F) {
        out.append(text, at, character.length);
        at += character.length;
        continue;
      }
      // A C1 control takes its two bytes. Of a stray byte, only 80-9F is
      // one: a terminal shows the others as a replacement glyph, and a
      // lenient decoder finds no control in them, since an overlong form
      // of one always holds a byte 80-9F.
      if (character.length == 0 && byte > 0x9F) {
        out += text[at++];
        continue;
      }
      out += '?';
      at += character.length > 0 ? character.length : 1;
      continue;
    }
    out += '?';
    ++at;
  }
}

}  // namespace kovran
