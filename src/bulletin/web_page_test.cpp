/*
 * Checks the bulletin's web page against markup written out by hand, or against the same page made
 * in another way. Tests of the screen itself hand raw bytes to a WebPageWriter through page_of()
 * and, where only rows count, take them out again with rows_of(). Tests of articles compose a
 * bulletin, store it as a file in memory and pass it through write_web_page(), mostly by
 * page_of_file(). The tests share only constants and helpers that keep no state, so they can run
 * in any order.
 */
#include "bulletin/web_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bulletin/age.h"
#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "platform/version.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kHeaderLine;

// Ages are counted back from this day, so an article stamped 12/21/26 is of age 0 and the years
// expected below hold only with it.
const LocalTime kToday{2026, 12, 21, 10, 7, 0};
// The last one resets to light grey on black, the page's own default, so body text in it gets no
// <span>; the bar's opening 1;36;44 shows as class ce4.
const ColorSequences kColors{"\x1b[1;36;44m", "\x1b[1;37;44m", "\x1b[1;33;44m", "\x1b[0;37;40m"};

// Each piece goes in by a write() of its own, so a caller can split a sequence between two. The
// page lacks its last row and closing tags until finish().
std::string page_of(const std::vector<std::string>& pieces) {
  std::string page;
  WebPageWriter writer("Board", [&](std::string_view text) { page += text; });
  for (const std::string& piece : pieces) writer.write(piece);
  writer.finish();
  return page;
}

// The rows of the page's screen blocks, in order, as the markup has them.
std::vector<std::string> rows_of(const std::string& page) {
  // Counts on the form the writer gives a block: "<pre>" and a line feed, six characters to step
  // over, then rows that each end in a line feed, the last one too, right before "</pre>". An
  // empty row thus comes out as an empty string.
  std::vector<std::string> rows;
  for (std::size_t at = 0; (at = page.find("<pre>\n", at)) != std::string::npos;) {
    at += 6;
    const std::size_t end = page.find("</pre>", at);
    for (std::size_t row = at; row < end;) {
      const std::size_t line_end = page.find('\n', row);
      rows.push_back(page.substr(row, line_end - row));
      row = line_end + 1;
    }
    at = end;
  }
  return rows;
}

// The title holds all the characters that attributes and text must escape, and it is looked for in
// both places that show it, the <title> and the <h1>.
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
  // A class is "c", the foreground as a hex digit with 8 added when bright, then the background,
  // both in ANSI numbering: bright yellow is 3 + 8 = 11, so on blue (4) it is cb4.
  EXPECT_NE(page.find(".cb4{color:#ff5;background:#00a}"), std::string::npos);
  EXPECT_NE(page.find(".cf7{color:#fff;background:#aaa}"), std::string::npos);
}

