/*
 * Tests how articles are found, numbered, listed and paired across the ASCII and ANSI bulletins.
 * The bulletins are built in memory from composed or hand-framed bar lines and read as of one
 * fixed day, so that ages come out as constants. The tests build on one another: the id in a
 * single line, the entries of one scanned bulletin, their printed lines, two lists merged into
 * one, and last an index that walks both files again.
 */
#include "bulletin/article_index.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "bulletin/age.h"
#include "bulletin/article_start.h"
#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "platform/version.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kHeaderLine;

// Ages count back from this day: a stamp of 12/18/93 is 3 days old, and one of 12/22/93 lies
// ahead.
const LocalTime kToday{1993, 12, 21, 10, 7, 0};

const ColorSequences kColors = testing::sample_colors();

// The id as a line of an ANSI bulletin gives it, the stamp found as the
// expiry pass finds it.
std::optional<ArticleId> id_of(std::string line) {
  // article_start learns of the line end through the flag, so it is cut off here. The code is
  // blanked before the search, because the marker's offset must fit the very string that
  // article_id reads. Kind::ansi serves lines of both kinds: it allows a colour sequence before
  // the cap but does not demand one.
  const bool line_end = line.ends_with('\n');
  if (line_end) line.pop_back();
  replace_more_prompt_codes_with_blanks(line, kDefaultMorePromptCode);
  const std::optional<DatedMarker> marker = article_start(line, line_end, Kind::ansi, kToday);
  if (!marker) return std::nullopt;
  return article_id(line, marker->at);
}

TEST(ArticleId, GivesStampAndHeadlineOfABarLineInEveryStyleAndBothBulletins) {
  const std::string x50(50, 'x');
  // A headline keeps its own glyphs and code page letters, but no more than 45 characters. The
  // more-prompt code has to be gone before id_of sees the line: had compose_bar_line left it in,
  // its two bytes would have become blanks and the headline would show three in a row.
  const struct {
    const char* name;
    std::string headline;
    std::string shown;
  } cases[] = {
      {"plain", "Board news", "Board news"},
      {"empty", "", ""},
      {"one character", "B", "B"},
      {"cut at 45", x50, x50.substr(0, 45)},
      {"ends in the fill glyphs of every style", "News \xC4\xCD\xB0", "News \xC4\xCD\xB0"},
      {"framed in glyphs of its own", "\xB5\xC6 News \xB4\xC3\xDD\xDE\xB2",
       "\xB5\xC6 News \xB4\xC3\xDD\xDE\xB2"},
      {"colour sequences of its own are left out", "\x1b[1;31mRed\x1b[0m news", "Red news"},
      {"quotes a stamp", "POSTED: 01/02/93 at 03:04", "POSTED: 01/02/93 at 03:04"},
      {"more-prompt code left out", "Board\x05\x10 news", "Board news"},
      {"code page 437 letters", "Caf\x82 \x84", "Caf\x82 \x84"},
  };
  for (const auto& c : cases) {
    for (int style = 0; style <= 7; ++style) {
      for (const Kind kind : {Kind::ascii, Kind::ansi}) {
        SCOPED_TRACE(std::string(c.name) + ", style " + std::to_string(style) + ", " +
                     std::string(kind_name(kind)));
        const std::string line =
            compose_bar_line(kind, select_bar_style(style), kColors, c.headline, "12/20/93",
                             "09:15", kDefaultMorePromptCode) +
            "\n";
        const std::optional<ArticleId> id = id_of(line);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->date, "12/20/93");
        EXPECT_EQ(id->time, "09:15");
        EXPECT_EQ(id->headline, c.shown);
      }
    }
  }
}

