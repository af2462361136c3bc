#include "web/style_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "web/screen.h"

namespace kovran {
namespace {

TEST(WebPage, IsOneSelfContainedHtml5FileWithTitleLanguageViewportAndFonts) {
  std::string page;
  WebPageWriter writer(PageHead("Night <Owl> & \"Co\""),
                       [&](std::string_view text) { page += text; });
  writer.write("news\r\n");
  writer.finish();
  EXPECT_TRUE(
      page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                       "<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, "
                       "initial-scale=1\">\n"
                       "<title>Night &lt;Owl&gt; &amp; &quot;Co&quot;</title>\n"))
      << page.substr(0, 300);
  EXPECT_NE(page.find("<h1>Night &lt;Owl&gt; &amp; &quot;Co&quot;</h1>"), std::string::npos);
  EXPECT_NE(page.find("font-family:\"Px437 IBM VGA 8x16\","), std::string::npos);
  EXPECT_NE(page.find(",monospace;"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</main>\n</body>\n</html>\n"));
  // Without a feed or an article, the head names neither.
  EXPECT_EQ(page.find("description"), std::string::npos);
  EXPECT_NE(
      page.find(
          "<meta property=\"og:title\" content=\"Night &lt;Owl&gt; &amp; &quot;Co&quot;\">\n"),
      std::string::npos);
  // Nothing from elsewhere, and nothing that runs.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  // Every colour pair the screen can show has its rule.
  EXPECT_NE(page.find(".c00{color:#000;background:#000}"), std::string::npos);
  EXPECT_NE(page.find(".cb4{color:#ff5;background:#00a}"), std::string::npos);
  EXPECT_NE(page.find(".cf7{color:#fff;background:#aaa}"), std::string::npos);
}

// What a browser, a feed reader or a chat finds in the head: the feed's
// address and the newest headline, escaped as attributes, without what XML
// does not allow.
TEST(WebPage, HeadNamesTheFeedAndTheNewestHeadline) {
  const std::string head = page_head(
      PageHead("Night \"Owl\"\x01", "news.atom?a=1&b='2'", "Caf\u00E9 <news> & \"more\"\u0085"));
  const std::size_t style = head.find("<style>");
  EXPECT_EQ(
      head.substr(0, style).substr(head.find("<title>")),
      "<title>Night &quot;Owl&quot;</title>\n"
      "<meta property=\"og:title\" content=\"Night &quot;Owl&quot;\">\n"
      "<meta name=\"description\" content=\"Caf\u00E9 &lt;news&gt; &amp; &quot;more&quot;\">\n"
      "<meta property=\"og:description\" content=\"Caf\u00E9 &lt;news&gt; &amp; "
      "&quot;more&quot;\">\n"
      "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Night &quot;Owl&quot;\" "
      "href=\"news.atom?a=1&amp;b=&#39;2&#39;\">\n");
}

}  // namespace
}  // namespace kovran
