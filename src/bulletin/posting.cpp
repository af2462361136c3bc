#include "bulletin/posting.h"

#include "bulletin/layout.h"

namespace kovran {

Status post_article(RunState& run) {
  progress(run.console, "Posting NEW article to ASCII and ANSI files.\n");
  ChunkReader article(*run.newarticle);
  std::string headline;
  std::string textline;
  bool ok = article.next(kHeadlineChunk, headline).ok();
  if (ok && !headline.empty() && headline.back() == '\n') headline.pop_back();

  for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
    bulletin->temp->write(compose_bar_line(bulletin->kind, run.bar, run.colors, headline,
                                           run.current_date, run.current_time));
    bulletin->temp->write("\n\n");
  }
  while (ok) {
    ok = article.next(kTextChunk, textline).ok();
    if (!ok || textline.empty()) break;
    run.ascii.temp->write(textline);
    run.ansi.temp->write(run.colors.article_colors);
    run.ansi.temp->write(textline);
  }
  run.ascii.temp->write("\n");
  run.ansi.temp->write("\n");
  if (ok) return Status();
  // Half an article is worse than none: keep both old bulletins.
  run.ascii.publishable = false;
  run.ansi.publishable = false;
  return Status::error("File Error: Error occured trying to read " + run.filename + "!\n");
}

}  // namespace kovran
