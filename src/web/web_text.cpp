/*
 * Makes bytes from a name, headline or bulletin fit to stand in HTML and XML. display_text()
 * settles the encoding, and escape_markup() runs xml_characters() before it escapes, so its
 * callers need not filter first.
 */
#include "web/web_text.h"

#include <algorithm>

#include "bulletin/article_index.h"
#include "platform/cp437.h"

namespace kovran {

std::string display_text(std::string_view bytes) {
  std::string shown = printable(bytes);
  // Plain ASCII takes the code page 437 branch too and comes out unchanged.
  return is_multibyte_utf8(shown) ? shown : cp437_to_utf8(shown);
}

std::string xml_characters(std::string_view text) {
  const auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x80) || c == '\t' || c == '\n' || c == '\r';
  };
  if (std::all_of(text.begin(), text.end(), plain)) return std::string(text);
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = utf8_character_at(text, at);
    // Stepping a single byte keeps whatever follows a bad one: in E2 80 "Owl" both bytes are
    // dropped and the O stays.
    if (c.length == 0) {  // not a character at all
      ++at;
      continue;
    }
    const char32_t code = c.code_point;
    const bool allowed = code >= 0x20
                             ? !(code >= 0x80 && code <= 0x9F) && code != 0xFFFE && code != 0xFFFF
                             : code == '\t' || code == '\n' || code == '\r';
    if (allowed) kept.append(text, at, c.length);
    at += c.length;
  }
  return kept;
}

std::string escape_markup(std::string_view text) {
  std::string kept = xml_characters(text);
  if (kept.find_first_of("<>&\"'") == std::string::npos) return kept;
  std::string escaped;
  escaped.reserve(kept.size());
  for (const char c : kept) {
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      // Each character of the input is looked at once, so references added here are not escaped
      // again, while a typed "&lt;" becomes "&amp;lt;".
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace kovran