// Bar lines framed by hand, which end as a bar line ends.
TEST(ArticleId, LeavesFrameGlyphsAndBlanksOutOfLinesFramedOtherwise) {
  // Here blanks next to the frame go with the frame. The third line fills the five places of the
  // time with "7:30" and a blank: article_start does not examine the time and accepts it, but the
  // id then holds an empty one. The last line has a colour sequence before its cap, which
  // Kind::ansi lets through.
  const struct {
    std::string line;
    ArticleId id;
  } cases[] = {
      {"POSTED: 02/26/93 at 18:05\xC6\xCD\xCD\n", {"02/26/93", "18:05", ""}},
      {"\xCD\xCD\xB5 Board hours change \xC6\xCD\xCD POSTED: 02/26/93 at 18:05\xC6\xCD\xCD\n",
       {"02/26/93", "18:05", "Board hours change"}},
      {"\xCD\xCD Old frame \xCD\xCDPOSTED: 02/26/93 at 7:30 \xC6\xCD\xCD\n",
       {"02/26/93", "", "Old frame"}},
      {"\x1b[1m\xC4\xC4 Hand-made \xC4\x1b[0mPOSTED: 02/26/93 at 07:30\x1b[0m\xC3\xC4\xC4\n",
       {"02/26/93", "07:30", "Hand-made"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<ArticleId> id = id_of(c.line);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, c.id);
  }
}

// One article as a bulletin holds it, bar line, body and blank lines. The body repeats the
// headline, so a headline with a marker in it also puts that marker into a body line.
std::string ascii_article(const std::string& headline, const std::string& date,
                          const std::string& time = "08:15") {
  return compose_bar_line(Kind::ascii, select_bar_style(2), kColors, headline, date, time,
                          kDefaultMorePromptCode) +
         "\r\n\r\n" + headline + " body\r\n\r\n";
}

// Gathers what scan_articles hands to its callback. A failed scan fails the test as well, unless
// the caller passes `status` to judge it. With `stop_after` at 0 the scan runs to the end; with 2
// the second entry is still kept.
std::vector<ArticleEntry> scan(const std::string& bulletin, Status* status = nullptr,
                               int stop_after = 0) {
  MemoryFileSystem files;
  files.add_file("NEWS.ASC", bulletin);
  std::unique_ptr<ReadableFile> file = std::move(files.open_for_reading("NEWS.ASC").value());
  std::vector<ArticleEntry> entries;
  Status scanned = scan_articles(
      *file, Kind::ascii, kToday, kDefaultMorePromptCode, [&](const ArticleEntry& entry) {
        entries.push_back(entry);
        return stop_after == 0 || static_cast<int>(entries.size()) < stop_after;
      });
  if (status != nullptr) {
    *status = scanned;
  } else {
    EXPECT_OK(scanned);
  }
  return entries;
}

TEST(ScanArticles, NumbersTheArticlesOfABulletinFromTheTop) {
  // Four lines here start articles. The second headline holds a bare marker, which must not be
  // taken for the stamp, nor its copy in the body for a new article. The third bar line has the
  // two-byte more-prompt code before its headline, which gives the two blanks in the expected "
  // Prompt".
  const std::string bulletin =
      "\x0C\r\n" + kHeaderLine + "\r\n\r\n\r\n" + ascii_article("Today", "12/21/93") +
      ascii_article("Body mentions POSTED: without a date", "12/18/93") +
      "\xCD\xCD\xB9\x05\x10Prompt\xCC\xCD\xB9POSTED: 11/21/93 at 23:59\xCC\xCD\xCD\r\n" +
      "A line with the more-prompt code \x05\x10\r\n" + ascii_article("Future", "12/22/93") +
      "\x05\x10\r\n";
  const std::vector<ArticleEntry> entries = scan(bulletin);
  ASSERT_EQ(entries.size(), 4u);
  const ArticleEntry expected[] = {
      {1, {"12/21/93", "08:15", "Today"}, 0},
      {2, {"12/18/93", "08:15", "Body mentions POSTED: without a date"}, 3},
      {3, {"11/21/93", "23:59", "  Prompt"}, 30},
      {4, {"12/22/93", "08:15", "Future"}, 0},
  };
  // The fourth entry is left out because the 0 in its row is not its age: a stamp after today
  // gives an age above kMaxAge. The third is 30 days old, from 11/21 to 12/21.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].number, expected[i].number);
    EXPECT_EQ(entries[i].id, expected[i].id);
    EXPECT_EQ(entries[i].age, expected[i].age);
  }
  EXPECT_EQ(entries[3].id, expected[3].id);
  EXPECT_GT(entries[3].age, kMaxAge);

  EXPECT_TRUE(scan("").empty());
  EXPECT_TRUE(scan(kHeaderLine + "\r\n\r\nNo news.\r\n").empty());
  EXPECT_EQ(scan(bulletin, nullptr, 2).size(), 2u) << "stops when asked to";
}

