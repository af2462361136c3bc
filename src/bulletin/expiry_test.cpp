#include "bulletin/expiry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

constexpr const char* kBarColors = "\x1b[1;36;44m";
constexpr const char* kArticleColors = "\x1b[0;37;40m";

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

std::string block(const std::string& text) { return " \xFE " + text + "\n"; }

// The expiry pass over previous bulletins in memory, into empty NEWSTEMP files.
struct Expiry {
  Expiry(std::optional<std::string> ascii_old, std::optional<std::string> ansi_old,
         int keepdays = 3, bool adding = false, LocalTime today = {1993, 12, 21, 10, 7, 0}) {
    this->adding = adding;
    this->keepdays = static_cast<std::int16_t>(keepdays);
    this->today = today;
    paper.bar = select_bar_style(6);
    paper.colors = {kBarColors, "\x1b[1;37;44m", "\x1b[1;33;44m", kArticleColors};
    paper.ascii.pathname = "NEWS.ASC";
    paper.ansi.pathname = "NEWS.ANS";
    paper.ascii.temp_name = "NEWSTEMP.ASC";
    paper.ansi.temp_name = "NEWSTEMP.ANS";
    if (ascii_old) files.add_file("NEWS.ASC", *ascii_old);
    if (ansi_old) files.add_file("NEWS.ANS", *ansi_old);
    for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      Result<std::unique_ptr<ReadableFile>> old = files.open_for_reading(bulletin->pathname);
      if (old.ok()) bulletin->old = std::move(old.value());
      bulletin->temp = std::make_unique<DosTextWriter>(
          std::move(files.create_for_writing(bulletin->temp_name, CreateMode::truncate).value()));
    }
  }

  Status expire(Removal* removal = nullptr) {
    Status status = delete_scheme(paper, keepdays, today, adding, console, removal);
    EXPECT_FALSE(paper.ascii.old) << "the previous ASCII bulletin is still open";
    EXPECT_FALSE(paper.ansi.old) << "the previous ANSI bulletin is still open";
    for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      EXPECT_OK(bulletin->temp->close());
    }
    return status;
  }

  std::string ascii() const { return files.content("NEWSTEMP.ASC").value_or("<missing>"); }
  std::string ansi() const { return files.content("NEWSTEMP.ANS").value_or("<missing>"); }

  MemoryFileSystem files;
  RecordingConsole console;
  Newspaper paper;
  std::int16_t keepdays = 0;
  LocalTime today;
  bool adding = false;
};

TEST(DeleteScheme, KeepsArticlesWithinKeepingDaysAndDropsOlderOnesWhole) {
  // Today is 12/21/93; the articles are 0, 3 and 4 days old.
  Expiry expiry(ascii_article("Today", "12/21/93") + ascii_article("Three", "12/18/93") +
                    ascii_article("Four", "12/17/93"),
                ansi_article("Today", "12/21/93") + ansi_article("Three", "12/18/93") +
                    ansi_article("Four", "12/17/93"));
  ASSERT_OK(expiry.expire());
  EXPECT_EQ(expiry.ascii(),
            ascii_article("Today", "12/21/93") + ascii_article("Three", "12/18/93"));
  EXPECT_EQ(expiry.ansi(), ansi_article("Today", "12/21/93") + ansi_article("Three", "12/18/93"));
  EXPECT_EQ(expiry.console.output,
            block("ASCII Article posted 0 days with 3 before deletion.") +
                block("ASCII Article posted 3 days with 0 before deletion.") +
                block("ASCII Article deleted.") +
                block("ANSI Article posted 0 days with 3 before deletion.") +
                block("ANSI Article posted 3 days with 0 before deletion.") +
                block("ANSI Article deleted."));
  EXPECT_EQ(expiry.paper.ascii.number_copied, 2);
  EXPECT_EQ(expiry.paper.ansi.number_copied, 2);
}

