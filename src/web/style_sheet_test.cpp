#include "web/style_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "web/screen.h"

namespace kovran {
namespace {

TEST(WebPage, IsOneSelfContainedHtml5FileWithTitleLanguageViewportAndFonts) {
  std::string page;
  WebPageWriter writer("Night <Owl> & \"Co\"", [&](std::string_view text) { page += text; });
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
  // Nothing from elsewhere, and nothing that runs.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  // Every colour pair the screen can show has its rule.
  EXPECT_NE(page.find(".c00{color:#000;background:#000}"), std::string::npos);
  EXPECT_NE(page.find(".cb4{color:#ff5;background:#00a}"), std::string::npos);
  EXPECT_NE(page.find(".cf7{color:#fff;background:#aaa}"), std::string::npos);
}

}  // namespace
}  // namespace kovran
