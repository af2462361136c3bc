#include "web/web_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "web/test_page.h"

namespace kovran {
namespace {

using testing::AnsiBulletin;
using testing::kHeaderLine;
using testing::kPageColors;
using testing::kPageDay;
using testing::page_of_file;

TEST(WebPage, GivesEachArticleAnElementWithAnIdAndAHeading) {
  const BarStyle bar = select_bar_style(2);
  AnsiBulletin bulletin;
  bulletin.text = "\x1b[2J\r\n" + kHeaderLine + "\r\n\r\n\r\n";
  bulletin.article(bar, "Board <news>", "12/21/26", "10:07", "Today's news.");
  bulletin.article(bar, "Same minute", "12/20/26", "09:00", "One.");
  bulletin.article(bar, "Same minute", "12/20/26", "09:00", "Two.");
  bulletin.article(bar, "\xC4\xC4 Caf\x82!", "01/02/03", "04:05", "Old, posted in 2003.");
  bulletin.text += std::string(kPageColors.article_colors) + "\x05\x10\r\n";
  const std::string page = page_of_file(bulletin.text);

  const std::vector<std::string> ids = {
      "posted-2026-12-21-1007-board-news", "posted-2026-12-20-0900-same-minute",
      "posted-2026-12-20-0900-same-minute-2", "posted-2003-01-02-0405-caf"};
  const std::vector<std::string> headings = {"Board &lt;news&gt;", "Same minute", "Same minute",
                                             "\u2500\u2500 Caf\u00E9!"};
  std::size_t at = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string start = "<article id=\"" + ids[i] + "\">\n<h2>" + headings[i] + "</h2>\n";
    const std::size_t found = page.find(start);
    ASSERT_NE(found, std::string::npos) << start;
    EXPECT_GT(found, at) << "in order";
    at = found;
    // The article's rows start with its bar line.
    EXPECT_TRUE(page.substr(found + start.size()).starts_with("<pre>\n<span class=ce4>"))
        << page.substr(found + start.size(), 60);
  }
  // The header stands before the first article, outside it; the more
  // prompt's row ends the last.
  const std::size_t header = page.find(kHeaderLine.substr(0, kHeaderLine.size() - 1));
  EXPECT_LT(header, page.find("<article"));
  EXPECT_TRUE(
      page.ends_with("Old, posted in 2003.\n\n\n</pre>\n</article>\n</main>\n</body>\n"
                     "</html>\n"))
      << page.substr(page.size() - 120);
  EXPECT_EQ(std::count(page.begin(), page.end(), '\x05'), 0);
}

// An empty heading would leave the article without a name on the page.
TEST(WebPage, HeadsAnArticleWhoseBarShowsNoHeadline) {
  const BarStyle bar = select_bar_style(2);
  AnsiBulletin bulletin;
  bulletin.text = "\x1b[2J\r\n -=- Kovran Version 1.10 =-=  -=- \r\n\r\n\r\n";
  bulletin.article(bar, "", "12/21/26", "10:07", "No headline.");
  bulletin.article(bar, "   ", "12/21/26", "09:00", "Blanks.");
  bulletin.article(bar, "\xFA", "12/20/26", "08:00", "A middle dot.");
  const std::string page = page_of_file(bulletin.text);

  for (const std::string start :
       {"<article id=\"posted-2026-12-21-1007\">\n<h2>(no headline)</h2>\n",
        "<article id=\"posted-2026-12-21-0900\">\n<h2>(no headline)</h2>\n",
        "<article id=\"posted-2026-12-20-0800\">\n<h2>\u00B7</h2>\n"}) {
    EXPECT_NE(page.find(start), std::string::npos) << start << "in:\n" << page;
  }
}

TEST(WebPage, ANoticeAloneHasNoArticle) {
  std::string bulletin = kHeaderLine + "\r\n\r\n\r\n";
  bulletin += compose_notice_block(Kind::ansi, select_bar_style(6), kPageColors);
  const std::string page = page_of_file(bulletin);
  EXPECT_EQ(page.find("<article"), std::string::npos);
  EXPECT_NE(page.find("THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!"), std::string::npos);
}

TEST(WebPage, IsHandedOnInPiecesAsItIsMade) {
  const BarStyle bar = select_bar_style(1);
  AnsiBulletin bulletin;
  for (int i = 0; i < 4000; ++i) {
    bulletin.article(bar, "News " + std::to_string(i), "12/20/26", "09:00",
                     std::string(70, 'x') + "\r\n" + std::string(70, 'y'));
  }
  MemoryFileSystem files;
  files.add_file("NEWS.ANS", bulletin.text);
  std::unique_ptr<ReadableFile> file = std::move(files.open_for_reading("NEWS.ANS").value());
  std::size_t total = 0;
  std::size_t largest = 0;
  std::size_t pieces = 0;
  ASSERT_OK(write_web_page(*file, kPageDay, "Board", [&](std::string_view text) {
    total += text.size();
    largest = std::max(largest, text.size());
    ++pieces;
  }));
  EXPECT_GT(total, 1000000u);
  EXPECT_GT(pieces, 10u);
  EXPECT_LT(largest, 100000u);
}

}  // namespace
}  // namespace kovran