// Some rows follow from the cursor. With A in column 0, a move of 200 stops at column 79, so 78
// blanks stand between A and B. After 80 glyphs the wrap waits for one more, so a CR LF there
// leaves no empty row. A move without a count, or with 0, goes one column. Under 31;42;7 the
// colours swap to 2 on 1 (c21), and bold then adds 8 to the new front (ca1).
TEST(WebPage, ShowsWhatAnAnsiScreenShows) {
  const std::string x80(80, 'x');
  const struct {
    const char* name;
    // One write() for each string. A literal is cut in two after \x10 because the B that follows
    // would be read as another hex digit.
    std::vector<std::string> input;
    // Rows as markup: glyphs in the default colours stand bare, others sit in a <span>, and a
    // row's closing blanks on black are gone.
    std::vector<std::string> rows;
  } cases[] = {
      {"plain text and line ends", {"one\r\n\r\ntwo\r\n"}, {"one", "", "two"}},
      {"a last row without a line end", {"end"}, {"end"}},
      {"code page 437 glyphs as Unicode",
       {"\xC4\xCD\xB0\xDB\x82\xFE\xFF!\r\n"},
       {"\u2500\u2550\u2591\u2588\u00E9\u25A0\u00A0!"}},
      {"markup characters", {"<b>&amp;</b>\r\n"}, {"&lt;b&gt;&amp;amp;&lt;/b&gt;"}},
      {"a colour sequence",
       {"\x1b[0;34;47mblue on grey\r\n"},
       {"<span class=c47>blue on grey</span>"}},
      {"bold makes the foreground bright",
       {"\x1b[1;33;44mA\x1b[0;33;44mB\r\n"},
       {"<span class=cb4>A</span><span class=c34>B</span>"}},
      {"bold alone is bright white", {"\x1b[1mA\r\n"}, {"<span class=cf0>A</span>"}},
      {"22 ends bold and keeps the colours",
       {"\x1b[1;33;44mA\x1b[22mB\x1b[22;31mC\r\n"},
       {"<span class=cb4>A</span><span class=c34>B</span><span class=c14>C</span>"}},
      {"reset by 0 and by an empty sequence",
       {"\x1b[31mA\x1b[0mB\x1b[32mC\x1b[mD\r\n"},
       {"<span class=c10>A</span>B<span class=c20>C</span>D"}},
      {"parameters in separate sequences add up",
       {"\x1b[1m\x1b[36m\x1b[41mA\r\n"},
       {"<span class=ce1>A</span>"}},
      {"reverse swaps the colours, bold brightens the front",
       {"\x1b[31;42;7mA\x1b[1mB\r\n"},
       {"<span class=c21>A</span><span class=ca1>B</span>"}},
      {"blink", {"\x1b[5;31mA\r\n"}, {"<span class=\"c10 k\">A</span>"}},
      {"a forward move passes over blanks", {"A\x1b[3CB\x1b[CC\x1b[0CD\r\n"}, {"A   B C D"}},
      {"a forward move stops at the last column",
       {"A\x1b[200CB\r\n"},
       {"A" + std::string(78, ' ') + "B"}},
      {"80 columns fill a row exactly", {x80 + "\r\nnext\r\n"}, {x80, "next"}},
      {"a longer line wraps at 80", {x80 + "yz\r\n"}, {x80, "yz"}},
      {"the clear-screen code and the more-prompt code show as nothing",
       {"\x1b[2J\r\nA\x05\x10"
        "B\x0C\r\n"},
       {"", "AB"}},
      {"other sequences and control bytes show as nothing",
       {"A\x1b[5AB\x1b[?25hC\x1b[2;3HD\x1b(0E\x01\x07\x7F\x1b[1;31xF\r\n"},
       {"ABCDEF"}},
      {"a sequence split between writes",
       {"\x1b[1;3", "1mA\x1b", "[0mB\r\n"},
       {"<span class=c90>A</span>B"}},
      {"carriage return and backspace write over", {"abc\rX\r\nab\b\bYZ\r\n"}, {"Xbc", "YZ"}},
      {"tabs go to every eighth column", {"a\tb\tc\r\n"}, {"a       b       c"}},
      {"blanks on black end a row, coloured blanks stay",
       {"A   \r\n\x1b[44mB  \x1b[0m  \r\n"},
       {"A", "<span class=c74>B  </span>"}},
      {"a line feed keeps the column", {"ab\ncd\r\n"}, {"ab", "  cd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rows_of(page_of(c.input)), c.rows);
  }
}

TEST(WebPage, ShowsTheSameWhetherTheBytesComeAtOnceOrOneByOne) {
  // Whole plain lines take a quicker way than the rest: random lines of
  // plain text, markup characters, code page 437 glyphs, control bytes,
  // colour sequences and moves must come out the same either way.
  const std::vector<std::string> pieces = {"a",       "Board news ", "0123456789abcdef",
                                           "<",       ">",           "&",
                                           "\xC4",    "\xFE",        "\x7F",
                                           "\t",      "\x1b[1;31m",  "\x1b[0;37;40m",
                                           "\x1b[5C", "\x1b[2J",     "\x05\x10",
                                           "\b",      "\r",          "\r\n",
                                           "\r\n",    "\r\n"};
  // The seed is fixed so that a failing text comes back on the next run. Unsigned arithmetic wraps
  // at 32 bits, and the upper bits are taken because the low bits of such a generator repeat after
  // a short while.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // From 0 to 59 pieces, so an empty text can occur too. CR LF is 3 of the 20 pieces, which
    // makes rows of many lengths, some ended early and some wrapped.
    const int count = static_cast<int>(next() % 60);
    for (int i = 0; i < count; ++i) text += pieces[next() % pieces.size()];
    std::vector<std::string> bytes;
    // Byte by byte, every colour sequence is cut between writes, so the parser must carry its
    // state from one call to the next.
    for (const char c : text) bytes.emplace_back(1, c);
    ASSERT_EQ(page_of({text}), page_of(bytes)) << text;
  }
}

// A bulletin as a run writes it: header, articles and the more prompt.
struct Bulletin {
  // Open to the tests, which add the header, the more prompt and odd endings by hand around the
  // articles.
  std::string text;

  // The bar line and an empty line, then the body in the article colours and another empty line. A
  // body may hold sequences of its own, and what it leaves switched on stays so until the next bar
  // line.
  void article(const BarStyle& bar, std::string_view headline, std::string_view date,
               std::string_view time, std::string_view body) {
    text += compose_bar_line(Kind::ansi, bar, kColors, headline, date, time) + "\r\n\r\n";
    text += std::string(kColors.article_colors) + std::string(body) + "\r\n\r\n";
  }
};

std::string page_of_file(const std::string& bulletin, const PageWork& work = default_page_work()) {
  MemoryFileSystem files;
  files.add_file("NEWS.ANS", bulletin);
  std::unique_ptr<ReadableFile> file = std::move(files.open_for_reading("NEWS.ANS").value());
  std::string page;
  // A failed read fails the calling test but still returns what was made: GoogleTest's fatal
  // checks return without a value, which a function giving a string cannot do.
  EXPECT_OK(write_web_page(
      *file, kToday, "Board", [&](std::string_view t) { page += t; }, work));
  return page;
}

TEST(WebPage, GivesEachArticleAnElementWithAnIdAndAHeading) {
  const BarStyle bar = select_bar_style(2);
  Bulletin bulletin;
  bulletin.text = "\x1b[2J\r\n" + kHeaderLine + "\r\n\r\n\r\n";
  // Date stamps are month/day/year, so 01/02/03 below is 2 January 2003. In the anchors letters
  // become small and runs of other characters become one dash or, at the ends, nothing: "Board
  // <news>" gives "board-news", and the line glyphs, the accented letter and the "!" of the last
  // headline leave just "caf".
  bulletin.article(bar, "Board <news>", "12/21/26", "10:07", "Today's news.");
  bulletin.article(bar, "Same minute", "12/20/26", "09:00", "One.");
  bulletin.article(bar, "Same minute", "12/20/26", "09:00", "Two.");
  bulletin.article(bar, "\xC4\xC4 Caf\x82!", "01/02/03", "04:05", "Old, posted in 2003.");
  bulletin.text += std::string(kColors.article_colors) + "\x05\x10\r\n";
  const std::string page = page_of_file(bulletin.text);

  const std::vector<std::string> ids = {
      "posted-2026-12-21-1007-board-news", "posted-2026-12-20-0900-same-minute",
      "posted-2026-12-20-0900-same-minute-2", "posted-2003-01-02-0405-caf"};
  const std::vector<std::string> headings = {"Board &lt;news&gt;", "Same minute", "Same minute",
                                             "\u2500\u2500 Caf\u00E9!"};
  std::size_t at = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string start = "<article id=\"" + ids[i] + "\">\n<h2>" + headings[i] + "</h2>\n";
    // Searched from the top of the page each time, so that the comparison with the one before
    // proves the order. The quote that closes the id keeps the first "same-minute" from matching
    // the one with "-2".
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
  // Three line ends: the last body row, the empty line after it, and the more prompt's row, whose
  // bytes all show as nothing.
  EXPECT_TRUE(
      page.ends_with("Old, posted in 2003.\n\n\n</pre>\n</article>\n</main>\n</body>\n"
                     "</html>\n"))
      << page.substr(page.size() - 120);
  EXPECT_EQ(std::count(page.begin(), page.end(), '\x05'), 0);
}

// An empty heading would leave the article without a name on the page.
TEST(WebPage, HeadsAnArticleWhoseBarShowsNoHeadline) {
  const BarStyle bar = select_bar_style(2);
  Bulletin bulletin;
  bulletin.text = "\x1b[2J\r\n -=- Kovran Version 1.10 =-=  -=- \r\n\r\n\r\n";
  // The times differ so that no two stamps agree. With no letter or digit in the headline the
  // anchor is the stamp alone, and equal ones would get "-2".
  bulletin.article(bar, "", "12/21/26", "10:07", "No headline.");
  bulletin.article(bar, "   ", "12/21/26", "09:00", "Blanks.");
  // Byte FA is a middle dot in code page 437: nothing for the anchor, but a visible glyph, so the
  // heading must keep it.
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
  bulletin += compose_notice_block(Kind::ansi, select_bar_style(6), kColors);
  const std::string page = page_of_file(bulletin);
  EXPECT_EQ(page.find("<article"), std::string::npos);
  // The words must stand unbroken in the markup, so no change of colour may fall between them.
  EXPECT_NE(page.find("THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!"), std::string::npos);
}

TEST(WebPage, IsHandedOnInPiecesAsItIsMade) {
  const BarStyle bar = select_bar_style(1);
  Bulletin bulletin;
  // Large enough to be handed on many times: over 1,000,000 bytes in pieces of about 65,536, the
  // writer's default, makes some 15.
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
  // Made with the default work, whose number of workers depends on the machine, so the limits
  // below must hold for each number. The sink runs on this thread, so its counters need no lock.
  ASSERT_OK(write_web_page(*file, kToday, "Board", [&](std::string_view text) {
    total += text.size();
    largest = std::max(largest, text.size());
    ++pieces;
  }));
  EXPECT_GT(total, 1000000u);
  EXPECT_GT(pieces, 10u);
  EXPECT_LT(largest, 100000u);
}

// Made in blocks on other threads, the page is the one made on one thread,
// wherever the blocks end: after a colour left on by the article before,
// between two articles of one anchor, within a line longer than a block,
// after a Ctrl-Z, before a last line without its line end.
TEST(WebPage, IsTheSameMadeInBlocksOnOtherThreads) {
  const BarStyle plain_bar = select_bar_style(1);
  const BarStyle bar = select_bar_style(2);
  Bulletin steady;
  steady.text = "\x1b[2J\r\n" + kHeaderLine + "\r\n\r\n";
  for (int i = 0; i < 40; ++i) {
    // i / 3 gives three articles in a row the same headline and stamp, hence one anchor with "-2"
    // and "-3". The count has to carry on when a block ends between them.
    steady.article(i % 2 == 0 ? bar : plain_bar, "News " + std::to_string(i / 3), "12/20/26",
                   "09:00", "Line one.\r\n" + std::string(kColors.article_colors) + "Line two.");
  }
  Bulletin odd = steady;
  odd.article(bar, "Blink", "12/19/26", "08:00", "\x1b[5;31mStill blinking at the end");
  // Ends in a sequence that is cut off by the line end, and holds a CR and an LF that stand alone.
  odd.article(bar, "After", "12/19/26", "08:00", "Text\x1b[3C moved\rback\nLF only\x1b[");
  odd.article(bar, "Same", "12/18/26", "08:00", "One.");
  odd.article(bar, "Same", "12/18/26", "08:00", "Two.");
  odd.article(bar, "Same", "12/18/26", "08:00", "Three.");
  // 300 glyphs wrap into three full rows and one of 60.
  odd.text +=
      std::string(300, '\xDB') + "\r\n" + std::string(kColors.article_colors) + "\x05\x10\r\n";
  // Longer than the largest block size tried, 4096, so at every size a block meets a line that it
  // cannot hold.
  odd.article(bar, "Long", "12/17/26", "08:00", std::string(5000, 'w'));
  odd.text += "no line end";
  Bulletin unended = steady;
  unended.text += std::string(kColors.article_colors) + "last words without a line end";
  Bulletin stopped = odd;
  // Goes in after that article's bar line and colours, right before its words, with two more
  // articles' worth of bytes behind it.
  stopped.text.insert(stopped.text.find("Three."), "\x1a");
  for (const auto& [name, text] :
       {std::pair{"steady", steady.text}, std::pair{"odd", odd.text},
        std::pair{"unended", unended.text}, std::pair{"Ctrl-Z", stopped.text},
        std::pair{"empty", std::string()}}) {
    SCOPED_TRACE(name);
    // No workers: the page made from start to end on this thread, which the others are measured
    // against.
    const std::string one_thread = page_of_file(text, PageWork{0, 0});
    // Two pages cut short in the same way would compare equal, so the reference must first be
    // whole.
    ASSERT_NE(one_thread.find("</html>"), std::string::npos);
    for (const std::size_t block_size : {16, 64, 200, 1000, 4096}) {
      for (const int workers : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "blocks of " << block_size << ", " << workers);
        EXPECT_EQ(page_of_file(text, PageWork{block_size, workers}), one_thread);
      }
    }
  }
}

