#include "bulletin/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/article_index.h"
#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "test.h"

namespace kovran {
namespace {

const LocalTime kToday{2026, 12, 21, 10, 7, 0};

ColorSequences colors() {
  ColorSequences c;
  c.bar_colors = "\x1b[0;1;34m";
  c.headline_colors = "\x1b[1;33m";
  c.datetime_colors = "\x1b[0;36m";
  c.article_colors = "\x1b[0;37m";
  return c;
}

BarLine parsed(Kind kind, const std::string& line) {
  const std::optional<DatedMarker> marker = article_start(line, true, kind, kToday);
  EXPECT_TRUE(marker.has_value()) << line;
  return BarLine::parse(kind, line, marker.value_or(DatedMarker{}), select_bar_style(1));
}

void expect_same(const BarLine& got, const BarLine& want, const std::string& what) {
  EXPECT_EQ(got.bar.bar_5, want.bar.bar_5) << what;
  EXPECT_EQ(got.bar.bar_1, want.bar.bar_1) << what;
  EXPECT_EQ(got.headline, want.headline) << what;
  EXPECT_EQ(got.date, want.date) << what;
  EXPECT_EQ(got.time, want.time) << what;
  EXPECT_EQ(got.age, want.age) << what;
}

// A bar line read back gives what it was composed of, and composing that
// gives the line again, in every style and both forms.
TEST(BarLine, ParseAndComposeAreEachOthersInverse) {
  const std::vector<std::string> shown = {
      "Board news",      "", "A", std::string(45, 'h'), "POSTED: 12/01/26 at 08:00 quoted",
      "\xB3 glyphs \xC4"};
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    for (int style = 1; style <= kBarStyleCount; ++style) {
      for (const std::string& headline : shown) {
        const BarLine bar{select_bar_style(style), headline, "12/20/26", "09:15", 1};
        const std::string what =
            std::string(kind_name(kind)) + " style " + std::to_string(style) + ": " + headline;
        const std::string line = bar.compose(kind, colors(), kDefaultMorePromptCode);
        expect_same(parsed(kind, line), bar, what);
        EXPECT_EQ(parsed(kind, line).compose(kind, colors(), kDefaultMorePromptCode), line) << what;
      }
    }
  }
}

// What the bar cannot show is not read back: a headline cut at 45
// characters, colours typed into it in ASCII, the more-prompt code; but
// the line composed of what is read back is the same line.
TEST(BarLine, ReadsBackTheHeadlineAsTheBarShowsIt) {
  struct Case {
    Kind kind;
    std::string typed;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {Kind::ascii, std::string(50, 'x'), std::string(45, 'x')},
      {Kind::ascii, "Red \x1b[31mnews", "Red news"},
      {Kind::ansi, "Red \x1b[31mnews", "Red \x1b[31mnews"},
      {Kind::ascii, "More\x05\x10prompt", "Moreprompt"},
      {Kind::ansi, std::string(44, 'y') + "\x1b[31m" + "zz", std::string(44, 'y') + "\x1b[31mz"},
  };
  for (const Case& c : cases) {
    const BarLine typed{select_bar_style(2), c.typed, "12/21/26", "10:07", 0};
    const std::string line = typed.compose(c.kind, colors(), kDefaultMorePromptCode);
    const BarLine back = parsed(c.kind, line);
    EXPECT_EQ(back.headline, c.shown) << c.shown;
    EXPECT_EQ(back.compose(c.kind, colors(), kDefaultMorePromptCode), line) << c.shown;
  }
}

TEST(BarLine, TheStampHasOneLayout) {
  const std::string line = "xx " + compose_stamp("12/20/26", "09:15") + " yy";
  EXPECT_EQ(compose_stamp("12/20/26", "09:15"), "POSTED: 12/20/26 at 09:15");
  EXPECT_EQ(compose_stamp("12/20/26", "09:15").size(), StampLayout::kSize);
  const std::optional<StampDate> date = stamp_date(line, 3);
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->month, 12);
  EXPECT_EQ(date->day, 20);
  EXPECT_EQ(date->year, 26);
  EXPECT_EQ(id_time(line, 3), "09:15");
  EXPECT_EQ(line.substr(3 + StampLayout::kPostingAt, StampLayout::kPostingSize),
            "12/20/26 at 09:15");
  EXPECT_EQ(stamp_date("POSTED: 12/2", 0), std::nullopt);
  EXPECT_EQ(stamp_date("POSTED: 1x/20/26", 0)->month, -1);
  // A date alone, as an article's id holds it.
  EXPECT_EQ(date_digits("12/20/26").year, 26);
  EXPECT_EQ(date_digits("12/20/26").day, 20);
  EXPECT_EQ(date_digits("12/2x/2").day, -1);
  EXPECT_EQ(date_digits("12/2x/2").year, -1);
  EXPECT_EQ(id_time("POSTED: 12/20/26 at 9:15x", 0), "");
  EXPECT_EQ(id_time("POSTED: 12/20/26", 0), "");
}

