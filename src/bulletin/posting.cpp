#include "bulletin/posting.h"

#include "bulletin/file_error.h"
#include "bulletin/headline_check.h"
#include "bulletin/layout.h"
#include "bulletin/sysop_text.h"

namespace kovran {

Status post_article(Newspaper& paper, ReadableFile& article_file, const std::string& filename,
                    const PostingStamp& stamp, Console& console) {
  progress(console, "Posting NEW article to ASCII and ANSI files.\n");
  Result<std::unique_ptr<SysopText>> text = SysopText::read(article_file);
  if (!text.ok()) {
    paper.ascii.publishable = false;
    paper.ansi.publishable = false;
    return file_error("read", filename, text.status());
  }
  report_text_form(*text.value(), "Article", "the article", console);
  ChunkReader article(*text.value());
  std::string headline;
  std::string textline;
  Status status = article.next(kHeadlineChunk, headline);
  if (status.ok() && !headline.empty() && headline.back() == '\n') headline.pop_back();
  if (status.ok()) {
    for (const std::string& warning : headline_warnings(headline)) console.alert(warning);
  }

  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    bulletin->temp->write(compose_bar_line(bulletin->kind, paper.bar, paper.colors, headline,
                                           stamp.current_date, stamp.current_time));
    bulletin->temp->write("\n\n");
  }
  while (status.ok()) {
    status = article.next(kTextChunk, textline);
    if (!status.ok() || textline.empty()) break;
    paper.ascii.temp->write(textline);
    paper.ansi.temp->write(paper.colors.article_colors);
    paper.ansi.temp->write(textline);
  }
  paper.ascii.temp->write("\n");
  paper.ansi.temp->write("\n");
  if (status.ok()) return Status();
  // Half an article is worse than none: keep both old bulletins.
  paper.ascii.publishable = false;
  paper.ansi.publishable = false;
  return file_error("read", filename, status);
}

}  // namespace kovran
