#include "bulletin/expiry.h"

#include <iterator>
#include <optional>
#include <string>

#include "bulletin/age.h"
#include "bulletin/article_start.h"
#include "bulletin/file_error.h"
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
    id_ = &removal->article.id;
    number_ = read == Kind::ascii ? removal->article.ascii_number : removal->article.ansi_number;
    removed_ = written == Kind::ascii ? &removal->from_ascii : &removal->from_ansi;
  }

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

// Decides on the article that `line` opens, the `number`th of its
// bulletin, and reports the decision under the name `kind`. Gives whether
// the article is kept.
// `report` is scratch space, kept from article to article.
bool judge_article(std::string_view kind, std::string_view line, const DatedMarker& marker,
                   int number, std::int16_t keepdays, RemovalMatcher& removing, std::string& report,
                   Console& console) {
  report.assign(kind);
  bool keep = false;
  if (removing.matches(line, marker.at, number)) {
    report += " Article removed.\n";
  } else if (marker.age > kMaxAge) {
    report += " Article dated after today: kept.\n";
    keep = true;
  } else {
    const int keeping = keepdays - marker.age;
    keep = keeping >= 0;
    if (keep) {
      report += " Article posted ";
      append_number(report, marker.age);
      report += " days with ";
      append_number(report, keeping);
      report += " before deletion.\n";
    } else {
      report += " Article deleted.\n";
    }
  }
  progress(console, report);
  return keep;
}

Status carry_over(Bulletin& bulletin, std::int16_t keepdays, const LocalTime& today,
                  Console& console, Removal* removal) {
  const std::string_view kind = kind_name(bulletin.kind);
  ChunkReader reader(*bulletin.old, kLineStops);
  RemovalMatcher removing(removal, bulletin.kind, bulletin.kind);
  TextChunk chunk;
  std::string first_line;  // a first line with the more-prompt code blanked
  std::string report;
  bool copying = false;
  bool line_open = false;  // the last chunk written has no line end
  int articles = 0;
  for (;;) {
    // Whole runs of lines are copied as they stand. Lines that are dropped
    // need no look unless they may open an article or hold the code.
    if (!copying) {
      reader.skip_unwatched_lines();
    } else if (const std::string_view plain = reader.plain_lines(kTextChunk); !plain.empty()) {
      bulletin.temp->write_dos(plain);
      line_open = false;
    }
    if (Status read = reader.next(kTextChunk, chunk); !read.ok()) {
      bulletin.publishable = false;
      return file_error("read", bulletin.pathname, read);
    }
    if (chunk.at_end()) {
      // An old bulletin may end without a line end; what follows must not
      // join its last line.
      if (line_open) bulletin.temp->write("\n");
      return Status();
    }
    // Lines holding the more-prompt code are dropped, but an article's first
    // line is kept with the code blanked, or the article would fall apart.
    // Blanking changes no byte of a marker or a date, so a line without the
    // code is read as it stands.
    const bool has_code = chunk.text.find(kMorePromptCode) != std::string_view::npos;
    if (has_code) {
      first_line.assign(chunk.text);
      blank_more_prompt_code(first_line);
    }
    const std::string_view line = has_code ? std::string_view(first_line) : chunk.text;
    const std::optional<DatedMarker> marker =
        article_start(line, chunk.line_end, bulletin.kind, today);
    if (marker) {
      copying = judge_article(kind, line, *marker, ++articles, keepdays, removing, report, console);
      if (copying) ++bulletin.number_copied;
    }
    if (!copying || (has_code && !marker)) continue;
    if (has_code) {
      bulletin.temp->write(first_line);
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
                         std::int16_t keepdays, const LocalTime& today, Console& console,
                         Removal* removal) {
  const std::string_view kind = kind_name(bulletin.kind);
  ChunkReader reader(*bulletin.rebuild_from, kLineStops);
  RemovalMatcher removing(removal, twin.kind, bulletin.kind);
  BodyWriter writer(bulletin, paper.colors);
  BodyRestorer body(twin.kind, [&](std::string_view chunk) { writer.write(chunk); });
  TextChunk chunk;
  std::string first_line;
  std::string report;
  bool copying = false;
  int articles = 0;
  const auto end_kept_article = [&] {
    if (!copying) return;
    body.finish();
    writer.finish();
  };
  for (;;) {
    if (!copying) reader.skip_unwatched_lines();
    if (Status read = reader.next(kTextChunk, chunk); !read.ok()) {
      bulletin.publishable = false;
      return file_error("read", twin.pathname, read);
    }
    if (chunk.at_end()) {
      end_kept_article();
      return Status();
    }
    const bool has_code = chunk.text.find(kMorePromptCode) != std::string_view::npos;
    if (has_code) {
      first_line.assign(chunk.text);
      blank_more_prompt_code(first_line);
    }
    const std::string_view line = has_code ? std::string_view(first_line) : chunk.text;
    if (const std::optional<DatedMarker> marker =
            article_start(line, chunk.line_end, twin.kind, today)) {
      end_kept_article();
      copying = judge_article(kind, line, *marker, ++articles, keepdays, removing, report, console);
      if (!copying) continue;
      ++bulletin.number_copied;
      const BarLineParts bar = read_bar_line(twin.kind, line, marker->at, paper.bar);
      write_article_bar(bulletin, bar.bar, paper.colors, bar.headline, bar.date, bar.time);
      body.start();
      continue;
    }
    // As the twin's pass drops them.
    if (!copying || has_code) continue;
    body.take(chunk.text);
    if (chunk.line_end) body.take("\n");
  }
}

}  // namespace

Status delete_scheme(Newspaper& paper, std::int16_t keepdays, const LocalTime& today, bool adding,
                     Console& console, Removal* removal) {
  Status status;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (bulletin->old) {
      status = combine(std::move(status), carry_over(*bulletin, keepdays, today, console, removal));
    } else if (bulletin->rebuild_from) {
      const Bulletin& twin = bulletin == &paper.ascii ? paper.ansi : paper.ascii;
      status = combine(std::move(status), rebuild_from_twin(*bulletin, twin, paper, keepdays, today,
                                                            console, removal));
    }
  }
  if (removal != nullptr) {
    for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      const bool removed = bulletin->kind == Kind::ascii ? removal->from_ascii : removal->from_ansi;
      if (removed || !bulletin->publishable) continue;
      console.alert("Warning: the " + std::string(kind_name(bulletin->kind)) +
                    " bulletin holds no article posted " + posting_stamp(removal->article.id) +
                    " under that headline; nothing was removed from it.\n");
    }
  }
  // A bulletin that will not be published gets no notice, nor a word of one.
  const auto needs_notice = [&](const Bulletin& b) {
    return !adding && b.number_copied == 0 && b.publishable;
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
