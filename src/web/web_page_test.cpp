/*
 * Builds small ANSI bulletins in memory, turns them into HTML and checks the markup by exact
 * strings, so a changed line break or attribute in the writer fails here. Most tests get the whole
 * page from page_of_file(). The last one calls write_web_page() itself, because it measures the
 * pieces the sink receives rather than the finished text.
 */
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
  // The same stamp and headline as the article above would give the same id twice, so the second
  // is expected to end in "-2".
  bulletin.article(bar, "Same minute", "12/20/26", "09:00", "Two.");
  // Bytes C4 C4 and 82 are code page 437 for two line-drawing characters and é. The heading keeps
  // all three, while the id drops the lines, the blank and the "!" and turns é into a plain e,
  // which leaves "caf".
  bulletin.article(bar, "\xC4\xC4 Caf\x82!", "01/02/03", "04:05", "Old, posted in 2003.");
  bulletin.text += std::string(kPageColors.article_colors) + "\x05\x10\r\n";
  const std::string page = page_of_file(bulletin.text);

  const std::vector<std::string> ids = {
      "posted-2026-12-21-1007-board-news", "posted-2026-12-20-0900-same-minute",
      "posted-2026-12-20-0900-same-minute-2", "posted-2003-01-02-0405-caf"};
  const std::vector<std::string> headings = {"Board &lt;news&gt;", "Same minute", "Same minute",
                                             "\u2500\u2500 Caf\u00E9!"};
  // Each search starts at the top of the page, so `at` is what proves the order. The closing quote
  // in `start` keeps "same-minute" from matching the id that ends in "-2".
  std::size_t at = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string start = "<article id=\"" + ids[i] + "\">\n<h2>" + headings[i] + "</h2>\n";
    const std::size_t found = page.find(start);
    ASSERT_NE(found, std::string::npos) << start;
    EXPECT_GT(found, at) << "in order";
    at = found;
    // The article's rows start with its bar line.
    EXPECT_TRUE(page.substr(found + start.size()).starts_with("<pre class=d>\n<span class=ce4>"))
        << page.substr(found + start.size(), 60);
  }
  // The header stands before the first article, outside it; the more
  // prompt's row ends the last.
  const std::size_t header = page.find(kHeaderLine.substr(0, kHeaderLine.size() - 1));
  // A header that is not found gives npos, the largest size_t, so this fails then as well.
  EXPECT_LT(header, page.find("<article"));
  EXPECT_TRUE(
      page.ends_with("Old, posted in 2003.\n\n\n</pre>\n</article>\n</main>\n</body>\n"
                     "</html>\n"))
      << page.substr(page.size() - 120);
  // The prompt row was added above with a byte 05, which must not reach the page.
  EXPECT_EQ(std::count(page.begin(), page.end(), '\x05'), 0);
}