TEST(DeleteScheme, LeapYearArticleDoesNotChangeTheAgeOfTheNextOne) {
  // 02/20/92 to 03/01/93 crosses 02/29/92; 02/20/93 to 03/01/93 does not.
  const std::string bulletin = ascii_article("Old", "02/20/92") + ascii_article("New", "02/20/93");
  Expiry expiry(bulletin, bulletin, 400, true, {1993, 3, 1, 9, 0, 0});
  ASSERT_OK(expiry.expire());
  EXPECT_EQ(expiry.console.output,
            block("ASCII Article posted 375 days with 25 before deletion.") +
                block("ASCII Article posted 9 days with 391 before deletion.") +
                block("ANSI Article posted 375 days with 25 before deletion.") +
                block("ANSI Article posted 9 days with 391 before deletion."));
  EXPECT_EQ(expiry.ascii(), bulletin);
}

TEST(DeleteScheme, DropsEverythingAboveTheFirstArticleAndEveryMorePromptLine) {
  const std::string ascii_header =
      "\x0C\r\n -=- Kovran Version 1.10 =-=  -=- \r\n\r\nExtra info line\r\n\r\n\r\n";
  const std::string ansi_header =
      "\x1b[2J\r\n -=- Kovran Version 1.10 =-=  -=- \r\n\r\nExtra info line\r\n\r\n\r\n";
  Expiry expiry(ascii_header + kAsciiNotice + ascii_article("First", "12/20/93") + "\x05\x10\r\n" +
                    ascii_article("Second", "12/19/93") + "\x05\x10\r\n",
                ansi_header + kAnsiNotice + ansi_article("First", "12/20/93") + kArticleColors +
                    "\x05\x10\r\n" + ansi_article("Second", "12/19/93") + kArticleColors +
                    "\x05\x10\r\n");
  ASSERT_OK(expiry.expire());
  EXPECT_EQ(expiry.ascii(),
            ascii_article("First", "12/20/93") + ascii_article("Second", "12/19/93"));
  EXPECT_EQ(expiry.ansi(), ansi_article("First", "12/20/93") + ansi_article("Second", "12/19/93"));
  EXPECT_EQ(expiry.console.output,
            block("ASCII Article posted 1 days with 2 before deletion.") +
                block("ASCII Article posted 2 days with 1 before deletion.") +
                block("ANSI Article posted 1 days with 2 before deletion.") +
                block("ANSI Article posted 2 days with 1 before deletion."));
}

