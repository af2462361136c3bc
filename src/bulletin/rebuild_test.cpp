/*
 * Checks that a posted article can be read back into the pieces posting made it from. The bar line
 * tests compose a line, parse it and compose it again, then parse lines framed in other ways. The
 * body tests feed BodyRestorer what stands under a bar line and compare the chunks its sink gets
 * with the expected ones. Each body goes through start(), take() and finish() in that order;
 * finish() has to come last, because the restorer holds a chunk back until it knows whether the
 * article ends there.
 */
#include "bulletin/rebuild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/layout.h"

namespace kovran {
namespace {

const ColorSequences kColors = {"\x1b[0;31;40m", "\x1b[1;33;41m", "\x1b[1;32;40m", "\x1b[0;36;40m"};
const std::string kArticle = kColors.article_colors;

// A bar line taken apart as the rebuild takes it.
BarLine parts_of(Kind kind, const std::string& line, const BarStyle& fallback) {
  // A headline may quote a stamp of its own, so the marker is searched for from the end: the last
  // one on the line belongs to the article's stamp.
  return BarLine::parse(kind, line, DatedMarker{line.rfind(kMarker), 0}, fallback);
}

// Every bar line that posting composes, in both forms and every style, is
// taken apart into what composes it again.
TEST(RebuildBarLine, GivesWhatPostingComposedTheLineOf) {
  // Chosen to mislead a parse: nothing at all, frame bytes at either end, a quoted stamp ahead of
  // the real one, and typed colours, once with a reset as the very last thing.
  const std::string headlines[] = {
      "",
      "Board news",
      std::string(45, 'h'),
      "Ends in its own frame \xCD\xC6\xC6",
      "\xC4\xC4\xB4 starts like a frame",
      "\x1b[1;31mRed\x1b[0m typed",
      "quotes POSTED: 12/01/93 at 09:00",
      "ends in a colour\x1b[0m",
  };
  // Stays the same while the style of the line varies, so a bar wrongly taken from the fallback
  // shows when the line is composed again.
  const BarStyle fallback = select_bar_style(3);
  for (const int style : {1, 2, 3, 4, 5, 6, 0}) {
    const BarStyle bar = select_bar_style(style);
    for (const std::string& headline : headlines) {
      for (const Kind kind : {Kind::ascii, Kind::ansi}) {
        SCOPED_TRACE(std::to_string(style) + " " + std::string(kind_name(kind)) + " " + headline);
        const std::string line = compose_bar_line(kind, bar, kColors, headline, "12/20/93", "08:15",
                                                  kDefaultMorePromptCode);
        const BarLine parts = parts_of(kind, line, fallback);
        // The ASCII bulletin has the headline without its typed colours, the
        // ANSI one with the headline's own after a typed reset.
        EXPECT_EQ(parts.headline, kind == Kind::ascii ? without_control_sequences(headline)
                                                      : with_colors_after_resets(
                                                            headline, kColors.headline_colors));
        EXPECT_EQ(parts.date, "12/20/93");
        EXPECT_EQ(parts.time, "08:15");
        // The round trip proper. In the ANSI form the parsed headline already has the headline
        // colours after each typed reset, so the lines are equal only if composing does not add
        // them a second time.
        EXPECT_EQ(compose_bar_line(kind, parts.bar, kColors, parts.headline, parts.date, parts.time,
                                   kDefaultMorePromptCode),
                  line);
      }
    }
  }
}

TEST(RebuildBarLine, TakesTheHeadlineAListingShowsFromLinesPostingDidNotFrame) {
  const BarStyle fallback = select_bar_style(4);
  const struct {
    const char* name;
    Kind kind;
    std::string line;
    std::string headline;
    // The frame right of the stamp. The first two lines end with the time, so it comes from the
    // fallback; the third has its own after the time and keeps that.
    std::string_view bar_5;
  } cases[] = {
      {"no frame at all", Kind::ascii, "POSTED: 12/20/93 at 10:00", "", fallback.bar_5},
      {"framed with blanks, no right cap", Kind::ansi,
       "\x1b[0;1;36m\xCD\xCD\xB5 Board hours \xC6\xCD\xCD POSTED: 03/08/26 at 18:05", "Board hours",
       fallback.bar_5},
      {"left frame of one style, right cap of another", Kind::ascii,
       "\xC4\xC4\xB4News\xC3\xC4\xB4POSTED: 12/20/93 at 10:00\xCC\xCD\xCD", "News", "\xCC\xCD\xCD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BarLine parts = parts_of(c.kind, c.line, fallback);
    EXPECT_EQ(parts.headline, c.headline);
    EXPECT_EQ(parts.bar.bar_5, c.bar_5);
    // The dates differ from case to case, so only the cut is checked: in 12/20/93 the first slash
    // is at offset 2.
    EXPECT_EQ(parts.date.substr(2, 1), "/");
  }
}

// Feeds `lines` in pieces of `piece` bytes, which must be above zero or the loop never advances.
// The sink copies each chunk, since the view it gets points into a buffer that the restorer uses
// again.
std::vector<std::string> restore(Kind kind, const std::string& lines, std::size_t piece) {
  std::vector<std::string> chunks;
  BodyRestorer body(kind, [&](std::string_view chunk) { chunks.emplace_back(chunk); });
  body.start();
  for (std::size_t at = 0; at < lines.size(); at += piece) body.take(lines.substr(at, piece));
  body.finish();
  return chunks;
}

// What stands under a bar line, and the chunks posting read from the
// article file to write it.
TEST(BodyRestorer, GivesTheArticleBodyInPostingsChunks) {
  const std::string a = kArticle;
  // Exactly a full chunk: a line of 200 comes back as 159 and 41 characters, the line end going
  // with the 41, while 158 characters still share one chunk with their line end.
  const std::string b159(159, 'b');
  const struct {
    const char* name;
    Kind kind;
    // In the first case the leading "\n" goes as the blank line and each colour sequence goes at
    // its chunk's start. The final "\n" becomes a chunk of its own, which finish() shortens to
    // nothing and does not hand on.
    std::string lines;
    std::vector<std::string> chunks;
  } cases[] = {
      {"ANSI lines",
       Kind::ansi,
       "\n" + a + "one\n" + a + "\n" + a + "two\n\n",
       {"one\n", "\n", "two\n"}},
      {"ASCII lines", Kind::ascii, "\none\n\ntwo\n\n", {"one\n", "\n", "two\n"}},
      {"no body", Kind::ansi, "\n\n", {}},
      {"no blank line under the bar", Kind::ascii, "Body\n", {"Body"}},
      {"a last line without its line end", Kind::ansi, "\n" + a + "last\n", {"last"}},
      {"the file ends in the article", Kind::ansi, "\n" + a + "last", {"last"}},
      {"a line of 200",
       Kind::ansi,
       "\n" + a + b159 + a + std::string(41, 'b') + "\n\n",
       {b159, std::string(41, 'b') + "\n"}},
      {"a line of 159", Kind::ansi, "\n" + a + b159 + a + "\n\n", {b159, "\n"}},
      {"a line of 159, the article's last without its line end",
       Kind::ansi,
       "\n" + a + b159 + "\n",
       {b159}},
      {"a line of 158",
       Kind::ascii,
       "\n" + std::string(158, 'c') + "\n\n",
       {std::string(158, 'c') + "\n"}},
      {"typed colours after posting's",
       Kind::ansi,
       "\n" + a + "\x1b[1mBold\x1b[0m\n\n",
       {"\x1b[1mBold\x1b[0m\n"}},
      {"typed colours in the ASCII form", Kind::ascii, "\n\x1b[1mBold\n\n", {"\x1b[1mBold\n"}},
      {"a typed colour at a chunk's start",
       Kind::ansi,
       "\n" + a + b159 + a + "\x1b[1mx\n\n",
       {b159, "\x1b[1mx\n"}},
      {"other sequences are no colours",
       Kind::ansi,
       "\n\x1b[2Jx\n\x1b[1;2\n\x1b]x\n\n",
       {"\x1b[2Jx\n", "\x1b[1;2\n", "\x1b]x\n"}},
      {"a sequence the file ends in", Kind::ansi, "\n" + a + "x\n\x1b[1;3", {"x\n", "\x1b[1;3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fed whole, and a byte at a time, as sequences split between chunks.
    EXPECT_EQ(restore(c.kind, c.lines, c.lines.size() + 1), c.chunks);
    // The size of the pieces must not show in the result: chunks end at a line end or when full,
    // never because a call to take() ended.
    EXPECT_EQ(restore(c.kind, c.lines, 1), c.chunks);
  }
}

TEST(BodyRestorer, StartsEachArticleAfresh) {
  std::vector<std::string> chunks;
  BodyRestorer body(Kind::ansi, [&](std::string_view chunk) { chunks.emplace_back(chunk); });
  body.start();
  // Ends inside a possible colour sequence, so finish() has to hand on both the held "first\n" and
  // the three pending bytes.
  body.take("\n" + kArticle + "first\n\x1b[1");
  body.finish();
  // Without this call the blank line under the second bar line would come out as a chunk, because
  // finish() leaves the restorer no longer expecting one.
  body.start();
  body.take("\n" + kArticle + "second\n\n");
  body.finish();
  EXPECT_EQ(chunks, (std::vector<std::string>{"first\n", "\x1b[1", "second\n"}));
}

}  // namespace
}  // namespace kovran
