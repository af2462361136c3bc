/*
 * Runs bulletin bytes through WebPageWriter and compares what comes out. page_of() collects a
 * whole page in a string, and rows_of() or kinds_of() cuts its pre blocks back into rows, so that
 * the tables of cases can give their expected rows as escaped text and spans, without the head.
 * The random test needs no expected rows: it makes the same page in two ways and compares the two.
 */
#include "web/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kovran {
namespace {

// Each piece becomes one write(), so a case can end a write in the middle of a sequence and check
// that the writer's state lasts. The page is complete after finish(), which adds the last row and
// the end of the page.
std::string page_of(const std::vector<std::string>& pieces) {
  std::string page;
  WebPageWriter writer(PageHead("Board"), [&](std::string_view text) { page += text; });
  for (const std::string& piece : pieces) writer.write(piece);
  writer.finish();
  return page;
}

// The rows of the page's screen blocks, in order, as the markup has them.
std::vector<std::string> rows_of(const std::string& page) {
  std::vector<std::string> rows;
  // The style sheet names pre without a bracket and the bulletin's own brackets are escaped, so
  // neither matches this search.
  for (std::size_t at = 0; (at = page.find("<pre", at)) != std::string::npos;) {
    at = page.find(">\n", at) + 2;
    const std::size_t end = page.find("</pre>", at);
    for (std::size_t row = at; row < end;) {
      // Each row ends in a line feed, the last one before the closing tag included, so an empty
      // row comes out as an empty string and still counts.
      const std::size_t line_end = page.find('\n', row);
      rows.push_back(page.substr(row, line_end - row));
      row = line_end + 1;
    }
    at = end;
  }
  return rows;
}

TEST(WebPage, ShowsWhatAnAnsiScreenShows) {
  const std::string x80(80, 'x');
  // A class name is the foreground as a hex digit, then the background: 1;33;44 gives 3 + 8 = b
  // and 4, so cb4. Reverse swaps the two before bold adds 8: 31;42;7 gives c21, with bold ca1.
  // Light grey on black gets no span. A forward move of 200 from column 1 stops at column 79,
  // which leaves 78 blanks. The literal before B is split because the hex escape would take B as
  // one more digit.
  const struct {
    const char* name;
    std::vector<std::string> input;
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

// Each row with the kind of its block: "drawn " or "written ".
std::vector<std::string> kinds_of(const std::string& page) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; (at = page.find("<pre", at)) != std::string::npos;) {
    const std::size_t tag_end = page.find(">\n", at);
    const std::string tag = page.substr(at, tag_end - at);
    // Checked here because the next line takes every tag with a class as drawn.
    EXPECT_TRUE(tag == "<pre" || tag == "<pre class=d") << tag;
    const std::string kind = tag == "<pre" ? "written " : "drawn ";
    at = tag_end + 2;
    const std::size_t end = page.find("</pre>", at);
    for (std::size_t row = at; row < end;) {
      const std::size_t line_end = page.find('\n', row);
      rows.push_back(kind + page.substr(row, line_end - row));
      row = line_end + 1;
    }
    at = end;
  }
  return rows;
}

// A narrow screen wraps the written rows and shrinks the drawn ones: an
// article's bar, and the rows that are mostly frames and blocks, which
// wrapping would break up. An empty row stays with the rows before it.
TEST(WebPage, DrawsTheBarsFramesAndArtAndWritesTheRest) {
  // The share counts glyphs without blanks. In the case with holes, 4 blocks stand beside the 12
  // letters of the words: 4 of 16 is exactly a quarter, and the row is drawn. In the case below a
  // quarter, 4 frame glyphs stand beside 25 letters: 4 of 29, so the row is written.
  const struct {
    const char* name;
    std::vector<std::string> input;
    std::vector<std::string> rows;
  } cases[] = {
      {"text",
       {"Plain text.\r\n\r\nMore.\r\n"},
       {"written Plain text.", "written ", "written More."}},
      {"a frame around a few words",
       {"\xC9\xCD\xCD\xBB No news \xC8\xCD\xCD\xBC\r\n"},
       {"drawn \u2554\u2550\u2550\u2557 No news \u255A\u2550\u2550\u255D"}},
      {"a quarter of the glyphs are blocks, blanks aside",
       {"\xDC\xDC     \xDB\xDB   art with holes\r\n"},
       {"drawn \u2584\u2584     \u2588\u2588   art with holes"}},
      {"fewer than a quarter",
       {"\xDA\xC4\xC4\xBF Frames and a long line of words\r\n"},
       {"written \u250C\u2500\u2500\u2510 Frames and a long line of words"}},
      {"other glyphs of code page 437 are text",
       {"Caf\x82 \xFE \xFA\r\n"},
       {"written Caf\u00E9 \u25A0 \u00B7"}},
      {"an empty row goes with the drawn row before it, coloured blanks too",
       {"\xDB\xDB\r\n\r\n\x1b[44m  \x1b[0m\r\ntext\r\n\r\n"},
       {"drawn \u2588\u2588", "drawn ", "drawn <span class=c74>  </span>", "written text",
        "written "}},
      {"an empty first row is written", {"\r\n\xDB\r\n"}, {"written ", "drawn \u2588"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kinds_of(page_of(c.input)), c.rows);
  }
  // An article's first row is its bar, whatever it shows; the article's
  // text after it is written.
  std::string page;
  {
    WebPageWriter writer(PageHead("Board"), [&](std::string_view text) { page += text; });
    writer.write("Header\r\n");
    writer.open_article("posted-a", "A");
    writer.write("-- A -- POSTED: 12/21/26 --\r\n\r\nBody.\r\n");
    writer.write("x\n");  // a line feed alone: the next article starts a row later
    writer.open_article("posted-b", "B");
    writer.write("-- B --\r\nBody.\r\n");
    writer.finish();
  }
  // The lone line feed leaves the cursor at column 1, so the second article opens within a row:
  // its header line keeps one blank in front and is written, and the row after it is drawn as the
  // bar. The empty row after the first bar goes with that bar.
  EXPECT_EQ(kinds_of(page), (std::vector<std::string>{
                                "written Header", "drawn -- A -- POSTED: 12/21/26 --", "drawn ",
                                "written Body.", "written x", "written  -- B --", "drawn Body."}));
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
  // A fixed seed gives the same 200 texts in every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    // Unsigned arithmetic wraps at 32 bits. The low bits of such a generator repeat after short
    // periods, so bits 16 to 30 are used: the first call gives 21468, and % 60 makes that 48
    // pieces.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // From 0 to 59 pieces; with 0, one empty write must give the same page as no write.
    const int count = static_cast<int>(next() % 60);
    for (int i = 0; i < count; ++i) text += pieces[next() % pieces.size()];
    std::vector<std::string> bytes;
    for (const char c : text) bytes.emplace_back(1, c);
    ASSERT_EQ(page_of({text}), page_of(bytes)) << text;
  }
}

}  // namespace
}  // namespace kovran
