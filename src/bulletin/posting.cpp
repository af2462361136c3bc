#include "bulletin/posting.h"

#include "bulletin/article_start.h"
#include "bulletin/file_error.h"
#include "bulletin/format.h"
#include "bulletin/headline_check.h"
#include "bulletin/sysop_text.h"
#include "style/pipe_codes.h"

namespace kovran {

void BodyWriter::put(std::string_view text) {
  bulletin_.temp->write(text);
  // The copy gets the text as it was handed to the writer, with "\n" for line ends.
  if (copy_ != nullptr) *copy_ += text;
}

namespace {

// What the ANSI bulletin gets of `chunk`, a chunk of a body line, and of
// `waiting`, the end of the chunk before that began a sequence: the article
// colours first, and again after every reset. A sequence that the chunk
// leaves unfinished waits for the next one (`hold`), or the colours would
// be written into the middle of it.
std::string ansi_chunk(std::string& waiting, std::string_view chunk, bool hold,
                       std::string_view colors) {
  std::string text = std::move(waiting);
  waiting.clear();
  text += chunk;
  if (hold) {
    waiting = text.substr(unfinished_sequence_start(text));
    text.resize(text.size() - waiting.size());
  }
  std::string out(colors);
  out += with_colors_after_resets(text, colors);
  return out;
}

}  // namespace

void BodyWriter::put_chunk(std::string_view chunk) {
  if (bulletin_.kind == Kind::ansi) {
    put(ansi_chunk(waiting_, chunk, !chunk.ends_with('\n'), colors_.article_colors));
  } else if (stripper_.idle() && chunk.find('\x1b') == std::string_view::npos) {
    put(chunk);  // most text: nothing to take out, nothing to keep back
  } else {
    put(stripper_.strip(chunk));
  }
}

std::string BodyWriter::ansi_line() const {
  // Written as put_chunk() writes it.
  std::string ansi;
  std::string waiting;
  for (std::size_t i = 0; i < chunk_starts_.size(); ++i) {
    const bool last = i + 1 == chunk_starts_.size();
    const std::size_t end = last ? line_.size() : chunk_starts_[i + 1];
    ansi += ansi_chunk(waiting,
                       std::string_view(line_).substr(chunk_starts_[i], end - chunk_starts_[i]),
                       !last, colors_.article_colors);
  }
  return ansi;
}

bool BodyWriter::line_reads_back_as_article_start() const {
  // Every line that posting writes is judged: most hold no marker at all.
  if (line_.find(kMarker) == std::string::npos) return false;
  if (reads_back_as_article_start(without_control_sequences(line_), code_)) return true;
  return reads_back_as_article_start(ansi_line(), code_);
}

bool BodyWriter::line_reads_back_as_more_prompt() const {
  // Most lines hold no code's first byte at all.
  if (code_.empty() || line_.find(code_.front()) == std::string::npos) return false;
  return is_more_prompt_line(Kind::ascii, without_control_sequences(line_), code_) ||
         is_more_prompt_line(Kind::ansi, ansi_line(), code_);
}

void BodyWriter::write(std::string_view chunk) {
  const bool line_end = chunk.ends_with('\n');
  chunk_starts_.push_back(line_.size());
  line_.append(chunk.substr(0, chunk.size() - (line_end ? 1 : 0)));
  if (!line_end) {
    put_chunk(chunk);
    return;
  }
  if (line_needs_guard()) {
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
  put(waiting_);
  waiting_.clear();
  // The article's last line, when it has no line end of its own.
  if (!chunk_starts_.empty() && line_needs_guard()) put(" ");
  line_.clear();
  chunk_starts_.clear();
  put("\n");
}

std::size_t headline_cut(std::string_view first_line, bool goes_on) {
  if (!goes_on && visible_length(first_line) <= kMaxHeadline) return first_line.size();
  const std::size_t shown = visible_prefix(first_line, kMaxHeadline).size();
  // The word the cut would split goes whole to the body: the blank before
  // it ends the headline. A blank with nothing but blanks before it would
  // leave no headline at all.
  const std::size_t blank = first_line.substr(0, shown).rfind(' ');
  if (blank != std::string_view::npos &&
      without_control_sequences(first_line.substr(0, blank)).find_first_not_of(' ') !=
          std::string::npos) {
    return blank + 1;
  }
  // Where the bar could show all, the chunk's end cuts: not into a sequence.
  return shown == first_line.size() ? unfinished_sequence_start(first_line) : shown;
}

void write_article_bar(Bulletin& bulletin, const BarStyle& bar, const ColorSequences& colors,
                       std::string_view headline, std::string_view date, std::string_view time,
                       std::string_view more_prompt_code) {
  bulletin.temp->write(
      compose_bar_line(bulletin.kind, bar, colors, headline, date, time, more_prompt_code));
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
  PipeCodeText article_text(*text.value(), paper.color_codes);
  ChunkReader article(article_text);
  std::string headline;
  std::string textline;
  Status status = article.next(kHeadlineChunk, headline);
  FirstLine first_line;
  first_line.more_prompt_code = paper.more_prompt_code;
  first_line.file_empty = status.ok() && headline.empty();
  const bool line_ended = !headline.empty() && headline.back() == '\n';
  if (status.ok() && line_ended) headline.pop_back();
  const bool goes_on = status.ok() && !line_ended && headline.size() == kHeadlineChunk;
  // The bar drops the code; the next run would drop a body line holding it.
  remove_more_prompt_codes(headline, paper.more_prompt_code);
  first_line.length = visible_length(headline);
  // What the bar cannot show goes on as the first body line.
  std::string rest = headline.substr(headline_cut(headline, goes_on));
  headline.resize(headline.size() - rest.size());
  std::string rest_start = rest.substr(0, kRestShown);

  BodyWriter ascii(paper.ascii, paper.colors, paper.more_prompt_code);
  BodyWriter ansi(paper.ansi, paper.colors, paper.more_prompt_code);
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
    const std::string bar_line =
        compose_bar_line(bulletin->kind, paper.bar, paper.colors, headline, stamp.current_date,
                         stamp.current_time, paper.more_prompt_code);
    bulletin->temp->write(bar_line);
    bulletin->temp->write("\n\n");
    if (ascii_block != nullptr && bulletin->kind == Kind::ascii) {
      *ascii_block = bar_line + "\n\n";
      ascii.copy_into(ascii_block);
    }
  }
  // The rest of the first line goes on in the body, cut into chunks as
  // body lines are; the warnings wait for its end, to tell its length.
  if (status.ok() && line_ended && !rest.empty()) write_body(rest + "\n");
  while (status.ok() && !line_ended) {
    status = article.next(kTextChunk - rest.size(), textline);
    if (!status.ok()) break;
    if (textline.empty()) {
      if (!rest.empty()) write_body(rest);
      break;
    }
    const bool ends = textline.back() == '\n';
    first_line.length +=
        visible_length(std::string_view(textline).substr(0, textline.size() - (ends ? 1 : 0)));
    if (rest_start.size() < kRestShown) {
      rest_start += std::string_view(textline).substr(0, kRestShown - rest_start.size());
    }
    rest += textline;
    write_body(rest);
    rest.clear();
    if (ends) break;
  }
  if (status.ok()) {
    first_line.headline = headline;
    first_line.rest = rest_start;
    for (const std::string& warning : headline_warnings(first_line)) console.alert(warning);
    if (!keeps_headline_colors(paper.bar, paper.colors, headline, paper.more_prompt_code)) {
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