// The expiry pass reads chunks of 159 characters and judges each on its
// own: a stamp that a chunk border cuts starts no article for either, and
// the last chunk of a longer line may start one.
TEST(ScanArticles, CutsLinesAsTheExpiryPassDoes) {
  const std::string cap = "\xC6\xCD\xCD";
  // A stamp takes 25 characters and a cap 3. In `cut` the border falls after 155 dashes and
  // "POST", so neither chunk holds a whole stamp. `whole` has 128 characters and fits into one
  // chunk. In `tail` the dashes fill the first chunk, and the second is just stamp, cap and line
  // end.
  const std::string cut = std::string(155, '-') + "POSTED: 12/20/93 at 09:15" + cap + "\r\n";
  const std::string whole = std::string(100, '-') + "POSTED: 12/19/93 at 09:15" + cap + "\r\n";
  const std::string tail = std::string(159, '-') + "POSTED: 12/18/93 at 09:15" + cap + "\r\n";
  const std::vector<ArticleEntry> entries = scan(ascii_article("One", "12/21/93") + cut + whole +
                                                 tail + ascii_article("Two", "12/21/93"));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].id.date, "12/19/93");
  EXPECT_EQ(entries[2].id.date, "12/18/93");
  EXPECT_EQ(entries[3].id.headline, "Two");
}

TEST(ScanArticles, ReportsAReadFailure) {
  MemoryFileSystem files;
  files.add_file("NEWS.ASC", ascii_article("One", "12/21/93"));
  std::unique_ptr<ReadableFile> file = std::move(files.open_for_reading("NEWS.ASC").value());
  // Counting from the operations done so far leaves the opening alone and makes the next operation
  // fail, before any article is met.
  files.fail_from(files.operation_count() + 1, true);
  int met = 0;
  const Status status =
      scan_articles(*file, Kind::ascii, kToday, kDefaultMorePromptCode, [&](const ArticleEntry&) {
        ++met;
        return true;
      });
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(met, 0);
}

TEST(ListingLine, ShowsNumberStampAgeAndHeadline) {
  // The columns keep their width: "1 day" gets a blank more than "days", and a missing time leaves
  // its place empty. Control characters come out as "?", one for each. The odd date is given with
  // its length, 8, because it holds a NUL, and its literal is split after the ESC so that the
  // digits 21 do not join the hex escape.
  const struct {
    NewspaperEntry entry;
    std::string line;
  } cases[] = {
      {{1, {"12/21/93", "10:07", "Board news"}, 0},
       "    1  12/21/93 at 10:07       0 days  Board news"},
      {{2, {"12/20/93", "09:15", "Caf\x82"}, 1}, "    2  12/20/93 at 09:15       1 day   Caf\x82"},
      {{12, {"02/26/93", "", "As "}, 298}, "   12  02/26/93              298 days  As "},
      {{3, {"12/22/93", "08:00", "Soon"}, kMaxAge + 1},
       "    3  12/22/93 at 08:00  after today  Soon"},
      {{4, {"12/21/93", "10:07", "Tab\there\x1b]0;x\x07"}, 0},
       "    4  12/21/93 at 10:07       0 days  Tab?here?]0;x?"},
      // Only the date's digits are checked where articles are found.
      {{5,
        {std::string("12\x1b"
                     "21\0"
                     "93",
                     8),
         "", "Odd"},
        0},
       "    5  12?21?93                0 days  Odd"},
  };
  for (const auto& c : cases) EXPECT_EQ(listing_line(c.entry), c.line);
}

