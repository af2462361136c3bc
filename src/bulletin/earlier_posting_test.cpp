/*
 * Checks which old articles EarlierPosting takes for the new one, and which stamp it reports. The
 * cases are tables of made-up bulletins: expect_found() hands each to found_in(), which reads it
 * twice, cut up differently, and turns the result into a string. The fixtures share their bar
 * glyphs and body lines, so a case differs from the new block only in what it is about. The last
 * test reads from a file system in memory and also checks the wording of the warning.
 */
#include "bulletin/earlier_posting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "platform/version.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kHeaderLine;

// The stamp is kToday's minute and no bulletin below carries it, so each match shows that the
// stamp is left out of the comparison.
const std::string kBar = "\xC4\xC4\xB4News\xC3\xC4\xB4POSTED: 12/21/26 at 10:07\xC3\xC4\xC4";
// Line ends are "\n" here, as EarlierPosting takes its block, while most of the bulletins have
// "\r\n".
const std::string kBlock = kBar + "\n\nOne\nTwo\n\n";

// Must keep the glyphs of kBar. With the default headline and a 17-character stamp the bar is as
// long as kBar, which the LF case relies on when it cuts the line ends off with substr().
std::string bar_of(const std::string& stamp, const std::string& headline = "News") {
  return "\xC4\xC4\xB4" + headline + "\xC3\xC4\xB4POSTED: " + stamp + "\xC3\xC4\xC4\r\n\r\n";
}

const std::string kHeader = kHeaderLine + "\r\n\r\n\r\n";

const LocalTime kToday{2026, 12, 21, 10, 7, 0};

std::string found_in(const std::string& bulletin, const std::string& block = kBlock) {
  EarlierPosting earlier(block, kToday, kDefaultMorePromptCode);
  // In small pieces, as a reader may get them.
  testing::SlowReader pieces(bulletin, 3);
  EXPECT_OK(earlier.read(pieces));
  // Whole, as a large read gives it, the same.
  EarlierPosting at_once(block, kToday, kDefaultMorePromptCode);
  // One more than the size, so that the empty bulletin still gets a piece length of 1, not 0.
  testing::SlowReader whole(bulletin, bulletin.size() + 1);
  EXPECT_OK(at_once.read(whole));
  EXPECT_EQ(at_once.found(), earlier.found());
  return earlier.found().value_or("<none>");
}

const std::string kSame = bar_of("12/20/26 at 10:00") + "One\r\nTwo\r\n\r\n";
// "Three" shares its first letter with "Two", so the mismatch comes inside the line, not at its
// start.
const std::string kOther = bar_of("12/19/26 at 09:00") + "One\r\nThree\r\n\r\n";
const std::string kMore = "\x05\x10\r\n";

struct Case {
  const char* name;
  std::string bulletin;
  std::string found;
};

void expect_found(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(found_in(c.bulletin), c.found) << c.name;
  }
}

TEST(EarlierPosting, FindsTheSameHeadlineAndBodyWhateverTheStamp) {
  // Matches the block just as kSame does. With both in a bulletin the upper one is reported: once
  // found() is set, wants_text() is false.
  const std::string older = bar_of("12/01/26 at 08:00") + "One\r\nTwo\r\n\r\n";
  expect_found({
      {"last in the bulletin", kHeader + kOther + kSame, "12/20/26 at 10:00"},
      {"before the more prompt", kHeader + kSame + kMore, "12/20/26 at 10:00"},
      {"the newest of two", kHeader + kSame + older + kMore, "12/20/26 at 10:00"},
      {"before another article", kHeader + kOther + older + kOther, "12/01/26 at 08:00"},
      {"another body", kHeader + kOther + kMore, "<none>"},
      {"another headline",
       kHeader + bar_of("12/20/26 at 10:00", "Nexs") + "One\r\nTwo\r\n\r\n" + kMore, "<none>"},
      {"a longer body that begins alike",
       kHeader + bar_of("12/20/26 at 10:00") + "One\r\nTwo\r\n\r\nThree\r\n\r\n" + kMore, "<none>"},
      {"a shorter body", kHeader + bar_of("12/20/26 at 10:00") + "One\r\n\r\n" + kMore, "<none>"},
      {"LF line ends",
       "x\n" + bar_of("12/20/26 at 10:00").substr(0, kBar.size()) + "\n\nOne\nTwo\n\n",
       "12/20/26 at 10:00"},
      {"after a Ctrl-Z nothing counts", kHeader + "\x1a" + kSame, "<none>"},
      {"an empty bulletin", "", "<none>"},
      {"after a line longer than any of ours",
       kHeader + std::string(10000, 'x') + "\r\n" + kOther + kSame, "12/20/26 at 10:00"},
      {"a body line that only begins alike",
       kHeader + bar_of("12/20/26 at 10:00") + "One" + std::string(5000, ' ') + "\r\nTwo\r\n\r\n",
       "<none>"},
  });
}

