/*
 * Checks the day and time posted_at gives an article, for ages counted back from today and for one
 * past kMaxAge, where the date comes from the stamp's digits.
 */
#include "web/article_anchors.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "bulletin/age.h"

namespace kovran {
namespace {

const LocalTime kToday{2026, 12, 21, 10, 7, 0};

TEST(WebPage, PostedAtTakesTheYearFromTheAge) {
  const auto id = [](std::string date, std::string time) {
    return ArticleId{std::move(date), std::move(time), "x"};
  };
  // 1026 days before 2026-12-21 is 2024-02-29, so the leap day must survive the count.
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
    // Seconds are not compared, as a stamp holds none.
    EXPECT_EQ(
        std::tie(got.year, got.month, got.day, got.hour, got.minute),
        std::tie(c.posted.year, c.posted.month, c.posted.day, c.posted.hour, c.posted.minute));
  }
}

}  // namespace
}  // namespace kovran
