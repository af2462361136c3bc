#include "bulletin/expiry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/posting.h"
#include "bulletin/test_paper.h"
#include "platform/version.h"
#include "test.h"

namespace kovran {
namespace {

using testing::block;
using testing::kHeaderLine;

using testing::kArticleColors;
using testing::kBarColors;

// An article as an earlier run wrote it into an ASCII bulletin, bytes on disk.
std::string ascii_article(const std::string& headline, const std::string& date) {
  return "\xC4\xC4\xB4" + headline + "\xC3\xC4\xC4\xC4\xB4POSTED: " + date + " at 08:15" +
         "\xC3\xC4\xC4\r\n\r\n" + headline + " body, first line\r\n" + headline +
         " body, second line\r\n\r\n";
}

std::string ansi_article(const std::string& headline, const std::string& date) {
  return std::string(kBarColors) + "\xC4\xC4\xB4" + headline +
         "\xC3\xC4\xC4\xC4\xB4POSTED: " + date + " at 08:15" + "\xC3\xC4\xC4\r\n\r\n" +
         kArticleColors + headline + " body, first line\r\n" + kArticleColors + headline +
         " body, second line\r\n\r\n";
}

// Style 6 so that the notice's frame is easy to tell apart.
const std::string kAsciiNotice = std::string(15, '\xB0') +
                                 "\xB2"
                                 "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!"
                                 "\xB2" +
                                 std::string(15, '\xB0') + "\r\n\r\n";
const std::string kAnsiNotice = std::string(kBarColors) + std::string(15, '\xB0') + "\xB2" +
                                kArticleColors + "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!" +
                                kBarColors + "\xB2" + std::string(15, '\xB0') + "\r\n\r\n";

// The expiry pass over previous bulletins in memory, into empty NEWSTEMP
// files; bar style 6.
struct Expiry : testing::PaperWithTemps {
  Expiry(std::optional<std::string> ascii_old, std::optional<std::string> ansi_old,
         int keeping_days = 3, bool posting = false, LocalTime today = {1993, 12, 21, 10, 7, 0})
      : PaperWithTemps(6) {
    this->posting = posting;
    this->keeping_days = static_cast<std::int16_t>(keeping_days);
    this->today = today;
    if (ascii_old) files.add_file("NEWS.ASC", *ascii_old);
    if (ansi_old) files.add_file("NEWS.ANS", *ansi_old);
    for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      Result<std::unique_ptr<ReadableFile>> old = files.open_for_reading(bulletin->pathname);
      if (old.ok()) bulletin->old = std::move(old.value());
    }
  }

  Status expire(Removal* removal = nullptr) {
    Status status = carry_over_old_bulletins(paper, keeping_days, today, posting, console, removal);
    EXPECT_FALSE(paper.ascii.old) << "the previous ASCII bulletin is still open";
    EXPECT_FALSE(paper.ansi.old) << "the previous ANSI bulletin is still open";
    close_temps();
    return status;
  }

