// Text that the page and the feed take from the sysop or a bulletin: how
// it becomes Unicode, what XML keeps of it, and how it is escaped.
#pragma once

#include <string>
#include <string_view>

namespace kovran {

// The board's name, or a headline, as Unicode text for the page and the
// feed: UTF-8 when it is well-formed UTF-8 beyond ASCII, as a UTF-8 editor
// writes KOVRAN.CFG, code page 437 otherwise; control bytes show as '?'.
std::string display_text(std::string_view bytes);

// UTF-8 `text` without the characters that XML 1.0 does not allow, which
// make a feed malformed, and without the C1 controls, which no reader
// shows: controls but tab, line end and CR, U+0080-U+009F, U+FFFE, U+FFFF,
// and every byte that is not part of well-formed UTF-8 (a surrogate, a
// value above U+10FFFF).
std::string xml_characters(std::string_view text);

// An article's headline (code page 437, as its bar shows it) as the page's
// heading and the feed's title show it: "(no headline)" when the bar shows
// none, or only blanks, since a feed reader would show only the address.
inline std::string_view web_headline(std::string_view headline) {
  return headline.find_first_not_of(' ') == std::string_view::npos ? "(no headline)" : headline;
}

// `text` with <, > and & (and the quotes, for attributes) written as
// character references, and with only what xml_characters() keeps: what
// the page and the feed take from the board's name, its web address or a
// bulletin passes here.
std::string escape_markup(std::string_view text);

}  // namespace kovran
