// What the page is written in that does not come from the bulletin: its
// head with the style sheet, its end, and the markup of each screen
// glyph and colour, whose class names the style sheet's rules give.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "bulletin/newspaper.h"

namespace kovran {

// A screen cell's attribute, as a PC text screen keeps it: the foreground
// (8-15 the bright ones) in the low four bits, the background in the next
// three, blink in the top bit.
inline constexpr std::uint8_t kPlainAttribute =
    0x07;  // light grey on black: the page's own colours
inline constexpr std::uint8_t kBlinkBit = 0x80;

// What the page's head says of the board and its news.
struct PageHead {
  explicit PageHead(std::string title_, std::string feed_ = {}, std::string newest_ = {})
      : title(std::move(title_)), feed(std::move(feed_)), newest(std::move(newest_)) {}

  std::string title;   // the board's name, UTF-8: the page's title and heading
  std::string feed;    // the feed's address, for the link to it; empty: no link
  std::string newest;  // the newest headline, UTF-8, as its heading shows it; empty: none
  // The host's more-prompt code, of which the page shows nothing.
  std::string more_prompt_code{kDefaultMorePromptCode};
};

// The page's head up to its visible heading: the title, the description
// for a link's preview (the newest headline), the link to the feed, all
// escaped, and the style sheet.
std::string page_head(const PageHead& head);

// The class of a <pre> whose rows are drawn, not written: an article's bar
// and the rows that are mostly frame and block glyphs. On a screen too
// narrow for 80 columns of readable text they keep their columns and
// shrink; the written rows wrap at the screen's width instead.
inline constexpr std::string_view kDrawnRows = "d";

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
