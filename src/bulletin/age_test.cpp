#include "bulletin/age.h"

#include <gtest/gtest.h>

#include <string>

#include "bulletin/layout.h"
#include "style/bar_style.h"

namespace kovran {
namespace {

LocalTime day(int year, int month, int day_of_month) {
  return LocalTime{year, month, day_of_month, 10, 7, 0};
}

// An ASCII bar line as a bulletin holds it, posted on `date`.
std::string bar_line(const std::string& date) {
  return compose_bar_line(Kind::ascii, select_bar_style(1), ColorSequences(), "Board news", date,
                          "10:07");
}

TEST(ArticleAge, CountsCalendarDaysBackToThePostingDate) {
  const struct {
    const char* posted;
    LocalTime today;
    int age;
  } cases[] = {
      {"03/01/93", day(1993, 3, 1), 0},
      {"02/28/93", day(1993, 3, 1), 1},
      {"12/30/93", day(1994, 1, 2), 3},
      {"12/31/99", day(2000, 1, 1), 1},
      {"01/01/00", day(2000, 1, 1), 0},
      {"02/20/92", day(1992, 3, 1), 10},
      {"02/20/93", day(1993, 3, 1), 9},
      // A leap-year article first, then one from an ordinary year: the
      // second must not inherit a 29-day February.
      {"02/20/92", day(1993, 3, 1), 375},
      {"02/20/93", day(1993, 3, 1), 9},
      {"02/29/28", day(2028, 3, 1), 1},
      {"02/20/24", day(2024, 3, 1), 10},
      // 400 days over two Februaries; the leap one is the first, then the second.
      {"02/01/92", day(1993, 3, 7), 400},
      {"02/01/95", day(1996, 3, 7), 400},
      // The latest such year on or before today: 27 is last century in 2026.
      {"12/31/27", day(2026, 12, 21), 36150},
      {"12/21/26", day(2026, 12, 21), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.posted << " on " << c.today.year << "-" << c.today.month
                                      << "-" << c.today.day);
    const std::optional<int> age = article_age(bar_line(c.posted), c.today);
    ASSERT_TRUE(age.has_value());
    EXPECT_EQ(*age, c.age);
  }
}

TEST(ArticleAge, DoesNotExamineTheSeparators) {
  EXPECT_EQ(article_age("POSTED: 02-28-93 at 10:07", day(1993, 3, 1)), 1);
  EXPECT_EQ(article_age("POSTED: 02x28x93", day(1993, 3, 1)), 1);
}

TEST(ArticleAge, PutsADateAfterTodayBeyondTheLargestAge) {
  for (const char* posted : {"03/02/93", "12/31/93"}) {
    SCOPED_TRACE(posted);
    const std::optional<int> age = article_age(bar_line(posted), day(1993, 3, 1));
    ASSERT_TRUE(age.has_value());
    EXPECT_GT(*age, kMaxAge);
  }
}

TEST(ArticleAge, GivesNothingForDatesThatDoNotExist) {
  const struct {
    const char* posted;
    LocalTime today;
  } cases[] = {
      {"13/01/93", day(1993, 3, 1)}, {"02/30/93", day(1993, 3, 1)},
      {"00/10/93", day(1993, 3, 1)}, {"03/00/93", day(1993, 3, 1)},
      {"04/31/93", day(1993, 5, 1)}, {"02/29/27", day(2028, 3, 1)},
      {"0A/01/93", day(1993, 3, 1)}, {" 3/01/93", day(1993, 3, 1)},
      {"+3/01/93", day(1993, 3, 1)}, {"03/01/9 ", day(1993, 3, 1)},
      {"03/-1/93", day(1993, 3, 1)}, {"\xB3\xB3/01/93", day(1993, 3, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted);
    EXPECT_EQ(article_age(bar_line(c.posted), c.today), std::nullopt);
  }
}

TEST(ArticleAge, GivesNothingWithoutACompleteMarkerAndDate) {
  const LocalTime today = day(1993, 3, 1);
  for (const std::string line :
       {"", "Board news of 03/01/93", "POSTED 03/01/93 at 10:07", "posted: 03/01/93 at 10:07",
        "POSTED:", "POSTED: 03/01/9", "text POSTED: 03/01/"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(article_age(line, today), std::nullopt);
  }
  // Sixteen characters from the marker on is just enough.
  EXPECT_EQ(article_age("POSTED: 03/01/93", today), 0);
}

TEST(ArticleAge, UsesTheLastMarkerThatCarriesARealDate) {
  const LocalTime today = day(1993, 3, 1);
  EXPECT_EQ(article_age("POSTED: 02/28/93 at 10:07 POSTED: soon!", today), 1);
  EXPECT_EQ(article_age("POSTED: 02/27/93 POSTED: 02/30/93", today), 2);
  EXPECT_EQ(article_age("POSTED: 02/27/93 POSTED: 02/28/93", today), 1);
  EXPECT_EQ(article_age("POSTED: soon! POSTED: 02/28/93 at 10:07", today), 1);
  EXPECT_EQ(article_age("POSTED: 02/28/93 PPPP POSTED:PPPPPPPPP", today), 1);
  EXPECT_EQ(article_age("POSTED:POSTED: 02/27/93", today), 2);
  EXPECT_EQ(article_age("PPOSTED: 02/27/93", today), 2);
}

// A headline that quotes a posting stamp must not date its own article.
TEST(ArticleAge, ABarLineIsDatedByItsStampNotByItsHeadline) {
  const std::string line = compose_bar_line(Kind::ascii, select_bar_style(1), ColorSequences(),
                                            "POSTED: 03/14/92 at 10:00", "02/20/93", "09:15");
  EXPECT_EQ(article_age(line, day(1993, 3, 1)), 9);
}

TEST(ArticleAge, FindsTheMarkerInsideAColouredBarLine) {
  ColorSequences colors;
  colors.bar_colors = "\x1b[1;36;44m";
  colors.headline_colors = "\x1b[1;37;44m";
  colors.datetime_colors = "\x1b[1;33;44m";
  const std::string ansi = compose_bar_line(Kind::ansi, select_bar_style(2), colors,
                                            "Elections: the results", "02/20/93", "09:15");
  ASSERT_GT(ansi.find("POSTED:"), 40u);
  EXPECT_EQ(article_age(ansi, day(1993, 3, 1)), 9);
  // A body line that mentions the marker in passing still dates the line.
  EXPECT_EQ(article_age("As POSTED: 02/26/93 in the minutes", day(1993, 3, 1)), 3);
}

}  // namespace
}  // namespace kovran
