// Carrying the previous bulletins' articles over, and dropping old ones.
#pragma once

#include <cstdint>

#include "bulletin/article_index.h"
#include "bulletin/earlier_posting.h"
#include "bulletin/newspaper.h"
#include "platform/console.h"

namespace kovran {

// Streams each previous bulletin chunk by chunk into its new one. A line
// whose marker carries a real date opens an article; the article is kept
// whole while its age is within `keeping_days` of `today` and dropped whole
// otherwise, and each decision is reported. Lines before the first article
// and the more-prompt line that a run writes (is_more_prompt_line()) are
// never copied; text that holds the more-prompt code is copied whole, but
// an article's first line is copied with the code blanked. A kept last
// line gets the line end it lacked. A maintenance run (`posting` false) puts
// the no-news notice into each new bulletin that received no article.
// Closes the previous bulletins. A read failure spoils that bulletin's new
// version.
//
// A bulletin that has no previous version but is given its twin's to
// rebuild from gets the twin's articles, judged and reported as in the
// twin's own pass, each written as posting would have written it into this
// bulletin (see BodyRestorer): a lost bulletin comes back with the news
// the other one still holds.
//
// With a `removal`, the article it names is dropped from each bulletin
// that holds it, whatever its age, and reported as removed; a bulletin to
// be published that does not hold it says so. The removal records where
// the article was found. A replacing removal writes its new article, as
// that bulletin has it, where the old one stood, reported as replaced, and
// lets no other article expire: one past its keeping days is kept, and
// reported as left for the next run.
//
// With an `earlier`, the pass over the previous ASCII bulletin shows it
// the bulletin's articles as it reads them, so that whether the new article
// was posted before is known without a second reading.
Status carry_over_old_bulletins(Newspaper& paper, std::int16_t keeping_days, const LocalTime& today,
                                bool posting, Console& console, Removal* removal = nullptr,
                                EarlierPosting* earlier = nullptr);

}  // namespace kovran
