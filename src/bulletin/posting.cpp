#include "bulletin/posting.h"

#include "bulletin/file_error.h"
#include "bulletin/headline_check.h"
#include "bulletin/layout.h"
#include "bulletin/sysop_text.h"

namespace kovran {

void write_article_bar(Bulletin& bulletin, const BarStyle& bar, const ColorSequences& colors,
                       std::string_view headline, std::string_view date, std::string_view time) {
  bulletin.temp->write(compose_bar_line(bulletin.kind, bar, colors, headline, date, time));
  bulletin.temp->write("\n\n");
}

void write_article_chunk(Bulletin& bulletin, const ColorSequences& colors, std::string_view chunk) {
  if (bulletin.kind == Kind::ansi) bulletin.temp->write(colors.article_colors);
  bulletin.temp->write(chunk);
}

void end_article(Bulletin& bulletin) { bulletin.temp->write("\n"); }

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

  Bulletin* const both[] = {&paper.ascii, &paper.ansi};
  for (Bulletin* bulletin : both) {
    write_article_bar(*bulletin, paper.bar, paper.colors, headline, stamp.current_date,
                      stamp.current_time);
  }
  while (status.ok()) {
    status = article.next(kTextChunk, textline);
    if (!status.ok() || textline.empty()) break;
    for (Bulletin* bulletin : both) write_article_chunk(*bulletin, paper.colors, textline);
  }
  for (Bulletin* bulletin : both) end_article(*bulletin);
  if (status.ok()) return Status();
  // Half an article is worse than none: keep both old bulletins.
  paper.ascii.publishable = false;
  paper.ansi.publishable = false;
  return file_error("read", filename, status);
}

}  // namespace kovran