// Only a bar line starts an article: a body line that quotes a stamp, with
// or without a real date, is part of the article above.
TEST(DeleteScheme, BodyLineQuotingAStampBelongsToTheArticleAbove) {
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

struct NoticeCase {
  const char* name;
  std::optional<std::string> ascii_old;
  std::optional<std::string> ansi_old;
  bool adding;
  std::string ascii;  // the new bulletins as the pass leaves them
  std::string ansi;
  std::string console;
};

TEST(DeleteScheme, PlacesTheNoticeInEachBulletinThatReceivedNothingInAMaintenanceRun) {
  const std::string ascii_expired = ascii_article("Expired", "12/01/93");
  const std::string ansi_expired = ansi_article("Expired", "12/01/93");
  const std::string ascii_kept = ascii_article("Kept", "12/20/93");
  const std::string ansi_kept = ansi_article("Kept", "12/20/93");
  const std::string notice_message = block("Nothing copied: Placing NO NEWS notice.");
  const NoticeCase cases[] = {
      {"maintenance over expired articles", ascii_expired, ansi_expired, false, kAsciiNotice,
       kAnsiNotice,
       block("ASCII Article deleted.") + block("ANSI Article deleted.") + notice_message},
      {"posting over expired articles", ascii_expired, ansi_expired, true, "", "",
       block("ASCII Article deleted.") + block("ANSI Article deleted.")},
      {"no previous bulletins", std::nullopt, std::nullopt, false, kAsciiNotice, kAnsiNotice,
       notice_message},
      {"only the ASCII bulletin", ascii_kept, std::nullopt, false, ascii_kept, kAnsiNotice,
       block("ASCII Article posted 1 days with 2 before deletion.") + notice_message},
      {"only the ANSI bulletin", std::nullopt, ansi_kept, false, kAsciiNotice, ansi_kept,
       block("ANSI Article posted 1 days with 2 before deletion.") + notice_message},
      {"only the ASCII bulletin, posting", ascii_kept, std::nullopt, true, ascii_kept, "",
       block("ASCII Article posted 1 days with 2 before deletion.")},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expiry expiry(c.ascii_old, c.ansi_old, 3, c.adding);
    ASSERT_OK(expiry.expire());
    EXPECT_EQ(expiry.ascii(), c.ascii);
    EXPECT_EQ(expiry.ansi(), c.ansi);
    EXPECT_EQ(expiry.console.output, c.console);
  }
}

TEST(DeleteScheme, KeepsAnArticleDatedAfterToday) {
  // 12/22/93 seen on 12/21/93 would be 1893, more days back than a 16-bit count holds.
  Expiry expiry(ascii_article("Ahead", "12/22/93"), ansi_article("Ahead", "12/22/93"));
  ASSERT_OK(expiry.expire());
  EXPECT_EQ(expiry.ascii(), ascii_article("Ahead", "12/22/93"));
  EXPECT_EQ(expiry.ansi(), ansi_article("Ahead", "12/22/93"));
  // Carried over, so no notice.
  EXPECT_EQ(expiry.console.output, block("ASCII Article dated after today: kept.") +
                                       block("ANSI Article dated after today: kept."));
}

TEST(DeleteScheme, CopiesBothChunksOfALongLineAndMissesAMarkerSplitBetweenThem) {
  // 170 characters: chunks of 159 and 11. The second line's marker starts at
  // 155, so neither of its chunks holds all of "POSTED:".
  const std::string long_line = std::string(kArticleColors) + std::string(160, 'w') + "\r\n";
  const std::string split_marker = std::string(155, 's') + "POSTED: 12/20/93 at 10:00\r\n";
  const std::string ansi = ansi_article("Long", "12/20/93") + long_line + split_marker;
  Expiry expiry(std::nullopt, ansi, 3, true);
  ASSERT_OK(expiry.expire());
  EXPECT_EQ(expiry.ansi(), ansi);
  EXPECT_EQ(expiry.console.output, block("ANSI Article posted 1 days with 2 before deletion."));
}

TEST(DeleteScheme, ReadFailureSpoilsThatBulletinOnly) {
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
TEST(DeleteScheme, NoNoticeForABulletinThatWillNotBePublished) {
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
TEST(DeleteScheme, EndsAKeptLastLineThatHasNoLineEnd) {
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

// An article's first line holding the code (a bar line made by hand, or by
// an old version) keeps the article together; blanks keep the line's
// length, so the next run cuts it into the same chunks.
TEST(DeleteScheme, KeepsAnArticleWhoseFirstLineHoldsTheMorePromptCode) {
  const std::string previous =
      "POSTED: 12/19/93 at 10:00\xC6\xCD\xCD\r\nFirst body\r\n"
      "\x05\x10News\x05\x05\x10\x10 POSTED: 12/20/93 at 10:00\xC6\xCD\xCD\r\nSecond body\r\n"
      "\x05\x10\r\n";
  Expiry expiry(previous, previous);
  ASSERT_OK(expiry.expire());
  const std::string kept =
      "POSTED: 12/19/93 at 10:00\xC6\xCD\xCD\r\nFirst body\r\n"
      "  News\x05  \x10 POSTED: 12/20/93 at 10:00\xC6\xCD\xCD\r\nSecond body\r\n";
  EXPECT_EQ(expiry.ascii(), kept);
  EXPECT_EQ(expiry.ansi(), kept);
  EXPECT_EQ(expiry.console.output,
            block("ASCII Article posted 2 days with 1 before deletion.") +
                block("ASCII Article posted 1 days with 2 before deletion.") +
                block("ANSI Article posted 2 days with 1 before deletion.") +
                block("ANSI Article posted 1 days with 2 before deletion."));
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

// The article is found in each bulletin by its stamp and headline: the
// ANSI bulletin may be out of step with the ASCII one that numbered it.
TEST(DeleteScheme, RemovesTheNamedArticleFromEachBulletinThatHoldsIt) {
  const struct {
    const char* name;
    std::vector<Dated> ascii, ansi;
    int number;  // in the ASCII bulletin
    Dated removed;
    std::vector<Dated> ascii_after, ansi_after;
    bool from_ansi;
  } cases[] = {
      {"in step", {kA, kB, kC}, {kA, kB, kC}, 2, kB, {kA, kC}, {kA, kC}, true},
      {"ANSI lacks an article above it", {kA, kB, kC}, {kB, kC}, 2, kB, {kA, kC}, {kC}, true},
      {"ANSI holds one more above it", {kB, kC}, {kA, kB, kC}, 1, kB, {kC}, {kA, kC}, true},
      {"ANSI lacks it", {kA, kB, kC}, {kA, kC}, 2, kB, {kA, kC}, {kA, kC}, false},
      {"expired, removed rather than deleted", {kA, kE}, {kA, kE}, 2, kE, {kA}, {kA}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Expiry expiry(ascii_of(c.ascii), ansi_of(c.ansi), 3);
    Removal removal{Kind::ascii, c.number, {c.removed.date, "08:15", c.removed.headline}};
    ASSERT_OK(expiry.expire(&removal));
    EXPECT_EQ(expiry.ascii(), kept_ascii(c.ascii_after));
    EXPECT_EQ(expiry.ansi(), kept_ansi(c.ansi_after));
    EXPECT_TRUE(removal.from_ascii);
    EXPECT_EQ(removal.from_ansi, c.from_ansi);
    const std::string& out = expiry.console.output;
    EXPECT_NE(out.find(block("ASCII Article removed.")), std::string::npos) << out;
    EXPECT_EQ(out.find(block("ANSI Article removed.")) != std::string::npos, c.from_ansi) << out;
    EXPECT_EQ(out.find(" deleted."), std::string::npos) << out;
    const std::string lacks = "Warning: the ANSI bulletin holds no article posted " +
                              std::string(c.removed.date) +
                              " at 08:15 under that headline; nothing was removed from it.\n";
    EXPECT_EQ(out.find(lacks) != std::string::npos, !c.from_ansi) << out;
    EXPECT_EQ(expiry.paper.ascii.number_copied, static_cast<int>(c.ascii_after.size()));
  }
}

// Two articles with one stamp and headline (posted twice in a minute): the
// one taken out of the other bulletin has as many of them above it.
TEST(DeleteScheme, TellsArticlesWithTheSameStampAndHeadlineApartByOrder) {
  const Dated b2{"Beta", "12/20/93"};
  const struct {
    std::vector<Dated> ascii, ansi;
    int number;
    std::vector<Dated> ansi_after;
    int same_id_above;
  } cases[] = {
      {{kB, b2, kC}, {kA, kB, b2, kC}, 2, {kA, kB, kC}, 1},
      {{kB, b2, kC}, {kA, kB, b2, kC}, 1, {kA, b2, kC}, 0},
  };
  for (const auto& c : cases) {
    Expiry expiry(ascii_of(c.ascii), ansi_of(c.ansi), 3);
    Removal removal{Kind::ascii, c.number, {"12/20/93", "08:15", "Beta"}};
    ASSERT_OK(expiry.expire(&removal));
    EXPECT_EQ(removal.same_id_above, c.same_id_above);
    EXPECT_TRUE(removal.from_ansi);
    EXPECT_EQ(expiry.ansi(), kept_ansi(c.ansi_after));
  }
  // The ASCII bulletin's number decides, not only the id: number 3 is Gamma.
  // Nothing was met there, so the ANSI bulletin loses no Beta either.
  Expiry expiry(ascii_of({kB, kB, kC}), ansi_of({kB, kB, kC}), 3);
  Removal removal{Kind::ascii, 3, {"12/20/93", "08:15", "Beta"}};
  ASSERT_OK(expiry.expire(&removal));
  EXPECT_FALSE(removal.from_ascii);
  EXPECT_FALSE(removal.from_ansi);
  EXPECT_EQ(expiry.ascii(), kept_ascii({kB, kB, kC}));
  EXPECT_EQ(expiry.ansi(), kept_ansi({kB, kB, kC}));
  EXPECT_NE(expiry.console.output.find("Warning: the ASCII bulletin holds no article"),
            std::string::npos);
  EXPECT_EQ(expiry.console.output.find("Warning: the ANSI bulletin"), std::string::npos);
}

TEST(DeleteScheme, RemovingTheLastArticlePlacesTheNotice) {
  Expiry expiry(ascii_of({kA}), std::nullopt, 3);
  Removal removal{Kind::ascii, 1, {"12/21/93", "08:15", "Alpha"}};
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