// The articles are the ones the carry-over finds: a line opens one only as
// a bar line ends, with a real date, and in the chunks the carry-over
// reads; a line with the more-prompt code is dropped.
TEST(EarlierPosting, FindsTheArticlesTheCarryOverFinds) {
  // The quoted stamp lacks a bar's end, so it lengthens kSame's body, which then no longer
  // matches. The run of kTextChunk x's fills one chunk exactly, so the bar line after it starts a
  // chunk of its own.
  expect_found({
      {"a body line that quotes a stamp goes on the body",
       kHeader + kSame + "POSTED: 12/01/26 at 08:00\r\n\r\n" + kOther, "<none>"},
      {"a bar line whose date is no day opens no article",
       kHeader + kOther + bar_of("13/45/26 at 10:00") + "One\r\nTwo\r\n\r\n", "<none>"},
      {"a line after the more prompt goes on the body", kHeader + kSame + kMore + "Four\r\n",
       "<none>"},
      {"a line with the more-prompt code inside the body is dropped",
       kHeader + bar_of("12/20/26 at 10:00") + "One\r\n\x05\x10\r\nTwo\r\n\r\n" + kOther,
       "12/20/26 at 10:00"},
      {"a body line that holds the code among text is compared",
       kHeader + bar_of("12/20/26 at 10:00") + "One\r\nPress \x05\x10 on\r\nTwo\r\n\r\n" + kOther,
       "<none>"},
      {"a bar line after a whole chunk on its line opens one",
       kHeader + std::string(kTextChunk, 'x') + kSame, "12/20/26 at 10:00"},
  });
  // A pause typed into the article is part of what it was posted as.
  EXPECT_EQ(found_in(kHeader + bar_of("12/20/26 at 10:00") + "One\r\nPress \x05\x10 on\r\n\r\n",
                     kBar + "\n\nOne\nPress \x05\x10 on\n\n"),
            "12/20/26 at 10:00");
  // The carry-over gives a last line without its line end one.
  EXPECT_EQ(found_in(kHeader + bar_of("12/20/26 at 10:00") + "One\r\nTwo", kBar + "\n\nOne\nTwo\n"),
            "12/20/26 at 10:00");
  // The line end supplied makes this "Tw\n", which is not "Two\n": a body that is only a beginning
  // of the block's does not count.
  EXPECT_EQ(found_in(kHeader + bar_of("12/20/26 at 10:00") + "One\r\nTw", kBar + "\n\nOne\nTwo\n"),
            "<none>");
}

TEST(EarlierPosting, ReadsABulletinFileThroughOnItsOwn) {
  MemoryFileSystem files;
  files.add_file("NEWS.ASC", kHeader + bar_of("12/20/26 at 10:00") + "One\r\nTwo\r\n\r\n");
  EarlierPosting earlier(kBlock, kToday, kDefaultMorePromptCode);
  // Stops the test if the read fails, as the result would then say nothing about matching.
  ASSERT_OK(earlier.read(*files.open_for_reading("NEWS.ASC").value()));
  EXPECT_EQ(earlier.found(), "12/20/26 at 10:00");
  EXPECT_EQ(posted_before_warning(*earlier.found()),
            "Warning: an article with the same headline and body is in the bulletin already, "
            "posted before on 12/20/26 at 10:00; it is posted again.\n");
}

}  // namespace
}  // namespace kovran