TEST(ListingLine, SaysWhenOnlyOneBulletinHoldsTheArticle) {
  // The second argument asks for the column that names the bulletin. An article in both bulletins
  // leaves the column blank; without the argument the column is not there at all, even for an
  // article in one bulletin.
  const ArticleId id{"12/21/93", "10:07", "Board news"};
  EXPECT_EQ(listing_line({1, id, 0, 1, 0}, true),
            "    1  12/21/93 at 10:07       0 days  ASCII only  Board news");
  EXPECT_EQ(listing_line({2, id, 0, 0, 1}, true),
            "    2  12/21/93 at 10:07       0 days  ANSI only   Board news");
  EXPECT_EQ(listing_line({3, id, 0, 2, 2}, true),
            "    3  12/21/93 at 10:07       0 days              Board news");
  EXPECT_EQ(listing_line({3, id, 0, 1, 0}), "    3  12/21/93 at 10:07       0 days  Board news");
}

// Articles as scan_articles gives them: headlines of one letter, all
// posted at one stamp unless the letter is followed by a digit, which
// stands for another minute.
std::vector<ArticleEntry> entries(const std::string& headlines) {
  std::vector<ArticleEntry> list;
  for (std::size_t i = 0; i < headlines.size(); ++i) {
    // A digit takes no number of its own: "a1" gives one entry, a at 08:11, while "a" gives a at
    // 08:10, and so the two differ in nothing but their time.
    if (headlines[i] >= '0' && headlines[i] <= '9') continue;
    const char minute =
        i + 1 < headlines.size() && headlines[i + 1] >= '0' && headlines[i + 1] <= '9'
            ? headlines[i + 1]
            : '0';
    list.push_back({static_cast<int>(list.size()) + 1,
                    {"12/20/93", std::string("08:1") + minute, std::string(1, headlines[i])},
                    1});
  }
  return list;
}

