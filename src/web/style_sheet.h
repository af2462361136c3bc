// What the page is written in that does not come from the bulletin: its
// head with the style sheet, its end, and the markup of each screen
// glyph and colour, whose class names the style sheet's rules give.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovran {

// A screen cell's attribute, as a PC text screen keeps it: the foreground
// (8-15 the bright ones) in the low four bits, the background in the next
// three, blink in the top bit.
inline constexpr std::uint8_t kPlainAttribute =
    0x07;  // light grey on black: the page's own colours
inline constexpr std::uint8_t kBlinkBit = 0x80;

// The page's head up to its visible heading: `title` (UTF-8) escaped as
// the page's title and heading, and the style sheet.
std::string page_head(std::string_view title);

// What ends the page, after its last article.
inline constexpr std::string_view kPageEnd = "</main>\n</body>\n</html>\n";

// A few bytes of markup, to be copied whole: 8 bytes, of which `length` count.
struct Markup {
  std::array<char, 8> bytes{};
  std::uint8_t length = 0;
};

// What each byte on the screen is in the page: its character in UTF-8, or
// a character reference.
const std::array<Markup, 256>& glyph_markup();

// The start tag of a span of each attribute.
const std::array<std::string, 256>& span_tags();

}  // namespace kovran
