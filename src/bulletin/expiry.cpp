#include "bulletin/expiry.h"

#include <algorithm>

#include "bulletin/age.h"
#include "bulletin/layout.h"

namespace kovran {
namespace {

// Finds the article to take out among those a pass meets, in order.
class RemovalMatcher {
 public:
  RemovalMatcher(Removal* removal, Kind kind) : removal_(removal), kind_(kind) {}

  // Whether the article that `line` opens, the `number`th of its bulletin,
  // is the one to take out.
  bool matches(std::string_view line, std::size_t marker, int number) {
    if (removal_ == nullptr || done_ || article_id(line, marker) != removal_->id) return false;
    const int above = same_id_++;
    if (kind_ == removal_->listed) {
      if (number != removal_->number) return false;
      removal_->same_id_above = above;
    } else if (above != std::max(removal_->same_id_above, 0)) {
      return false;
    }
    done_ = true;
    (kind_ == Kind::ascii ? removal_->from_ascii : removal_->from_ansi) = true;
    return true;
  }

 private:
  Removal* removal_;
  Kind kind_;
  int same_id_ = 0;  // articles met so far with the id of the one to take out
  bool done_ = false;
};

Status carry_over(Bulletin& bulletin, std::int16_t keepdays, const LocalTime& today,
                  Console& console, Removal* removal) {
  const std::string kind(kind_name(bulletin.kind));
  ChunkReader reader(*bulletin.old);
  RemovalMatcher removing(removal, bulletin.kind);
  std::string textline;
  std::string first_line;
  bool copying = false;
  bool line_open = false;  // the last chunk written has no line end
  int articles = 0;
  for (;;) {
    if (Status read = reader.next(kTextChunk, textline); !read.ok()) {
      bulletin.publishable = false;
      return file_error("read", bulletin.pathname, read);
    }
    if (textline.empty()) {
      // An old bulletin may end without a line end; what follows must not
      // join its last line.
      if (line_open) bulletin.temp->write("\n");
      return Status();
    }
    // Lines holding the more-prompt code are dropped, but an article's first
    // line is kept with the code blanked, or the article would fall apart.
    first_line = textline;
    blank_more_prompt_code(first_line);
    const std::optional<DatedMarker> marker = dated_marker(first_line, today);
    if (marker && removing.matches(first_line, marker->at, ++articles)) {
      progress(console, kind + " Article removed.\n");
      copying = false;
    } else if (marker) {
      const int posted_days = marker->age;
      if (posted_days > kMaxAge) {
        progress(console, kind + " Article dated after today: kept.\n");
        copying = true;
      } else {
        const int keeping = keepdays - posted_days;
        copying = keeping >= 0;
        progress(console, copying
                              ? kind + " Article posted " + std::to_string(posted_days) +
                                    " days with " + std::to_string(keeping) + " before deletion.\n"
                              : kind + " Article deleted.\n");
      }
      if (copying) ++bulletin.number_copied;
    }
    const std::string& copied = marker ? first_line : textline;
    if (copying && copied.find(kMorePromptCode) == std::string::npos) {
      bulletin.temp->write(copied);
      line_open = copied.back() != '\n';
    }
  }
}

}  // namespace

Status delete_scheme(Newspaper& paper, std::int16_t keepdays, const LocalTime& today, bool adding,
                     Console& console, Removal* removal) {
  Status status;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (bulletin->old) {
      status = combine(std::move(status), carry_over(*bulletin, keepdays, today, console, removal));
    }
  }
  if (removal != nullptr) {
    for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      const bool removed = bulletin->kind == Kind::ascii ? removal->from_ascii : removal->from_ansi;
      if (removed || !bulletin->publishable) continue;
      std::string stamp = removal->id.date;
      if (!removal->id.time.empty()) stamp += " at " + removal->id.time;
      console.alert("Warning: the " + std::string(kind_name(bulletin->kind)) +
                    " bulletin holds no article posted " + stamp +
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
  paper.ascii.old.reset();
  paper.ansi.old.reset();
  return status;
}

}  // namespace kovran
