#include "bulletin/expiry.h"

#include <iterator>
#include <optional>
#include <string>

#include "bulletin/age.h"
#include "bulletin/file_error.h"
#include "bulletin/format.h"
#include "bulletin/layout.h"
#include "bulletin/posting.h"
#include "bulletin/rebuild.h"

namespace kovran {
namespace {

// Finds the article to take out among those a pass meets, in order.
class RemovalMatcher {
 public:
  // A pass that reads a `read` bulletin into a `written` one: the same kind
  // but where a lost bulletin is rebuilt from its twin.
  RemovalMatcher(Removal* removal, Kind read, Kind written) {
    if (removal == nullptr) return;
    id_ =
        removal->twin_id && read == removal->twin_kind ? &*removal->twin_id : &removal->article.id;
    number_ = read == Kind::ascii ? removal->article.ascii_number : removal->article.ansi_number;
    removed_ = written == Kind::ascii ? &removal->from_ascii : &removal->from_ansi;
    if (removal->replacing) {
      replacement_ = written == Kind::ascii ? &removal->ascii_block : &removal->ansi_block;
    }
  }

  // The article that takes the removed one's place in the bulletin
  // written, or null when it is only taken out.
  const std::string* replacement() const { return replacement_; }

  // Whether the article that `line` opens, the `number`th of its bulletin,
  // is the one to take out: the one of its number in this bulletin, if it
  // still has the id it had when it was numbered.
  bool matches(std::string_view line, std::size_t marker, int number) {
    if (number_ == 0 || number != number_ || article_id(line, marker) != *id_) return false;
    *removed_ = true;
    return true;
  }

