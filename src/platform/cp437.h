// Code page 437, the character set of PC text screens, and UTF-8, which
// today's editors write. One CP437 character is one byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovran {

// The Unicode character of a CP437 byte: 00-7F are themselves (control
// bytes stay control bytes, not the PC's glyphs ☺ ♥ ...), 80 is Ç ... FF
// is the no-break space U+00A0.
char32_t cp437_code_point(unsigned char byte);

// True when `text` is well-formed UTF-8 (shortest forms only, no surrogates,
// nothing above U+10FFFF, no cut-off sequence) and holds at least one
// character outside ASCII. CP437 text with high bytes almost never passes,
// and plain ASCII needs no conversion, so this tells which articles to
// convert.
bool is_multibyte_utf8(std::string_view text);

struct Cp437Conversion {
  std::string text;
  // Characters CP437 lacks and that have no plain form, each once, in
  // order of first appearance; each was written as '?'. A byte that is not
  // part of well-formed UTF-8 counts as U+FFFD.
  std::vector<char32_t> unmapped;
};

// UTF-8 to CP437. U+0000..U+007F stay as they are (line ends, ESC and
// Ctrl-Z included); every other character becomes its byte 80-FF, or,
// where CP437 lacks it, its usual plain form from a fixed table ("-" for
// dashes, "'" and "\"" for curly quotes, "..." for the ellipsis, "EUR",
// "(C)", a letter without its accent; nothing for a zero-width space), or
// '?' when it has none. A letter and the combining accent after it are the
// one character they make where Latin-1 has it; another combining accent
// is left out.
Cp437Conversion utf8_to_cp437(std::string_view utf8);

// CP437 to UTF-8, for showing code page 437 text such as line-drawing
// glyphs on a UTF-8 console. Bytes 00-7F pass as they are.
std::string cp437_to_utf8(std::string_view bytes);

// The character whose UTF-8 bytes start at text[at]; `length` is 0 when
// they are not well-formed there (see is_multibyte_utf8()).
struct Utf8Character {
  char32_t code_point = 0;
  std::size_t length = 0;
};
Utf8Character utf8_character_at(std::string_view text, std::size_t at);

// The UTF-8 bytes of one character; a surrogate or a value above U+10FFFF
// gives those of U+FFFD.
std::string utf8_of(char32_t code_point);

}  // namespace kovran