TEST(WebPage, PostedAtTakesTheYearFromTheAge) {
  const auto id = [](std::string date, std::string time) {
    return ArticleId{std::move(date), std::move(time), "x"};
  };
  // The ages are real day counts to kToday: from 29 February 2024 it is 730 days to 28 February
  // 2026 and 296 more to 21 December, 1026 in all. Age 9852 puts the year 99 in 1999. An age of
  // kMaxAge + 1 stands for a date after today.
  const struct {
    ArticleId id;
    int age;
    LocalTime posted;
  } cases[] = {
      {id("12/21/26", "10:07"), 0, {2026, 12, 21, 10, 7, 0}},
      {id("02/29/24", "23:59"), 1026, {2024, 2, 29, 23, 59, 0}},
      {id("12/31/99", ""), 9852, {1999, 12, 31, 0, 0, 0}},
      // Dated after today: the clock was set back.
      {id("12/22/26", "08:00"), kMaxAge + 1, {2026, 12, 22, 8, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.date);
    const LocalTime got = posted_at(c.id, c.age, kToday);
    // Seconds are left out, since a stamp has only hours and minutes.
    EXPECT_EQ(
        std::tie(got.year, got.month, got.day, got.hour, got.minute),
        std::tie(c.posted.year, c.posted.month, c.posted.day, c.posted.hour, c.posted.minute));
  }
}

TEST(WebPage, DisplayTextTakesUtf8AsItIsAndCodePage437Otherwise) {
  EXPECT_EQ(display_text("Caf\xC3\xA9 \xE2\x80\x94 Board"), "Caf\u00E9 \u2014 Board");
  // Byte 82 cannot begin a UTF-8 character, so the whole text is read as code page 437, where it
  // is the accented e.
  EXPECT_EQ(display_text("Caf\x82 Board"), "Caf\u00E9 Board");
  EXPECT_EQ(display_text("Tab\there\x1b"), "Tab?here?");
}

// One table of characters: what XML 1.0 does not allow and the C1
// controls are left out, everything else stays, in the page and the feed
// alike, since both escape their text through escape_markup().
TEST(WebPage, LeavesOutTheCharactersXmlForbidsAndTheC1Controls) {
  const struct {
    const char* what;
    // The NUL is built by count, since a plain literal would end before it.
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
    // Text on both sides shows that only the bad bytes go. After the cut-off character the "O" is
    // no continuation byte, so it must stay.
    const std::string text = "Night " + c.bytes + "Owl";
    const std::string kept = "Night " + (c.kept ? c.bytes : "") + "Owl";
    EXPECT_EQ(xml_characters(text), kept);
    // The added "&" shows that leaving characters out and escaping both happen in one call.
    EXPECT_EQ(escape_markup(text + "&"), kept + "&amp;");
    // The page's title and heading.
    std::string page;
    WebPageWriter writer(text, [&](std::string_view t) { page += t; });
    writer.finish();
    EXPECT_NE(page.find("<title>" + kept + "</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>" + kept + "</h1>"), std::string::npos);
  }
}

}  // namespace
}  // namespace kovran