// What the scanner hands on, as names: "A:" an article's first line (the
// code blanked), "T:" a body chunk, "M:" a more-prompt chunk, "P:" plain
// lines, "E" the end; "/" marks a chunk without its line end.
std::vector<std::string> events(std::string_view text, ArticleScanner::Lines lines,
                                Kind kind = Kind::ascii,
                                std::string_view code = kDefaultMorePromptCode) {
  ArticleScanner scanner(text, kind, kToday, code);
  std::vector<std::string> seen;
  for (;;) {
    EXPECT_OK(scanner.next(lines));
    const char* end = scanner.chunk().line_end ? "" : "/";
    switch (scanner.event()) {
      case ArticleScanner::Event::plain_lines:
        seen.push_back("P:" + std::string(scanner.plain()));
        break;
      case ArticleScanner::Event::article:
        seen.push_back("A" + std::to_string(scanner.articles()) + ":" +
                       std::string(scanner.line()) + end);
        break;
      case ArticleScanner::Event::text:
        seen.push_back("T:" + std::string(scanner.chunk().text) + end);
        break;
      case ArticleScanner::Event::more_prompt:
        seen.push_back("M:" + std::string(scanner.line()) + end);
        break;
      case ArticleScanner::Event::end:
        seen.push_back("E");
        return seen;
    }
  }
}

const std::string kBar1 = compose_bar_line(Kind::ascii, select_bar_style(1), ColorSequences(),
                                           "One", "12/20/26", "09:15", kDefaultMorePromptCode);
const std::string kBar2 = compose_bar_line(Kind::ascii, select_bar_style(1), ColorSequences(),
                                           "Two", "12/19/26", "09:15", kDefaultMorePromptCode);

TEST(ArticleScanner, HandsOnEachChunkAsWhatItIs) {
  const std::string long_line(kTextChunk + 3, 'L');
  const std::string text = " -=- head\r\n\r\n" + kBar1 + "\r\n\r\nBody POSTED\r\n" + long_line +
                           "\r\n\x05\x10\r\n\x05\x10" + kBar2 + "\r\nlast";
  using L = ArticleScanner::Lines;
  const std::string blanked_bar2 = "  " + kBar2;
  EXPECT_EQ(events(text, L::each),
            (std::vector<std::string>{"T: -=- head", "T:", "A1:" + kBar1, "T:", "T:Body POSTED",
                                      "T:" + long_line.substr(0, kTextChunk) + "/", "T:LLL",
                                      "M:  ", "A2:" + blanked_bar2, "T:last/", "E"}));
  // Runs of plain lines whole; nothing else changes.
  EXPECT_EQ(events(text, L::runs),
            (std::vector<std::string>{"P: -=- head\r\n\r\n", "A1:" + kBar1, "P:\r\n",
                                      "T:Body POSTED", "T:" + long_line.substr(0, kTextChunk) + "/",
                                      "P:LLL\r\n", "M:  ", "A2:" + blanked_bar2, "T:last/", "E"}));
  // Lines without a 'P' or the code passed over, up to the line the text
  // ends within: the articles are the same.
  EXPECT_EQ(events(text, L::passed),
            (std::vector<std::string>{"A1:" + kBar1, "T:Body POSTED", "M:  ", "A2:" + blanked_bar2,
                                      "T:last/", "E"}));
}

// Wherever the file's reads end (a line's middle, right after a run of
// plain lines, between CR and LF), a copying pass gets back every byte and
// the same articles as from the text whole.
TEST(ArticleScanner, FindsTheSameWhereverAReadEnds) {
  const std::string text = " -=- head\r\nplain\r\n" + kBar1 + "\r\n\r\nline\r\nPlain\r\n" +
                           "more\r\nlines\r\n" + kBar2 + "\r\n\r\nlast\r\n";
  const auto copied = [](ArticleScanner& scanner, int& articles) {
    std::string out;
    for (;;) {
      EXPECT_OK(scanner.next(ArticleScanner::Lines::runs));
      switch (scanner.event()) {
        case ArticleScanner::Event::plain_lines:
          out += scanner.plain();
          continue;
        case ArticleScanner::Event::end:
          articles = scanner.articles();
          return out;
        default:
          out += scanner.chunk().text;
          if (scanner.chunk().line_end) out += "\r\n";
      }
    }
  };
  for (std::size_t piece = 1; piece <= text.size(); ++piece) {
    SCOPED_TRACE(piece);
    testing::SlowReader file(text, piece);
    ArticleScanner scanner(file, Kind::ascii, kToday, kDefaultMorePromptCode);
    int articles = 0;
    EXPECT_EQ(copied(scanner, articles), text);
    EXPECT_EQ(articles, 2);
  }
}