 private:
  const ArticleId* id_ = nullptr;
  int number_ = 0;  // in the bulletin read; 0 when it does not hold the article
  bool* removed_ = nullptr;
  const std::string* replacement_ = nullptr;
};

void append_number(std::string& text, int value) {
  char digits[16];
  char* first = std::end(digits);
  unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  text.append(first, std::end(digits));
}

enum class Decision { keep, drop, replace };

// What a pass reports of its articles. Articles of one day come in runs
// and get the same line, so the line of the last age is kept as it was
// composed.
struct ArticleReports {
  std::string line;
  int age = 0;
  bool composed = false;  // `line` is the one for `age`'s kept or deleted article
};

// Decides on the article that `line` opens, the `number`th of its
// bulletin, and reports the decision under the name `kind`. While an
// article is replaced, none expires: the run mends one article and
// changes nothing else.
Decision judge_article(std::string_view kind, std::string_view line, const DatedMarker& marker,
                       int number, std::int16_t keeping_days, RemovalMatcher& removing,
                       ArticleReports& reports, Console& console) {
  std::string& report = reports.line;
  if (removing.matches(line, marker.at, number)) {
    const bool replacing = removing.replacement() != nullptr;
    report.assign(kind);
    report += replacing ? " Article replaced.\n" : " Article removed.\n";
    reports.composed = false;
    progress(console, report);
    return replacing ? Decision::replace : Decision::drop;
  }
  const int keeping = keeping_days - marker.age;
  const bool keep = marker.age > kMaxAge || keeping >= 0 || removing.replacement() != nullptr;
  if (!reports.composed || reports.age != marker.age) {
    report.assign(kind);
    if (marker.age > kMaxAge) {
      report += " Article dated after today: kept.\n";
    } else if (keeping >= 0) {
      report += " Article posted ";
      append_number(report, marker.age);
      report += " days with ";
      append_number(report, keeping);
      report += " before deletion.\n";
    } else if (removing.replacement() != nullptr) {
      report += " Article posted ";
      append_number(report, marker.age);
      report += " days, past the keeping days: left for the next run.\n";
    } else {
      report += " Article deleted.\n";
    }
    reports.age = marker.age;
    reports.composed = true;
  }
  progress(console, report);
  return keep ? Decision::keep : Decision::drop;
}

Status carry_over(Bulletin& bulletin, std::string_view more_prompt_code, std::int16_t keeping_days,
                  const LocalTime& today, Console& console, Removal* removal,
                  EarlierPosting* earlier) {
  using Event = ArticleScanner::Event;
  using Lines = ArticleScanner::Lines;
  const std::string_view kind = kind_name(bulletin.kind);
  ArticleScanner scanner(*bulletin.old, bulletin.kind, today, more_prompt_code);
  RemovalMatcher removing(removal, bulletin.kind, bulletin.kind);
  ArticleReports reports;
  bool copying = false;
  bool line_open = false;  // the last chunk written has no line end
  for (;;) {
    // Whole runs of lines are copied as they stand. Lines that are dropped
    // need no look unless they may open an article or hold the code. The
    // look for an earlier posting sees every chunk of an article that may
    // be the new one.
    const bool watching = earlier != nullptr && earlier->wants_text();
    const Lines lines = watching ? Lines::each : copying ? Lines::runs : Lines::passed;
    if (Status read = scanner.next(lines); !read.ok()) {
      bulletin.publishable = false;
      return file_error("read", bulletin.pathname, read);
    }
    const TextChunk& chunk = scanner.chunk();
    switch (scanner.event()) {
      case Event::plain_lines:
        bulletin.temp->write_dos(scanner.plain());
        line_open = false;
        continue;
      case Event::end:
        if (earlier != nullptr) earlier->end();
        // An old bulletin may end without a line end; what follows must not
        // join its last line.
        if (line_open) bulletin.temp->write("\n");
        return Status();
      case Event::more_prompt:
        // The more-prompt line that a run writes is dropped: the run writes
        // it anew at the end when asked to. Text that holds the code is
        // kept whole, but an article's first line is kept with the code
        // blanked, or the article would fall apart.
        continue;
      case Event::article: {
        if (earlier != nullptr) earlier->article(scanner.line(), chunk.line_end);
        const Decision decision =
            judge_article(kind, scanner.line(), scanner.marker(), scanner.articles(), keeping_days,
                          removing, reports, console);
        copying = decision == Decision::keep;
        if (decision != Decision::drop) ++bulletin.number_copied;
        if (decision == Decision::replace) {
          // The old article's lines are passed over; the new one stands in
          // their place, a whole block of its own.
          bulletin.temp->write_dos(*removing.replacement());
        }
        break;
      }
      case Event::text:
        if (earlier != nullptr && watching) earlier->text(chunk.text, chunk.line_end);
        break;
    }
    if (!copying) continue;
    if (scanner.event() == Event::article && scanner.has_code()) {
      bulletin.temp->write(scanner.line());
      if (chunk.line_end) bulletin.temp->write("\n");
    } else if (!chunk.on_disk.empty()) {
      bulletin.temp->write_dos(chunk.on_disk);
    } else {
      bulletin.temp->write(chunk.text);
      if (chunk.line_end) bulletin.temp->write("\n");
    }
    line_open = !chunk.line_end;
  }
}

// The pass for a bulletin that is lost while its twin is there: reads the
// twin's previous bulletin as carry_over() does, deciding and reporting
// exactly as the twin's own pass will, and writes each article it keeps
// into `bulletin` as posting would have written it there: its bar line
// composed anew in the glyphs the twin's shows, its body as the article
// file gave it.
Status rebuild_from_twin(Bulletin& bulletin, const Bulletin& twin, const Newspaper& paper,
                         std::int16_t keeping_days, const LocalTime& today, Console& console,
                         Removal* removal) {
  using Event = ArticleScanner::Event;
  const std::string_view kind = kind_name(bulletin.kind);
  ArticleScanner scanner(*bulletin.rebuild_from, twin.kind, today, paper.more_prompt_code);
  RemovalMatcher removing(removal, twin.kind, bulletin.kind);
  BodyWriter writer(bulletin, paper.colors, paper.more_prompt_code);
  BodyRestorer body(twin.kind, [&](std::string_view chunk) { writer.write(chunk); });
  ArticleReports reports;
  bool copying = false;
  const auto end_kept_article = [&] {
    if (!copying) return;
    body.finish();
    writer.finish();
  };
  for (;;) {
    const ArticleScanner::Lines lines =
        copying ? ArticleScanner::Lines::each : ArticleScanner::Lines::passed;
    if (Status read = scanner.next(lines); !read.ok()) {
      bulletin.publishable = false;
      return file_error("read", twin.pathname, read);
    }
    const TextChunk& chunk = scanner.chunk();
    switch (scanner.event()) {
      case Event::end:
        end_kept_article();
        return Status();
      case Event::article: {
        end_kept_article();
        const Decision decision =
            judge_article(kind, scanner.line(), scanner.marker(), scanner.articles(), keeping_days,
                          removing, reports, console);
        copying = decision == Decision::keep;
        if (decision == Decision::replace) {
          ++bulletin.number_copied;
          bulletin.temp->write_dos(*removing.replacement());
        }
        if (!copying) continue;
        ++bulletin.number_copied;
        const BarLine bar = scanner.bar_line(paper.bar);
        write_article_bar(bulletin, bar.bar, paper.colors, bar.headline, bar.date, bar.time,
                          paper.more_prompt_code);
        body.start();
        continue;
      }
      case Event::text:
        if (!copying) continue;
        body.take(chunk.text);
        if (chunk.line_end) body.take("\n");
        continue;
      case Event::plain_lines:
      case Event::more_prompt:  // as the twin's pass drops it
        continue;
    }
  }
}

}  // namespace

Status carry_over_old_bulletins(Newspaper& paper, std::int16_t keeping_days, const LocalTime& today,
                                bool posting, Console& console, Removal* removal,
                                EarlierPosting* earlier) {
  Status status;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (bulletin->old) {
      status = combine(std::move(status),
                       carry_over(*bulletin, paper.more_prompt_code, keeping_days, today, console,
                                  removal, bulletin->kind == Kind::ascii ? earlier : nullptr));
    } else if (bulletin->rebuild_from) {
      const Bulletin& twin = bulletin == &paper.ascii ? paper.ansi : paper.ascii;
      status = combine(std::move(status), rebuild_from_twin(*bulletin, twin, paper, keeping_days,
                                                            today, console, removal));
    }
  }
  if (removal != nullptr) {
    for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      const bool removed = bulletin->kind == Kind::ascii ? removal->from_ascii : removal->from_ansi;
      if (removed || !bulletin->publishable) continue;
      console.alert("Warning: the " + std::string(kind_name(bulletin->kind)) +
                    " bulletin holds no article posted " + posting_stamp(removal->article.id) +
                    " under that headline; nothing was " +
                    (removal->replacing ? "replaced in it.\n" : "removed from it.\n"));
    }
  }
  // A bulletin that will not be published gets no notice, nor a word of one.
  const auto needs_notice = [&](const Bulletin& b) {
    return !posting && b.number_copied == 0 && b.publishable;
  };
  if (needs_notice(paper.ascii) || needs_notice(paper.ansi)) {
    progress(console, "Nothing copied: Placing NO NEWS notice.\n");
    for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      if (needs_notice(*bulletin)) {
        bulletin->temp->write(compose_notice_block(bulletin->kind, paper.bar, paper.colors));
      }
    }
  }
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    bulletin->old.reset();
    bulletin->rebuild_from.reset();
  }
  return status;
}

}  // namespace kovran
