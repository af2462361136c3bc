#include "bulletin/expiry.h"

#include "bulletin/age.h"
#include "bulletin/layout.h"

namespace kovran {
namespace {

Status carry_over(RunState& run, Bulletin& bulletin) {
  const std::string kind = bulletin.kind == Kind::ascii ? "ASCII" : "ANSI";
  ChunkReader reader(*bulletin.old);
  std::string textline;
  bool copying = false;
  for (;;) {
    if (!reader.next(kTextChunk, textline).ok()) {
      bulletin.publishable = false;
      return Status::error("File Error: Error occured trying to read " + bulletin.pathname + "!\n");
    }
    if (textline.empty()) return Status();
    if (const std::optional<int> posted_days = article_age(textline, run.today)) {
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
    if (copying && textline.find(kMorePromptCode) == std::string::npos) {
      bulletin.temp->write(textline);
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