  std::int16_t keeping_days = 0;
  LocalTime today;
  bool posting = false;
};

// Only a bar line starts an article: a body line that quotes a stamp, with
// or without a real date, is part of the article above.
TEST(CarryOverOldBulletins, BodyLineQuotingAStampBelongsToTheArticleAbove) {
  const char* broken_lines[] = {
      "As POSTED: 12/01/93 in the minutes, we agreed.\r\n",
      "Quote: POSTED: 12/20/93 at 10:00\r\n",          // no right cap
      "Quote: POSTED: 12/20/93 at 10:00\xC6\xCD\r\n",  // a cap cut short
      "Quote: POSTED: 13/01/93 at 10:00\r\n",          // no month 13
      "Quote: POSTED: 02/29/93 at 10:00\r\n",          // 1993 is no leap year
      "Quote: POSTED: 12/00/93 at 10:00\r\n",          // no day 0
      "Quote: POSTED: 1x/20/93 at 10:00\r\n",          // not a digit
      "Quote: POSTED:12/20/93 at 10:00\r\n",  // no blank, so the digits stand one place early
      "Quote: POSTED: 12/20/9\r\n",           // ends before the year's second digit
      // A bar line's end, but the date is not a real one.
      "Quote: POSTED: 02/29/93 at 10:00\xC6\xCD\xCD\r\n",
  };
  for (const char* broken : broken_lines) {
    SCOPED_TRACE(broken);
    // Above the first article it is dropped; in a kept article it is kept,
    // and in a deleted one it goes with it.
    const std::string kept = ascii_article("Kept", "12/20/93") + broken;
    const std::string bulletin =
        std::string(broken) + kept + ascii_article("Gone", "12/01/93") + broken;
    Expiry expiry(bulletin, bulletin);
    ASSERT_OK(expiry.expire());
    EXPECT_EQ(expiry.ascii(), kept);
    EXPECT_EQ(expiry.ansi(), kept);
    EXPECT_EQ(expiry.console.output,
              block("ASCII Article posted 1 days with 2 before deletion.") +
                  block("ASCII Article deleted.") +
                  block("ANSI Article posted 1 days with 2 before deletion.") +
                  block("ANSI Article deleted."));
  }
}

// One pass over previous bulletins, and what it leaves.
struct PassCase {
  const char* name = "";
  std::optional<std::string> ascii_old = std::nullopt;
  std::optional<std::string> ansi_old = std::nullopt;
  bool posting = false;
  std::string ascii = "";  // the new bulletins as the pass leaves them
  std::string ansi = "";
  std::string console = "";
  // How many articles each carried over.
  std::pair<int, int> copied = {0, 0};
  int keeping_days = 3;
  LocalTime today = {1993, 12, 21, 10, 7, 0};
};

void expect_pass(const PassCase& c) {
  SCOPED_TRACE(c.name);
  Expiry expiry(c.ascii_old, c.ansi_old, c.keeping_days, c.posting, c.today);
  ASSERT_OK(expiry.expire());
  EXPECT_EQ(expiry.ascii(), c.ascii);
  EXPECT_EQ(expiry.ansi(), c.ansi);
  EXPECT_EQ(expiry.console.output, c.console);
  EXPECT_EQ(expiry.paper.ascii.number_copied, c.copied.first);
  EXPECT_EQ(expiry.paper.ansi.number_copied, c.copied.second);
}

// What each bulletin says of the articles it keeps, {days, days left} each.
std::string kept_reports(const std::string& kind, const std::vector<std::pair<int, int>>& kept) {
  std::string said;
  for (const auto& [days, left] : kept) {
    said += block(kind + " Article posted " + std::to_string(days) + " days with " +
                  std::to_string(left) + " before deletion.");
  }
  return said;
}

TEST(CarryOverOldBulletins, CarriesOverTheArticlesItKeepsWhole) {
  const std::string ascii_header = "\x0C\r\n" + kHeaderLine + "\r\n\r\nExtra info line\r\n\r\n\r\n";
  const std::string ansi_header =
      "\x1b[2J\r\n" + kHeaderLine + "\r\n\r\nExtra info line\r\n\r\n\r\n";
  // 02/20/92 to 03/01/93 crosses 02/29/92; 02/20/93 to 03/01/93 does not.
  const std::string leap = ascii_article("Old", "02/20/92") + ascii_article("New", "02/20/93");
  // 170 characters: chunks of 159 and 11. The second line's marker starts at
  // 155, so neither of its chunks holds all of "POSTED:".
  const std::string long_line = std::string(kArticleColors) + std::string(160, 'w') + "\r\n";
  const std::string split_marker = std::string(155, 's') + "POSTED: 12/20/93 at 10:00\r\n";
  const std::string long_ansi = ansi_article("Long", "12/20/93") + long_line + split_marker;
  // An article's first line holding the code (a bar line made by hand, or by
  // an old version) keeps the article together; blanks keep the line's
  // length, so the next run cuts it into the same chunks.
  const std::string prompt_coded =
      "POSTED: 12/19/93 at 10:00\xC6\xCD\xCD\r\nFirst body\r\n"
      "\x05\x10News\x05\x05\x10\x10 POSTED: 12/20/93 at 10:00\xC6\xCD\xCD\r\nSecond body\r\n"
      "\x05\x10\r\n";
  const std::string prompt_blanked =
      "POSTED: 12/19/93 at 10:00\xC6\xCD\xCD\r\nFirst body\r\n"
      "  News\x05  \x10 POSTED: 12/20/93 at 10:00\xC6\xCD\xCD\r\nSecond body\r\n";
  const std::string paused_body =
      "Press \x05\x10 to go on\r\n\x05\x10 \r\n\x05\x10\x05\x10\r\n" + std::string(159, 'p');
  const std::string paused_ascii =
      ascii_article("Paused", "12/20/93") + paused_body + "\x05\x10\r\n\r\n";
  const std::string paused_ansi =
      ansi_article("Paused", "12/20/93") + paused_body + kArticleColors + "\x05\x10\r\n\r\n";
  const PassCase cases[] = {
      {.name = "within keeping days, and older ones dropped whole",
       // The articles are 0, 3 and 4 days old.
       .ascii_old = ascii_article("Today", "12/21/93") + ascii_article("Three", "12/18/93") +
                    ascii_article("Four", "12/17/93"),
       .ansi_old = ansi_article("Today", "12/21/93") + ansi_article("Three", "12/18/93") +
                   ansi_article("Four", "12/17/93"),
       .ascii = ascii_article("Today", "12/21/93") + ascii_article("Three", "12/18/93"),
       .ansi = ansi_article("Today", "12/21/93") + ansi_article("Three", "12/18/93"),
       .console = kept_reports("ASCII", {{0, 3}, {3, 0}}) + block("ASCII Article deleted.") +
                  kept_reports("ANSI", {{0, 3}, {3, 0}}) + block("ANSI Article deleted."),
       .copied = {2, 2}},
      {.name = "a leap year article does not change the age of the next one",
       .ascii_old = leap,
       .ansi_old = leap,
       .posting = true,
       .ascii = leap,
       .ansi = leap,
       .console = kept_reports("ASCII", {{375, 25}, {9, 391}}) +
                  kept_reports("ANSI", {{375, 25}, {9, 391}}),
       .copied = {2, 2},
       .keeping_days = 400,
       .today = {1993, 3, 1, 9, 0, 0}},
      {.name = "everything above the first article and every more prompt line dropped",
       .ascii_old = ascii_header + kAsciiNotice + ascii_article("First", "12/20/93") +
                    "\x05\x10\r\n" + ascii_article("Second", "12/19/93") + "\x05\x10\r\n",
       .ansi_old = ansi_header + kAnsiNotice + ansi_article("First", "12/20/93") + kArticleColors +
                   "\x05\x10\r\n" + ansi_article("Second", "12/19/93") + kArticleColors +
                   "\x05\x10\r\n",
       .ascii = ascii_article("First", "12/20/93") + ascii_article("Second", "12/19/93"),
       .ansi = ansi_article("First", "12/20/93") + ansi_article("Second", "12/19/93"),
       .console = kept_reports("ASCII", {{1, 2}, {2, 1}}) + kept_reports("ANSI", {{1, 2}, {2, 1}}),
       .copied = {2, 2}},
      // 12/22/93 seen on 12/21/93 would be 1893, more days back than a 16-bit
      // count holds. Carried over, so no notice.
      {.name = "an article dated after today kept",
       .ascii_old = ascii_article("Ahead", "12/22/93"),
       .ansi_old = ansi_article("Ahead", "12/22/93"),
       .ascii = ascii_article("Ahead", "12/22/93"),
       .ansi = ansi_article("Ahead", "12/22/93"),
       .console = block("ASCII Article dated after today: kept.") +
                  block("ANSI Article dated after today: kept."),
       .copied = {1, 1}},
      {.name = "both chunks of a long line copied, a marker split between them missed",
       .ansi_old = long_ansi,
       .posting = true,
       .ansi = long_ansi,
       .console = kept_reports("ANSI", {{1, 2}}),
       .copied = {0, 1}},
      {.name = "an article whose first line holds the more prompt code kept together",
       .ascii_old = prompt_coded,
       .ansi_old = prompt_coded,
       .ascii = prompt_blanked,
       .ansi = prompt_blanked,
       .console = kept_reports("ASCII", {{2, 1}, {1, 2}}) + kept_reports("ANSI", {{2, 1}, {1, 2}}),
       .copied = {2, 2}},
      // A pause typed into an article is kept whole, also where a long
      // line's chunk holds nothing else; only the run's own more-prompt
      // line at the end is dropped.
      {.name = "body lines holding the more-prompt code kept whole",
       .ascii_old = paused_ascii + "\x05\x10\r\n",
       .ansi_old = paused_ansi + kArticleColors + "\x05\x10\r\n",
       .ascii = paused_ascii,
       .ansi = paused_ansi,
       .console = kept_reports("ASCII", {{1, 2}}) + kept_reports("ANSI", {{1, 2}}),
       .copied = {1, 1}},
  };
  for (const PassCase& c : cases) expect_pass(c);
}

TEST(CarryOverOldBulletins, PlacesTheNoticeInEachBulletinThatReceivedNothingInAMaintenanceRun) {
  const std::string ascii_expired = ascii_article("Expired", "12/01/93");
  const std::string ansi_expired = ansi_article("Expired", "12/01/93");
  const std::string ascii_kept = ascii_article("Kept", "12/20/93");
  const std::string ansi_kept = ansi_article("Kept", "12/20/93");
  const std::string notice_message = block("Nothing copied: Placing NO NEWS notice.");
  const PassCase cases[] = {
      {"maintenance over expired articles", ascii_expired, ansi_expired, false, kAsciiNotice,
       kAnsiNotice,
       block("ASCII Article deleted.") + block("ANSI Article deleted.") + notice_message},
      {"posting over expired articles", ascii_expired, ansi_expired, true, "", "",
       block("ASCII Article deleted.") + block("ANSI Article deleted.")},
      {"no previous bulletins", std::nullopt, std::nullopt, false, kAsciiNotice, kAnsiNotice,
       notice_message},
      {"only the ASCII bulletin",
       ascii_kept,
       std::nullopt,
       false,
       ascii_kept,
       kAnsiNotice,
       block("ASCII Article posted 1 days with 2 before deletion.") + notice_message,
       {1, 0}},
      {"only the ANSI bulletin",
       std::nullopt,
       ansi_kept,
       false,
       kAsciiNotice,
       ansi_kept,
       block("ANSI Article posted 1 days with 2 before deletion.") + notice_message,
       {0, 1}},
      {"only the ASCII bulletin, posting",
       ascii_kept,
       std::nullopt,
       true,
       ascii_kept,
       "",
       block("ASCII Article posted 1 days with 2 before deletion."),
       {1, 0}},
  };
  for (const PassCase& c : cases) expect_pass(c);
}

TEST(CarryOverOldBulletins, ReadFailureSpoilsThatBulletinOnly) {
  // The first read of the ASCII bulletin gets its bytes; the second would meet its end.
  for (long read : {1, 2}) {
    SCOPED_TRACE(read);
    Expiry expiry(ascii_article("Kept", "12/20/93"), ansi_article("Kept", "12/20/93"), 3, true);
    expiry.files.fail_from(expiry.files.operation_count() + read, false);
    const Status status = expiry.expire();
    EXPECT_TRUE(expiry.files.failed());
    EXPECT_EQ(status.message(), "File Error: Error occured trying to read NEWS.ASC!\n");
    EXPECT_FALSE(expiry.paper.ascii.publishable);
    EXPECT_TRUE(expiry.paper.ansi.publishable);
    EXPECT_EQ(expiry.ansi(), ansi_article("Kept", "12/20/93"));
  }
}

}  // namespace
}  // namespace kovran