// The host's more-prompt codes the tests take: the default, one a sysop
// types in caret notation as ^AP, and a printable one.
const std::string kMorePromptCodes[] = {std::string(kDefaultMorePromptCode), "\x01P", "@PAUSE@"};

// Only the more-prompt line that a run writes is told apart: a whole line
// that is the code, after at most one colour sequence in the ANSI
// bulletin. The code among text, or after a cut in a long line, is text.
TEST(ArticleScanner, TellsApartOnlyTheMorePromptLineARunWrites) {
  for (const std::string& code : kMorePromptCodes) {
    SCOPED_TRACE(printable(code));
    const std::string red = "\x1b[1;31m";
    EXPECT_TRUE(is_more_prompt_line(Kind::ascii, code, code));
    EXPECT_TRUE(is_more_prompt_line(Kind::ansi, code, code));
    EXPECT_TRUE(is_more_prompt_line(Kind::ansi, red + code, code));
    EXPECT_FALSE(is_more_prompt_line(Kind::ascii, red + code, code));
    EXPECT_FALSE(is_more_prompt_line(Kind::ansi, red + red + code, code));
    EXPECT_FALSE(is_more_prompt_line(Kind::ansi, "\x1b[2J" + code, code));
    const std::string split = code.substr(0, 1) + "\x1b[1m" + code.substr(1);
    for (const std::string& line :
         {code + " ", " " + code, code + code, split, "Press " + code + " on", code.substr(1)}) {
      EXPECT_FALSE(is_more_prompt_line(Kind::ascii, line, code)) << printable(line);
      EXPECT_FALSE(is_more_prompt_line(Kind::ansi, line, code)) << printable(line);
    }

    const std::string blanks(code.size(), ' ');
    const std::string long_line(kTextChunk, 'L');
    const std::string text = kBar1 + "\r\n\r\nPress " + code + " on\r\n" + code + " \r\n" +
                             long_line + code + "\r\n" + red + code + "\r\n" + code + kBar2 +
                             "\r\n" + code;
    using L = ArticleScanner::Lines;
    for (const L lines : {L::each, L::passed}) {
      const std::vector<std::string> seen = events(text, lines, Kind::ascii, code);
      const std::vector<std::string> from_body(seen.end() - 8, seen.end());
      // The code in a line that opens an article is a blank for each byte.
      EXPECT_EQ(from_body,
                (std::vector<std::string>{"T:Press " + code + " on", "T:" + code + " ",
                                          "T:" + long_line + "/", "T:" + code, "T:" + red + code,
                                          "A2:" + blanks + kBar2, "M:" + blanks + "/", "E"}));
    }
    const std::vector<std::string> ansi = events(text, L::each, Kind::ansi, code);
    EXPECT_EQ(ansi[ansi.size() - 4], "M:" + red + blanks);
  }
}

// A run with another code than the bulletin was written with: the old
// code's line is a body line like any other, and the new one is told apart.
TEST(ArticleScanner, TakesTheOldCodesLineForTextAfterTheCodeChanged) {
  const std::string text = kBar1 + "\r\n\r\nbody\r\n\x05\x10\r\n@PAUSE@\r\n";
  EXPECT_EQ(
      events(text, ArticleScanner::Lines::each, Kind::ascii, "@PAUSE@"),
      (std::vector<std::string>{"A1:" + kBar1, "T:", "T:body", "T:\x05\x10", "M:       ", "E"}));
  EXPECT_EQ(events(text, ArticleScanner::Lines::each),
            (std::vector<std::string>{"A1:" + kBar1, "T:", "T:body", "M:  ", "T:@PAUSE@", "E"}));
}

TEST(ArticleScanner, StopsAtCtrlZAndReadsAFileAsItsText) {
  const std::string text = kBar1 + "\r\nkept\r\n\x1a" + kBar2 + "\r\n";
  const std::vector<std::string> want = {"A1:" + kBar1, "T:kept", "E"};
  EXPECT_EQ(events(text, ArticleScanner::Lines::each), want);
  MemoryFileSystem files;
  files.add_file("NEWS.ASC", text);
  std::unique_ptr<ReadableFile> file = std::move(files.open_for_reading("NEWS.ASC").value());
  ArticleScanner scanner(*file, Kind::ascii, kToday, kDefaultMorePromptCode);
  std::vector<std::string> seen;
  do {
    ASSERT_OK(scanner.next());
    if (scanner.event() != ArticleScanner::Event::end) seen.emplace_back(scanner.chunk().text);
  } while (scanner.event() != ArticleScanner::Event::end);
  EXPECT_EQ(seen, (std::vector<std::string>{kBar1, "kept"}));
  EXPECT_EQ(scanner.articles(), 1);
}

}  // namespace
}  // namespace kovran