// The head's description, for a link's preview, is the newest headline
// as the page heads its article; without an article there is none. A
// first article the page does not find soon is left out, rather than one
// that a cut-short look shows.
TEST(WebPage, DescribesItselfByTheNewestHeadline) {
  const BarStyle bar = select_bar_style(2);
  // Returns the attribute's value still escaped. The next plain quote ends it, which holds because
  // a quote in a headline is written as &quot;. "(none)" means the tag is absent, which an empty
  // description would not give.
  const auto description = [](const std::string& page) {
    const std::string start = "<meta name=\"description\" content=\"";
    const std::size_t at = page.find(start);
    if (at == std::string::npos) return std::string("(none)");
    return page.substr(at + start.size(), page.find('"', at + start.size()) - at - start.size());
  };
  const std::string header = "\x1b[2J\r\n" + kHeaderLine + "\r\n\r\n\r\n";
  const std::string extra(80, 'e');
  // Filled until the first bar line lies wholly past the look-ahead, with 1000 bytes to spare.
  std::string far_header = header;
  while (far_header.size() < kHeadLookAhead + 1000) far_header += extra + "\r\n";
  // Where the look-ahead ends between the bar line's stamp and its end.
  const std::size_t bar_start =
      kHeadLookAhead - (compose_bar_line(Kind::ansi, bar, kPageColors, "Crossing", "12/21/26",
                                         "10:07", kDefaultMorePromptCode)
                            .size() -
                        5);
  // bar_start is the look-ahead less the bar line's length plus 5, so a bar line placed there has
  // its last five bytes beyond the look-ahead.
  std::string crossing = header;
  while (crossing.size() + 100 < bar_start) crossing += extra + "\r\n";
  // Each row added by the loop is 82 bytes, so the loop stops 19 to 100 bytes short of bar_start.
  // A row of 17 to 98 letters and its CR LF then fills the gap exactly, and the subtraction cannot
  // wrap below zero.
  crossing += std::string(bar_start - 2 - crossing.size(), 'f') + "\r\n";
  const struct {
    const char* name;
    std::string before;
    std::string headline;
    std::string wanted;
  } cases[] = {
      {"a headline", header, "Board <news> \"now\"", "Board &lt;news&gt; &quot;now&quot;"},
      {"code page 437", header, "\xC4\xC4 Caf\x82!", "\u2500\u2500 Caf\u00E9!"},
      {"none on the bar", header, "   ", "(no headline)"},
      {"no article", header, "", "(none)"},
      {"beyond the look-ahead", far_header, "Far", "(none)"},
      {"across its end", crossing, "Crossing", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnsiBulletin bulletin;
    bulletin.text = c.before;
    // False only for "no article". The two look-ahead cases also want "(none)", but they have a
    // headline and so still get their articles.
    if (c.wanted != "(none)" || c.headline != "") {
      bulletin.article(bar, c.headline, "12/21/26", "10:07", "Newest.");
      // A second article shows that the description comes from the first one, and its body is what
      // the last check looks for to see that the page goes on to the end.
      bulletin.article(bar, "Older", "12/20/26", "10:07", "Older.");
    }
    const std::string page = page_of_file(bulletin.text);
    EXPECT_EQ(description(page), c.wanted);
    // The page holds all of the bulletin all the same.
    EXPECT_NE(page.find(c.headline.empty() ? "</main>" : "Older."), std::string::npos);
  }
}

// An empty heading would leave the article without a name on the page.
TEST(WebPage, HeadsAnArticleWhoseBarShowsNoHeadline) {
  const BarStyle bar = select_bar_style(2);
  AnsiBulletin bulletin;
  bulletin.text = "\x1b[2J\r\n -=- Kovran Version 1.10 =-=  -=- \r\n\r\n\r\n";
  bulletin.article(bar, "", "12/21/26", "10:07", "No headline.");
  // Neither this headline nor the empty one adds words to the id, so a different time is what
  // keeps the two apart.
  bulletin.article(bar, "   ", "12/21/26", "09:00", "Blanks.");
  // Byte FA is the middle dot of code page 437. It is visible, so it stays as the heading instead
  // of "(no headline)", yet it adds nothing to the id.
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
  // The notice block must not be taken for an article, though its text still has to show.
  EXPECT_EQ(page.find("<article"), std::string::npos);
  EXPECT_NE(page.find("THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!"), std::string::npos);
}

TEST(WebPage, IsHandedOnInPiecesAsItIsMade) {
  const BarStyle bar = select_bar_style(1);
  AnsiBulletin bulletin;
  // The two body rows alone come to 4000 * 140 = 560,000 letters. Bars and markup bring the page
  // past the million bytes checked below.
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
  ASSERT_OK(write_web_page(*file, kPageDay, PageHead("Board"), [&](std::string_view text) {
    total += text.size();
    largest = std::max(largest, text.size());
    ++pieces;
  }));
  EXPECT_GT(total, 1000000u);
  EXPECT_GT(pieces, 10u);
  // With the total above a million, this bound alone calls for at least 11 pieces. A page gathered
  // whole and handed on once would fail it.
  EXPECT_LT(largest, 100000u);
}

}  // namespace
}  // namespace kovran