namespace kovran {
namespace {

// A maintenance run whose ASCII bulletin cannot be read publishes only the
// ANSI one, which keeps its article: there is no notice to announce.
TEST(CarryOverOldBulletins, NoNoticeForABulletinThatWillNotBePublished) {
  Expiry expiry(ascii_article("Kept", "12/20/93"), ansi_article("Kept", "12/20/93"));
  expiry.files.fail_from(expiry.files.operation_count() + 1, false);
  EXPECT_FALSE(expiry.expire().ok());
  EXPECT_EQ(expiry.console.output, block("ANSI Article posted 1 days with 2 before deletion."));
  EXPECT_EQ(expiry.ascii(), "");
  EXPECT_EQ(expiry.ansi(), ansi_article("Kept", "12/20/93"));
}

}  // namespace
}  // namespace kovran

namespace kovran {
namespace {

// Without the line end, the more-prompt line would join the article's last
// line, and the next run would drop that line as a more-prompt line.
TEST(CarryOverOldBulletins, EndsAKeptLastLineThatHasNoLineEnd) {
  for (const std::string& ending :
       {std::string(), std::string("\x1A trailing junk"), std::string("\r\n\x05\x10\r\n")}) {
    SCOPED_TRACE(ending);
    const std::string article =
        "Old header\r\n\r\nPOSTED: 12/20/93 at 10:00\xC6\xCD\xCD\r\nLast line";
    Expiry expiry(article + ending, std::nullopt);
    ASSERT_OK(expiry.expire());
    EXPECT_EQ(expiry.ascii(), "POSTED: 12/20/93 at 10:00\xC6\xCD\xCD\r\nLast line\r\n");
  }
}

// Articles a to e, posted on the 17th to the 21st; only e has expired.
struct Dated {
  const char* headline;
  const char* date;
};
const Dated kA{"Alpha", "12/21/93"}, kB{"Beta", "12/20/93"}, kC{"Gamma", "12/19/93"},
    kD{"Delta", "12/18/93"}, kE{"Eps", "12/17/93"};

std::string ascii_of(const std::vector<Dated>& articles) {
  std::string text = "Old header\r\n\r\n";
  for (const Dated& a : articles) text += ascii_article(a.headline, a.date);
  return text + "\x05\x10\r\n";
}

std::string ansi_of(const std::vector<Dated>& articles) {
  std::string text = "Old header\r\n\r\n";
  for (const Dated& a : articles) text += ansi_article(a.headline, a.date);
  return text + std::string(kArticleColors) + "\x05\x10\r\n";
}

std::string kept_ascii(const std::vector<Dated>& articles) {
  std::string text;
  for (const Dated& a : articles) text += ascii_article(a.headline, a.date);
  return text;
}

std::string kept_ansi(const std::vector<Dated>& articles) {
  std::string text;
  for (const Dated& a : articles) text += ansi_article(a.headline, a.date);
  return text;
}

// The article to take out of each bulletin, by its number there (0: that
// bulletin does not hold it).
Removal removal_of(const Dated& article, int ascii_number, int ansi_number) {
  Removal removal;
  removal.article.number = ascii_number != 0 ? ascii_number : ansi_number;
  removal.article.id = {article.date, "08:15", article.headline};
  removal.article.ascii_number = ascii_number;
  removal.article.ansi_number = ansi_number;
  return removal;
}

// Each bulletin that holds the article loses it, at its own place there;
// one that lacks it says so.
TEST(CarryOverOldBulletins, RemovesTheNamedArticleFromEachBulletinThatHoldsIt) {
  const struct {
    const char* name;
    std::vector<Dated> ascii, ansi;
    int ascii_number, ansi_number;
    Dated removed;
    std::vector<Dated> ascii_after, ansi_after;
  } cases[] = {
      {"in step", {kA, kB, kC}, {kA, kB, kC}, 2, 2, kB, {kA, kC}, {kA, kC}},
      {"ANSI lacks an article above it", {kA, kB, kC}, {kB, kC}, 2, 1, kB, {kA, kC}, {kC}},
      {"ANSI holds one more above it", {kB, kC}, {kA, kB, kC}, 1, 2, kB, {kC}, {kA, kC}},
      {"ANSI lacks it", {kA, kB, kC}, {kA, kC}, 2, 0, kB, {kA, kC}, {kA, kC}},
      {"ASCII lacks it", {kA, kC}, {kA, kB, kC}, 0, 2, kB, {kA, kC}, {kA, kC}},
      {"expired, removed rather than deleted", {kA, kE}, {kA, kE}, 2, 2, kE, {kA}, {kA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Expiry expiry(ascii_of(c.ascii), ansi_of(c.ansi), 3);
    Removal removal = removal_of(c.removed, c.ascii_number, c.ansi_number);
    ASSERT_OK(expiry.expire(&removal));
    EXPECT_EQ(expiry.ascii(), kept_ascii(c.ascii_after));
    EXPECT_EQ(expiry.ansi(), kept_ansi(c.ansi_after));
    EXPECT_EQ(removal.from_ascii, c.ascii_number != 0);
    EXPECT_EQ(removal.from_ansi, c.ansi_number != 0);
    const std::string& out = expiry.console.output;
    for (const Kind kind : {Kind::ascii, Kind::ansi}) {
      const std::string name(kind_name(kind));
      const bool holds = (kind == Kind::ascii ? c.ascii_number : c.ansi_number) != 0;
      EXPECT_EQ(out.find(block(name + " Article removed.")) != std::string::npos, holds) << out;
      const std::string lacks = "Warning: the " + name + " bulletin holds no article posted " +
                                std::string(c.removed.date) +
                                " at 08:15 under that headline; nothing was removed from it.\n";
      EXPECT_EQ(out.find(lacks) != std::string::npos, !holds) << out;
    }
    EXPECT_EQ(out.find(" deleted."), std::string::npos) << out;
    EXPECT_EQ(expiry.paper.ascii.number_copied, static_cast<int>(c.ascii_after.size()));
  }
}

// A bulletin in which the number names another article than the one that
// was numbered (it changed since) loses nothing, and says so.
TEST(CarryOverOldBulletins, TakesOutOnlyTheArticleOfItsNumberAndId) {
  // Number 3 is Gamma in the ASCII bulletin: it keeps every Beta and says so.
  Expiry expiry(ascii_of({kB, kB, kC}), ansi_of({kB, kB, kC}), 3);
  Removal removal = removal_of(kB, 3, 2);
  ASSERT_OK(expiry.expire(&removal));
  EXPECT_FALSE(removal.from_ascii);
  EXPECT_TRUE(removal.from_ansi);
  EXPECT_EQ(expiry.ascii(), kept_ascii({kB, kB, kC}));
  EXPECT_EQ(expiry.ansi(), kept_ansi({kB, kC}));
  EXPECT_NE(expiry.console.output.find("Warning: the ASCII bulletin holds no article"),
            std::string::npos);
  EXPECT_EQ(expiry.console.output.find("Warning: the ANSI bulletin"), std::string::npos);
}

// A replacing removal writes each bulletin's new block where the article
// stood and keeps every other article as it was, also one past its
// keeping days; where one bulletin holds the article alone, the twin of
// the same stamp that the other holds in its place goes with it.
TEST(CarryOverOldBulletins, ReplacesTheNamedArticleInPlaceAndLetsNoneExpire) {
  const Dated mended_beta{"Beta mended", kB.date};
  const std::string new_ascii = "<new ASCII block>\r\n\r\n";
  const std::string new_ansi = "<new ANSI block>\r\n\r\n";
  const struct {
    const char* name;
    std::vector<Dated> ascii, ansi;
    int ascii_number, ansi_number;
    std::optional<Dated> ansi_twin;
    std::string ascii_after, ansi_after;
  } cases[] = {
      {"in step, the last one expired",
       {kA, kB, kE},
       {kA, kB, kE},
       2,
       2,
       std::nullopt,
       kept_ascii({kA}) + new_ascii + kept_ascii({kE}),
       kept_ansi({kA}) + new_ansi + kept_ansi({kE})},
      {"the ANSI bulletin lacks it",
       {kA, kB, kC},
       {kA, kC},
       2,
       0,
       std::nullopt,
       kept_ascii({kA}) + new_ascii + kept_ascii({kC}),
       kept_ansi({kA, kC})},
      {"half mended: the ANSI bulletin holds the other version",
       {kA, kB, kC},
       {kA, mended_beta, kC},
       2,
       2,
       mended_beta,
       kept_ascii({kA}) + new_ascii + kept_ascii({kC}),
       kept_ansi({kA}) + new_ansi + kept_ansi({kC})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Expiry expiry(ascii_of(c.ascii), ansi_of(c.ansi), 3);
    Removal removal = removal_of(kB, c.ascii_number, c.ansi_number);
    removal.replacing = true;
    removal.ascii_block = new_ascii;
    removal.ansi_block = new_ansi;
    if (c.ansi_twin) {
      removal.twin_id = ArticleId{c.ansi_twin->date, "08:15", c.ansi_twin->headline};
      removal.twin_kind = Kind::ansi;
    }
    ASSERT_OK(expiry.expire(&removal));
    EXPECT_EQ(expiry.ascii(), c.ascii_after);
    EXPECT_EQ(expiry.ansi(), c.ansi_after);
    const std::string& out = expiry.console.output;
    EXPECT_NE(out.find(block("ASCII Article replaced.")), std::string::npos) << out;
    EXPECT_EQ(out.find(block("ANSI Article replaced.")) != std::string::npos, c.ansi_number != 0)
        << out;
    EXPECT_EQ(out.find("nothing was replaced in it.\n") != std::string::npos, c.ansi_number == 0)
        << out;
    EXPECT_EQ(out.find(" deleted."), std::string::npos) << out;
  }
  Expiry expiry(ascii_of({kA, kB, kE}), ansi_of({kA, kB, kE}), 3);
  Removal removal = removal_of(kB, 2, 2);
  removal.replacing = true;
  ASSERT_OK(expiry.expire(&removal));
  EXPECT_NE(expiry.console.output.find(block(
                "ASCII Article posted 4 days, past the keeping days: left for the next run.")),
            std::string::npos)
      << expiry.console.output;
}

TEST(CarryOverOldBulletins, RemovingTheLastArticlePlacesTheNotice) {
  Expiry expiry(ascii_of({kA}), std::nullopt, 3);
  Removal removal = removal_of(kA, 1, 0);
  ASSERT_OK(expiry.expire(&removal));
  EXPECT_EQ(expiry.ascii(), kAsciiNotice);
  EXPECT_EQ(expiry.ansi(), kAnsiNotice);
  EXPECT_EQ(expiry.console.output,
            block("ASCII Article removed.") +
                "Warning: the ANSI bulletin holds no article posted 12/21/93 at 08:15 under that "
                "headline; nothing was removed from it.\n" +
                block("Nothing copied: Placing NO NEWS notice."));
}

}  // namespace
}  // namespace kovran

namespace kovran {
namespace {

// An article file, the bar style and colours it was posted with, and when.
struct PostedCase {
  const char* name;
  std::string file;
  int bar_style;
  const char* date;
};

const ColorSequences kPostedColors = {"\x1b[0;31;40m", "\x1b[1;33;41m", "\x1b[1;32;40m",
                                      "\x1b[0;36;40m"};
const ColorSequences kTodaysColors = {"\x1b[1;35;44m", "\x1b[0;37;42m", "\x1b[1;34;47m",
                                      "\x1b[1;36;40m"};

// The bytes posting writes for one article into each bulletin.
struct PostedArticle {
  std::string ascii, ansi;
};

PostedArticle post(const PostedCase& c, const ColorSequences& colors) {
  MemoryFileSystem files;
  files.add_file("ARTICLE.TXT", c.file);
  Newspaper paper;
  paper.bar = select_bar_style(c.bar_style);
  paper.colors = colors;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    bulletin->temp_name = bulletin->kind == Kind::ascii ? "A" : "B";
    bulletin->temp = std::make_unique<DosTextWriter>(
        std::move(files.create_for_writing(bulletin->temp_name, CreateMode::truncate).value()));
  }
  RecordingConsole console;
  std::unique_ptr<ReadableFile> article = std::move(files.open_for_reading("ARTICLE.TXT").value());
  EXPECT_OK(post_article(paper, *article, "ARTICLE.TXT", {{}, c.date, "08:15"}, console));
  EXPECT_OK(paper.ascii.temp->close());
  EXPECT_OK(paper.ansi.temp->close());
  return {*files.content("A"), *files.content("B")};
}

// Articles of every bar style, posted on 12/20/93 but one long expired,
// with colour sequences typed into headlines and bodies, lines longer than
// a chunk, pauses (the more-prompt code) typed into bodies, and bodies that
// do not end in a line end.
std::vector<PostedCase> mixed_articles() {
  const std::string e = "\x1b";
  return {
      {"plain", "Board news\r\nThe board moves.\r\n\r\nSee you there.\r\n", 1, "12/20/93"},
      {"typed colours",
       e + "[1;31mRed" + e + "[0m alert\r\n" + e + "[1;32mGreen from the start\r\n" + "Body " + e +
           "[5mblinks" + e + "[0m here.\r\n",
       2, "12/20/93"},
      {"long lines",
       "Long lines\r\n" + std::string(200, 'a') + "\r\n" + std::string(159, 'b') + "\r\n" +
           std::string(158, 'c') + "\r\n" + std::string(318, 'd') + "\r\n" + std::string(160, 'f'),
       3, "12/20/93"},
      {"empty article file", "", 4, "12/20/93"},
      {"long headline only", "A headline of fifty characters that a bar cuts!!\r\n", 5, "12/20/93"},
      {"a typed colour at and across a chunk's end",
       "Chunk ends\r\n" + std::string(159, 'x') + e + "[1;33mafter\r\n" + std::string(155, 'y') +
           e + "[1;31mz\r\n" + std::string(159, 'w'),
       6, "12/20/93"},
      {"frame glyphs in the headline", "Ends in \xCD\xC6\r\nLast words", 0, "12/20/93"},
      {"a cut inside a typed colour", std::string(42, 'h') + e + "[1;31mXYZ\r\nBody\r\n", 7,
       "12/20/93"},
      {"expired", "Old news\r\nGone.\r\n", 1, "12/01/93"},
      {"a headline quoting a stamp", "As POSTED: 12/01/93 at 09:00\r\nQuote.\r\n", 2, "12/19/93"},
      {"pauses typed into it",
       "Pauses\r\nPress \x05\x10 on\r\n\x05\x10\r\n\x05" + e + "[1;31m\x10\r\n" +
           std::string(159, 'p') + "\x05\x10\r\n\x05\x10",
       3, "12/20/93"},
  };
}

struct PostedBulletins {
  std::string ascii, ansi;
};

// Header, the articles as posted, the more-prompt line.
PostedBulletins bulletins_of(const std::vector<PostedCase>& cases, const ColorSequences& colors) {
  PostedBulletins b{"\x0C\r\n" + kHeaderLine + "\r\n\r\n\r\n",
                    "\x1b[2J\r\n" + kHeaderLine + "\r\n\r\n\r\n"};
  for (const PostedCase& c : cases) {
    const PostedArticle posted = post(c, colors);
    b.ascii += posted.ascii;
    b.ansi += posted.ansi;
  }
  b.ascii += "\x05\x10\r\n";
  b.ansi += colors.article_colors + "\x05\x10\r\n";
  return b;
}

// The same articles as their sysop would have typed them without colour
// sequences: all that an ANSI bulletin rebuilt from the plain ASCII one can
// hold.
std::vector<PostedCase> without_typed_colours(std::vector<PostedCase> cases) {
  for (PostedCase& c : cases) c.file = without_control_sequences(c.file);
  return cases;
}

// An expiry pass in which the lost bulletin is rebuilt from its twin.
Expiry rebuilding(const PostedBulletins& previous, Kind lost) {
  Expiry expiry(lost == Kind::ascii ? std::nullopt : std::optional(previous.ascii),
                lost == Kind::ansi ? std::nullopt : std::optional(previous.ansi));
  Bulletin& missing = lost == Kind::ascii ? expiry.paper.ascii : expiry.paper.ansi;
  const Bulletin& twin = lost == Kind::ascii ? expiry.paper.ansi : expiry.paper.ascii;
  missing.rebuild_from = std::move(expiry.files.open_for_reading(twin.pathname).value());
  return expiry;
}

TEST(CarryOverOldBulletins, RebuildsALostBulletinAsTheUntouchedPairWouldBeCarriedOver) {
  const std::vector<PostedCase> cases = mixed_articles();
  const PostedBulletins previous = bulletins_of(cases, kPostedColors);
  Expiry untouched(previous.ascii, previous.ansi);
  untouched.paper.colors = kPostedColors;
  ASSERT_OK(untouched.expire());
  // Every case is carried over but the expired one.
  ASSERT_EQ(untouched.paper.ascii.number_copied, static_cast<int>(cases.size()) - 1);
  ASSERT_EQ(untouched.paper.ansi.number_copied, static_cast<int>(cases.size()) - 1);
  const PostedBulletins plain = bulletins_of(without_typed_colours(cases), kPostedColors);
  Expiry untouched_plain(plain.ascii, plain.ansi);
  untouched_plain.paper.colors = kPostedColors;
  ASSERT_OK(untouched_plain.expire());
  ASSERT_EQ(untouched_plain.ascii(), untouched.ascii());

  for (const Kind lost : {Kind::ascii, Kind::ansi}) {
    SCOPED_TRACE(kind_name(lost));
    Expiry expiry = rebuilding(previous, lost);
    expiry.paper.colors = kPostedColors;
    ASSERT_OK(expiry.expire());
    EXPECT_EQ(expiry.ascii(), untouched.ascii());
    EXPECT_EQ(expiry.ansi(), lost == Kind::ansi ? untouched_plain.ansi() : untouched.ansi());
    EXPECT_EQ(expiry.console.output, untouched.console.output);
    EXPECT_EQ(expiry.paper.ascii.number_copied, untouched.paper.ascii.number_copied);
    EXPECT_EQ(expiry.paper.ansi.number_copied, untouched.paper.ansi.number_copied);
  }
  // Each article alone, so that a failure names it.
  for (const PostedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PostedBulletins one = bulletins_of({c}, kPostedColors);
    Expiry pair(one.ascii, one.ansi);
    pair.paper.colors = kPostedColors;
    ASSERT_OK(pair.expire());
    const PostedBulletins one_plain = bulletins_of(without_typed_colours({c}), kPostedColors);
    Expiry plain_pair(one_plain.ascii, one_plain.ansi);
    plain_pair.paper.colors = kPostedColors;
    ASSERT_OK(plain_pair.expire());
    for (const Kind lost : {Kind::ascii, Kind::ansi}) {
      SCOPED_TRACE(kind_name(lost));
      Expiry expiry = rebuilding(one, lost);
      expiry.paper.colors = kPostedColors;
      ASSERT_OK(expiry.expire());
      EXPECT_EQ(expiry.ascii(), pair.ascii());
      EXPECT_EQ(expiry.ansi(), lost == Kind::ansi ? plain_pair.ansi() : pair.ansi());
    }
  }
}

// A rebuilt ANSI bulletin takes today's colours, but the glyphs of the
// bar style each article was posted in; the ASCII one has no colours, not
// even those the sysop typed.
TEST(CarryOverOldBulletins, RebuildsTheAnsiBulletinInTodaysColours) {
  const std::vector<PostedCase> cases = mixed_articles();
  const PostedBulletins previous = bulletins_of(cases, kPostedColors);
  const PostedBulletins today = bulletins_of(without_typed_colours(cases), kTodaysColors);
  Expiry expected(today.ascii, today.ansi);
  ASSERT_OK(expected.expire());

  Expiry expiry = rebuilding(previous, Kind::ansi);
  expiry.paper.colors = kTodaysColors;
  ASSERT_OK(expiry.expire());
  EXPECT_EQ(expiry.ansi(), expected.ansi());
  EXPECT_EQ(expiry.ascii(), expected.ascii());
  EXPECT_NE(expiry.ansi().find(kTodaysColors.article_colors), std::string::npos);
  EXPECT_EQ(expiry.ansi().find(kPostedColors.article_colors), std::string::npos);
}

// A lost bulletin rebuilt from its twin gets the replacement where the
// twin's article stood, as the twin does.
TEST(CarryOverOldBulletins, ReplacesTheArticleInABulletinRebuiltFromItsTwin) {
  const std::vector<PostedCase> cases = mixed_articles();
  const PostedBulletins previous = bulletins_of({cases[0], cases[1]}, kPostedColors);
  const PostedBulletins first = bulletins_of({cases[0]}, kPostedColors);
  Expiry only_first = rebuilding(first, Kind::ansi);
  only_first.paper.colors = kPostedColors;
  ASSERT_OK(only_first.expire());

  Expiry expiry = rebuilding(previous, Kind::ansi);
  expiry.paper.colors = kPostedColors;
  Result<std::unique_ptr<ReadableFile>> again = expiry.files.open_for_reading("NEWS.ASC");
  ASSERT_OK(again.status());
  ArticleId second;
  ASSERT_OK(scan_articles(*again.value(), Kind::ascii, expiry.today, kDefaultMorePromptCode,
                          [&](const ArticleEntry& e) {
                            if (e.number == 2) second = e.id;
                            return true;
                          }));
  Removal removal;
  removal.article.number = 2;
  removal.article.id = second;
  removal.article.ascii_number = 2;
  removal.replacing = true;
  removal.ascii_block = "<new ASCII block>\r\n\r\n";
  removal.ansi_block = "<new ANSI block>\r\n\r\n";
  ASSERT_OK(expiry.expire(&removal));
  EXPECT_TRUE(removal.from_ascii);
  EXPECT_TRUE(removal.from_ansi);
  EXPECT_EQ(expiry.ansi(), only_first.ansi() + removal.ansi_block);
  EXPECT_TRUE(expiry.ascii().ends_with(removal.ascii_block)) << expiry.ascii();
}

TEST(CarryOverOldBulletins, RebuildingPlacesTheNoticeAndFailsOnlyTheRebuiltBulletin) {
  // Only an expired article: both get the notice, the rebuilt one too.
  const PostedBulletins expired = bulletins_of({mixed_articles()[8]}, kPostedColors);
  for (const Kind lost : {Kind::ascii, Kind::ansi}) {
    Expiry expiry = rebuilding(expired, lost);
    ASSERT_OK(expiry.expire());
    EXPECT_EQ(expiry.ascii(), kAsciiNotice);
    EXPECT_EQ(expiry.ansi(), kAnsiNotice);
    EXPECT_EQ(expiry.console.output, block("ASCII Article deleted.") +
                                         block("ANSI Article deleted.") +
                                         block("Nothing copied: Placing NO NEWS notice."));
  }
  // The ANSI bulletin's own pass reads first here; its twin's read fails.
  const PostedBulletins kept = bulletins_of({mixed_articles()[0]}, kPostedColors);
  Expiry expiry = rebuilding(kept, Kind::ansi);
  expiry.files.fail_from(expiry.files.operation_count() + 3, false);
  const Status status = expiry.expire();
  EXPECT_TRUE(expiry.files.failed());
  EXPECT_EQ(status.message(), "File Error: Error occured trying to read NEWS.ASC!\n");
  EXPECT_TRUE(expiry.paper.ascii.publishable);
  EXPECT_FALSE(expiry.paper.ansi.publishable);
  EXPECT_EQ(expiry.console.output, block("ASCII Article posted 1 days with 2 before deletion."));
}

}  // namespace
}  // namespace kovran
