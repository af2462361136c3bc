/*
 * Checks the text helpers directly, then sends the same table of characters through WebPageWriter
 * to see that the title and heading are filtered alike.
 */
#include "web/web_text.h"

#include <gtest/gtest.h>

#include <string>

#include "web/screen.h"

namespace kovran {
namespace {

TEST(WebPage, DisplayTextTakesUtf8AsItIsAndCodePage437Otherwise) {
  EXPECT_EQ(display_text("Caf\xC3\xA9 \xE2\x80\x94 Board"), "Caf\u00E9 \u2014 Board");
  // Byte 82 on its own is not well-formed UTF-8, so the whole string is read as code page 437,
  // where it is é.
  EXPECT_EQ(display_text("Caf\x82 Board"), "Caf\u00E9 Board");
  // A tab counts as a control byte here and becomes "?", although xml_characters() keeps tabs.
  EXPECT_EQ(display_text("Tab\there\x1b"), "Tab?here?");
}

// One table of characters: what XML 1.0 does not allow and the C1
// controls are left out, everything else stays, in the page and the feed
// alike, since both escape their text through escape_markup().
TEST(WebPage, LeavesOutTheCharactersXmlForbidsAndTheC1Controls) {
  // `bytes` is a std::string so that the NUL case can hold its one byte; a literal would end
  // before it. Most rows sit at the edges of a range, such as U+009F and U+00A0.
  const struct {
    const char* what;
    std::string bytes;
    bool kept;
  } cases[] = {
      {"tab", "\t", true},
      {"line end", "\n", true},
      {"CR", "\r", true},
      {"U+0000", std::string(1, '\0'), false},
      {"U+0001", "\x01", false},
      {"U+000B", "\x0B", false},
      {"U+000C", "\x0C", false},
      {"U+001F", "\x1F", false},
      {"U+007F", "\x7F", true},
      {"U+0080", "\xC2\x80", false},
      {"U+0085", "\xC2\x85", false},
      {"U+009F", "\xC2\x9F", false},
      {"U+00A0", "\xC2\xA0", true},
      {"U+00E9", "\xC3\xA9", true},
      {"U+D7FF", "\xED\x9F\xBF", true},
      {"U+D800, a surrogate", "\xED\xA0\x80", false},
      {"U+DFFF, a surrogate", "\xED\xBF\xBF", false},
      {"U+E000", "\xEE\x80\x80", true},
      {"U+FFFD", "\xEF\xBF\xBD", true},
      {"U+FFFE", "\xEF\xBF\xBE", false},
      {"U+FFFF", "\xEF\xBF\xBF", false},
      {"U+10000", "\xF0\x90\x80\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a lone 85 byte", "\x85", false},
      {"an overlong NUL", "\xC0\x80", false},
      {"a cut-off character", "\xE2\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Text on both sides shows that dropping a character takes nothing else along, above all the
    // "O" after a cut-off sequence.
    const std::string text = "Night " + c.bytes + "Owl";
    const std::string kept = "Night " + (c.kept ? c.bytes : "") + "Owl";
    EXPECT_EQ(xml_characters(text), kept);
    // Without the added "&" no row would hold anything to escape, and escape_markup() would return
    // before its replacement loop.
    EXPECT_EQ(escape_markup(text + "&"), kept + "&amp;");
    // The page's title and heading.
    std::string page;
    // No bulletin is fed in; finish() has to come before the checks, and the title and heading
    // must be there even for an empty page.
    WebPageWriter writer(PageHead(text), [&](std::string_view t) { page += t; });
    writer.finish();
    EXPECT_NE(page.find("<title>" + kept + "</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>" + kept + "</h1>"), std::string::npos);
  }
}

}  // namespace
}  // namespace kovran
