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
                          "10:07", kDefaultMorePromptCode);
}

// The age that the first marker of `line` gives.
std::optional<int> first_stamp_age(std::string_view line, const LocalTime& today) {
  return stamp_age(line, line.find(kMarker), today);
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
    const std::optional<int> age = first_stamp_age(bar_line(c.posted), c.today);
    ASSERT_TRUE(age.has_value());
    EXPECT_EQ(*age, c.age);
  }
}

TEST(ArticleAge, DoesNotExamineTheSeparators) {
  EXPECT_EQ(first_stamp_age("POSTED: 02-28-93 at 10:07", day(1993, 3, 1)), 1);
  EXPECT_EQ(first_stamp_age("POSTED: 02x28x93", day(1993, 3, 1)), 1);
}

TEST(ArticleAge, PutsADateAfterTodayBeyondTheLargestAge) {
  for (const char* posted : {"03/02/93", "12/31/93"}) {
    SCOPED_TRACE(posted);
    const std::optional<int> age = first_stamp_age(bar_line(posted), day(1993, 3, 1));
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
    EXPECT_EQ(first_stamp_age(bar_line(c.posted), c.today), std::nullopt);
  }
}

TEST(ArticleAge, GivesNothingForADateCutShort) {
  const LocalTime today = day(1993, 3, 1);
  for (const std::string line : {"POSTED:", "POSTED: 03/01/9", "text POSTED: 03/01/"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(first_stamp_age(line, today), std::nullopt);
  }
  // Sixteen characters from the marker on is just enough.
  EXPECT_EQ(first_stamp_age("POSTED: 03/01/93", today), 0);
}

// Ages worked out once for a run of stamps of one day give what each stamp
// gives alone, when the day, the date or today changes too.
TEST(ArticleAge, StampsOfOneDayInARowAgeAsEachAlone) {
  const struct {
    std::string line;
    LocalTime today;
  } reading[] = {
      {bar_line("12/20/93"), day(1993, 12, 21)}, {bar_line("12/20/93"), day(1993, 12, 21)},
      {bar_line("12/19/93"), day(1993, 12, 21)}, {bar_line("12/19/93"), day(1994, 1, 2)},
      {bar_line("13/45/93"), day(1994, 1, 2)},   {bar_line("13/45/93"), day(1994, 1, 2)},
      {bar_line("12/19/93"), day(1994, 1, 2)},   {"POSTED: 12/19/", day(1994, 1, 2)},
      {bar_line("12-19-93"), day(1994, 1, 2)},
  };
  StampAges ages;
  for (const auto& r : reading) {
    const std::size_t marker = r.line.find(kMarker);
    EXPECT_EQ(ages.age(r.line, marker, r.today), stamp_age(r.line, marker, r.today)) << r.line;
  }
}

}  // namespace
}  // namespace kovran
