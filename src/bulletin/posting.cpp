#include "bulletin/posting.h"

#include "bulletin/article_start.h"
#include "bulletin/file_error.h"
#include "bulletin/headline_check.h"
#include "bulletin/sysop_text.h"

namespace kovran {

void BodyWriter::put(std::string_view text) {
  bulletin_.temp->write(text);
  if (copy_ != nullptr) *copy_ += text;
}

void BodyWriter::put_chunk(std::string_view chunk) {
  if (bulletin_.kind == Kind::ansi) {
    put(colors_.article_colors);
    put(chunk);
  } else if (stripper_.idle() && chunk.find('\x1b') == std::string_view::npos) {
    put(chunk);  // most text: nothing to take out, nothing to keep back
  } else {
    put(stripper_.strip(chunk));
  }
}

bool BodyWriter::line_reads_back_as_article_start() const {
  // Every line that posting writes is judged: most hold no marker at all.
  if (line_.find(kMarker) == std::string::npos) return false;
  if (reads_back_as_article_start(without_control_sequences(line_))) return true;
  std::string ansi;
  for (std::size_t i = 0; i < chunk_starts_.size(); ++i) {
    const std::size_t end = i + 1 < chunk_starts_.size() ? chunk_starts_[i + 1] : line_.size();
    ansi += colors_.article_colors;
    ansi.append(line_, chunk_starts_[i], end - chunk_starts_[i]);
  }
  return reads_back_as_article_start(ansi);
}

void BodyWriter::write(std::string_view chunk) {
  const bool line_end = chunk.ends_with('\n');
  chunk_starts_.push_back(line_.size());
  line_.append(chunk.substr(0, chunk.size() - (line_end ? 1 : 0)));
  if (!line_end) {
    put_chunk(chunk);
    return;
  }
  if (line_reads_back_as_article_start()) {
    std::string guarded(chunk.substr(0, chunk.size() - 1));
    guarded += " \n";
    put_chunk(guarded);
  } else {
    put_chunk(chunk);
  }
  line_.clear();
  chunk_starts_.clear();
}

void BodyWriter::finish() {
  if (bulletin_.kind == Kind::ascii) put(stripper_.finish());
  // The article's last line, when it has no line end of its own.
  if (!chunk_starts_.empty() && line_reads_back_as_article_start()) put(" ");
  line_.clear();
  chunk_starts_.clear();
  put("\n");
}

void write_article_bar(Bulletin& bulletin, const BarStyle& bar, const ColorSequences& colors,
                       std::string_view headline, std::string_view date, std::string_view time) {
  bulletin.temp->write(compose_bar_line(bulletin.kind, bar, colors, headline, date, time));
  bulletin.temp->write("\n\n");
}

Status post_article(Newspaper& paper, ReadableFile& article_file, const std::string& article_path,
                    const PostingStamp& stamp, Console& console, std::string* ascii_block) {
  Result<std::unique_ptr<SysopText>> text = SysopText::read(article_file);
  if (!text.ok()) {
    paper.ascii.publishable = false;
    paper.ansi.publishable = false;
    return file_error("read", article_path, text.status());
  }
  report_text_form(*text.value(), "Article", "the article", console);
  ChunkReader article(*text.value());
  std::string headline;
  std::string textline;
  Status status = article.next(kHeadlineChunk, headline);
  FirstLine first_line;
  first_line.file_empty = status.ok() && headline.empty();
  const bool line_ended = !headline.empty() && headline.back() == '\n';
  if (status.ok() && line_ended) headline.pop_back();
  first_line.length = headline.size();

  BodyWriter ascii(paper.ascii, paper.colors);
  BodyWriter ansi(paper.ansi, paper.colors);
  const auto write_body = [&](std::string_view chunk) {
    ascii.write(chunk);
    ansi.write(chunk);
    if (ascii_block != nullptr && ascii_block->size() > kComparedBlockBytes) {
      ascii.copy_into(nullptr);
      ascii_block->clear();
      ascii_block = nullptr;
    }
  };
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    const std::string bar_line = compose_bar_line(bulletin->kind, paper.bar, paper.colors, headline,
                                                  stamp.current_date, stamp.current_time);
    bulletin->temp->write(bar_line);
    bulletin->temp->write("\n\n");
    if (ascii_block != nullptr && bulletin->kind == Kind::ascii) {
      *ascii_block = bar_line + "\n\n";
      ascii.copy_into(ascii_block);
    }
  }
  // A first line longer than the headline goes on in the body; the
  // warnings wait for its end, to tell its length.
  while (status.ok() && !line_ended) {
    status = article.next(kTextChunk, textline);
    if (!status.ok() || textline.empty()) break;
    write_body(textline);
    const bool ends = textline.back() == '\n';
    first_line.length += textline.size() - (ends ? 1 : 0);
    if (ends) break;
  }
  if (status.ok()) {
    first_line.headline = headline;
    for (const std::string& warning : headline_warnings(first_line)) console.alert(warning);
    if (!keeps_headline_colors(paper.bar, paper.colors, headline)) {
      console.alert(
          "Warning: the headline's colour sequences would make the ANSI bar line too long for the "
          "next run to read back; the bar shows the headline without them.\n");
    }
  }
  while (status.ok()) {
    status = article.next(kTextChunk, textline);
    if (!status.ok() || textline.empty()) break;
    write_body(textline);
  }
  ascii.finish();
  ansi.finish();
  if (status.ok()) return Status();
  // Half an article is worse than none: keep both old bulletins.
  paper.ascii.publishable = false;
  paper.ansi.publishable = false;
  return file_error("read", article_path, status);
}

}  // namespace kovran
