// When each article was posted, and the id of its element on the page,
// which the feed's links point at too.
#pragma once

#include <string>

#include "bulletin/article_index.h"
#include "platform/clock.h"

namespace kovran {

// The day and time an article was posted, from its stamp: the year is the
// one its age gives, or for an article dated after today the one after
// today. An article without a time was posted at 00:00.
LocalTime posted_at(const ArticleId& id, int age, const LocalTime& today);

// The id of an article's element on the page, made from its posting stamp
// and headline ("posted-2026-12-21-1007-board-news") so that a link to it
// stays good while the article is in the bulletin. Articles that follow
// one another with the same stamp and headline get "-2", "-3" ...
class ArticleAnchors {
 public:
  // The anchor of the next article; valid until the next call.
  const std::string& next(const ArticleId& id, const LocalTime& posted);
  // The last article's anchor before its repeat was counted; empty before
  // the first.
  const std::string& last() const { return previous_; }

 private:
  std::string anchor_;
  std::string previous_;
  int repeats_ = 0;
};

}  // namespace kovran
