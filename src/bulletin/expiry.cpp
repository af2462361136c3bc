#include "bulletin/expiry.h"

#include "bulletin/age.h"
#include "bulletin/layout.h"

namespace kovran {
namespace {

Status carry_over(Bulletin& bulletin, std::int16_t keepdays, const LocalTime& today,
                  Console& console) {
  const std::string kind(kind_name(bulletin.kind));
  ChunkReader reader(*bulletin.old);
  std::string textline;
  std::string first_line;
  bool copying = false;
  bool line_open = false;  // the last chunk written has no line end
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
    const std::optional<int> posted_days = article_age(first_line, today);
    if (posted_days) {
      if (*posted_days > kMaxAge) {
        progress(console, kind + " Article dated after today: kept.\n");
        copying = true;
      } else {
        const int keeping = keepdays - *posted_days;
        copying = keeping >= 0;
        progress(console, copying
                              ? kind + " Article posted " + std::to_string(*posted_days) +
                                    " days with " + std::to_string(keeping) + " before deletion.\n"
                              : kind + " Article deleted.\n");
      }
      if (copying) ++bulletin.number_copied;
    }
    const std::string& copied = posted_days ? first_line : textline;
    if (copying && copied.find(kMorePromptCode) == std::string::npos) {
      bulletin.temp->write(copied);
      line_open = copied.back() != '\n';
    }
  }
}

}  // namespace

Status delete_scheme(Newspaper& paper, std::int16_t keepdays, const LocalTime& today, bool adding,
                     Console& console) {
  Status status;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (bulletin->old) {
      status = combine(std::move(status), carry_over(*bulletin, keepdays, today, console));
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