TEST(NewspaperArticles, ListsEachArticleOfEitherBulletinOnce) {
  // In "each lacks one", b comes from the ASCII bulletin and c from the ANSI one, and both are
  // listed between a and d, which the two bulletins share. Where the order differs, the ASCII
  // order decides, and the ANSI places 2, 3, 1 show that the partners are found all the same.
  const struct {
    const char* name;
    std::string ascii, ansi;
    // Each article of the newspaper: its headline, and where it stands in
    // the ASCII and the ANSI bulletin (0: not there).
    std::vector<std::tuple<char, int, int>> articles;
  } cases[] = {
      {"in step", "abc", "abc", {{'a', 1, 1}, {'b', 2, 2}, {'c', 3, 3}}},
      {"ANSI lacks the top one", "abc", "bc", {{'a', 1, 0}, {'b', 2, 1}, {'c', 3, 2}}},
      {"ANSI holds one more on top", "bc", "abc", {{'a', 0, 1}, {'b', 1, 2}, {'c', 2, 3}}},
      {"each lacks one", "abd", "acd", {{'a', 1, 1}, {'b', 2, 0}, {'c', 0, 2}, {'d', 3, 3}}},
      {"only ASCII", "ab", "", {{'a', 1, 0}, {'b', 2, 0}}},
      {"only ANSI", "", "ab", {{'a', 0, 1}, {'b', 0, 2}}},
      {"nothing in common", "ab", "cd", {{'a', 1, 0}, {'b', 2, 0}, {'c', 0, 1}, {'d', 0, 2}}},
      {"another stamp is another article", "a", "a1", {{'a', 1, 0}, {'a', 0, 1}}},
      // Of several with one id, the one with as many of them above it.
      {"twice the same id", "bbc", "abbc", {{'a', 0, 1}, {'b', 1, 2}, {'b', 2, 3}, {'c', 3, 4}}},
      {"twice in ASCII, once in ANSI", "bb", "b", {{'b', 1, 1}, {'b', 2, 0}}},
      {"in another order: the ASCII one's", "abc", "cab", {{'a', 1, 2}, {'b', 2, 3}, {'c', 3, 1}}},
      {"none", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ArticleEntry> ascii = entries(c.ascii);
    const std::vector<ArticleEntry> ansi = entries(c.ansi);
    const std::vector<NewspaperEntry> articles = newspaper_articles(ascii, ansi);
    ASSERT_EQ(articles.size(), c.articles.size());
    for (std::size_t i = 0; i < articles.size(); ++i) {
      const auto& [headline, ascii_number, ansi_number] = c.articles[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(articles[i].number, static_cast<int>(i) + 1);
      EXPECT_EQ(articles[i].id.headline, std::string(1, headline));
      EXPECT_EQ(articles[i].ascii_number, ascii_number);
      EXPECT_EQ(articles[i].ansi_number, ansi_number);
      const std::vector<ArticleEntry>& from = ascii_number != 0 ? ascii : ansi;
      // Numbers start at 1 and the vector at 0. An article in both bulletins is compared with its
      // ASCII entry.
      const ArticleEntry& entry =
          from[static_cast<std::size_t>((ascii_number != 0 ? ascii_number : ansi_number) - 1)];
      EXPECT_EQ(articles[i].id, entry.id);
      EXPECT_EQ(articles[i].age, entry.age);
    }
  }
}

// The index walks the bulletins again from files: each article once, in
// the order and with the numbers the lists give, and a bulletin that
// lost articles since it was indexed is a failure, not a short listing.
TEST(NewspaperIndex, ReadsTheBulletinsAgainToHandOnTheArticles) {
  const std::string a = ascii_article("Alpha", "12/20/93");
  const std::string b = ascii_article("Beta", "12/19/93");
  const std::string c = ascii_article("Gamma", "12/18/93");
  NewspaperIndex index;
  // The ids go in from the top of each bulletin down, and are paired once both are complete. ANSI
  // lacks Alpha, so the index counts three articles but is not in step.
  for (const ArticleEntry& entry : scan(a + b + c)) index.add(Kind::ascii, entry.id);
  for (const ArticleEntry& entry : scan(b + c)) index.add(Kind::ansi, entry.id);
  index.pair_off();
  EXPECT_EQ(index.count(), 3U);
  EXPECT_FALSE(index.in_step());

  MemoryFileSystem files;
  files.add_file("NEWS.ASC", a + b + c);
  files.add_file("NEWS.ANS", b + c);
  files.add_file("SHORT.ANS", b);
  // Both files are opened anew for each walk, so that each starts at the top, whichever ANSI file
  // it is given.
  const auto walk = [&](const std::string& ansi_name, std::vector<std::string>* seen) {
    std::unique_ptr<ReadableFile> ascii = std::move(files.open_for_reading("NEWS.ASC").value());
    std::unique_ptr<ReadableFile> ansi = std::move(files.open_for_reading(ansi_name).value());
    // The ANSI file is read as ASCII here: the lines are the same.
    ScannedArticles ascii_articles(*ascii, Kind::ascii, kToday, kDefaultMorePromptCode, "NEWS.ASC");
    ScannedArticles ansi_articles(*ansi, Kind::ascii, kToday, kDefaultMorePromptCode, ansi_name);
    return index.walk(&ascii_articles, &ansi_articles, [&](const NewspaperEntry& entry) {
      seen->push_back(std::to_string(entry.number) + " " + entry.id.headline + " " +
                      std::to_string(entry.ascii_number) + "/" + std::to_string(entry.ansi_number));
      return true;
    });
  };
  std::vector<std::string> seen;
  EXPECT_OK(walk("NEWS.ANS", &seen));
  EXPECT_EQ(seen, (std::vector<std::string>{"1 Alpha 1/0", "2 Beta 2/1", "3 Gamma 3/2"}));
  seen.clear();
  // SHORT.ANS ends after Beta, while the index expects Gamma as the second ANSI article. What was
  // handed on before the failure is not checked.
  EXPECT_FALSE(walk("SHORT.ANS", &seen).ok());
}

}  // namespace
}  // namespace kovran
