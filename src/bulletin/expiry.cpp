#include "bulletin/expiry.h"

#include "bulletin/age.h"
#include "bulletin/layout.h"

namespace kovran {
namespace {

// Blanks every more-prompt code in an article's first line. Blanks rather
// than nothing: the line keeps its length, so the next run cuts it into the
// same chunks and finds the same articles, and no marker is made or broken.
void blank_more_prompt_code(std::string& line) {
  for (std::size_t at; (at = line.find(kMorePromptCode)) != std::string::npos;) {
    line.replace(at, kMorePromptCode.size(), kMorePromptCode.size(), ' ');
  }
}

Status carry_over(RunState& run, Bulletin& bulletin) {
  const std::string kind = bulletin.kind == Kind::ascii ? "ASCII" : "ANSI";
  ChunkReader reader(*bulletin.old);
  std::string textline;
  std::string first_line;
  bool copying = false;
  bool line_open = false;  // the last chunk written has no line end
  for (;;) {
    if (!reader.next(kTextChunk, textline).ok()) {
      bulletin.publishable = false;
      return Status::error("File Error: Error occured trying to read " + bulletin.pathname + "!\n");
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
    const std::optional<int> posted_days = article_age(first_line, run.today);
    if (posted_days) {
      if (*posted_days > kMaxAge) {
        progress(run.console, kind + " Article dated after today: kept.\n");
        copying = true;
      } else {
        const int keeping = run.keepdays - *posted_days;
        copying = keeping >= 0;
        progress(run.console, copying ? kind + " Article posted " + std::to_string(*posted_days) +
                                            " days with " + std::to_string(keeping) +
                                            " before deletion.\n"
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

Status delete_scheme(RunState& run) {
  Status status;
  for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
    if (bulletin->old) status = combine(std::move(status), carry_over(run, *bulletin));
  }
  // A bulletin that will not be published gets no notice, nor a word of one.
  const auto needs_notice = [&](const Bulletin& b) {
    return !run.adding && b.number_copied == 0 && b.publishable;
  };
  if (needs_notice(run.ascii) || needs_notice(run.ansi)) {
    progress(run.console, "Nothing copied: Placing NO NEWS notice.\n");
    for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
      if (needs_notice(*bulletin)) {
        bulletin->temp->write(compose_notice_block(bulletin->kind, run.bar, run.colors));
      }
    }
  }
  run.ascii.old.reset();
  run.ansi.old.reset();
  return status;
}

}  // namespace kovran
