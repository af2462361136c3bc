// A posting run's new article, on top of both new bulletins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bulletin/layout.h"
#include "bulletin/newspaper.h"
#include "platform/console.h"

namespace kovran {

// How posting writes an article into one bulletin, in the form that
// bulletin has: its bar line with the blank line under it (the ASCII
// bulletin gets the headline without colour sequences), then the body
// through a BodyWriter. A lost bulletin is rebuilt from its twin through
// these same calls, so its articles read as if posted into it.
void write_article_bar(Bulletin& bulletin, const BarStyle& bar, const ColorSequences& colors,
                       std::string_view headline, std::string_view date, std::string_view time,
                       std::string_view more_prompt_code);

// Writes an article's body into one new bulletin as that bulletin shows
// it, chunk by chunk (of at most kTextChunk characters, as read from the
// article): the ANSI bulletin gets `article_colors` before each chunk, the
// ASCII bulletin the text without its colour sequences, which only an ANSI
// screen understands, also where a chunk's end cuts one in two. A line
// that, as either bulletin shows it, ends as a bar line ends (an old bar
// line quoted, say) gets a blank at its end in both, or the next run would
// take it for an article of its own. So does a line that either bulletin
// would show as the more-prompt line a run writes (is_more_prompt_line():
// a pause typed into the article, or 05, a colour sequence and 10, which is
// the code once the ASCII bulletin leaves the sequence out), or the next
// run would drop it as its own. finish() writes the line end that
// closes the article; the writer may then take the next article's body.
class BodyWriter {
 public:
  BodyWriter(Bulletin& bulletin, const ColorSequences& colors, std::string_view more_prompt_code)
      : bulletin_(bulletin), colors_(colors), code_(more_prompt_code) {}
  void write(std::string_view chunk);
  void finish();
  // From now on also appends what it writes to `copy`.
  void copy_into(std::string* copy) { copy_ = copy; }

 private:
  void put(std::string_view text);
  void put_chunk(std::string_view chunk);
  // The line so far as the ANSI bulletin holds it.
  std::string ansi_line() const;
  bool line_reads_back_as_article_start() const;
  bool line_reads_back_as_more_prompt() const;
  bool line_needs_guard() const {
    return line_reads_back_as_article_start() || line_reads_back_as_more_prompt();
  }

  Bulletin& bulletin_;
  const ColorSequences& colors_;
  std::string code_;  // the host's more-prompt code
  SequenceStripper stripper_;
  std::string waiting_;  // ANSI: the start of a sequence that the last chunk left unfinished
  std::string* copy_ = nullptr;
  std::string line_;                       // the line being written, as read, without its line end
  std::vector<std::size_t> chunk_starts_;  // where each of its chunks begins in line_
};

// The longest article block that is compared with the old bulletin's
// articles: some screens. A longer one is not looked for there.
inline constexpr std::size_t kComparedBlockBytes = std::size_t{64} * 1024;

// Where posting cuts an article's first line, as read in a chunk of
// kHeadlineChunk characters (`goes_on` when the line goes on after it):
// the headline is what comes before, the rest begins the body. A line the
// bar shows whole is not cut. Else the cut comes after the last blank
// among the first kMaxHeadline characters shown (colour sequences count
// for nothing), so the word it would split goes whole to the body, which
// begins with that word; the blank stays the headline's last character.
// Without such a blank, the cut comes after the kMaxHeadline-th character.
std::size_t headline_cut(std::string_view first_line, bool goes_on);

// Reads the article file (first line headline, the rest body) and writes
// its bar line and body into both new bulletins; the caller says on the
// console that it does. An article in UTF-8 is converted to code page 437
// first, and a headline the bar line will cut, garble or lack is warned
// about, both on the console. Nothing of the first line is lost: what of
// it comes after headline_cut() goes on as the first body line, itself cut
// into chunks of kTextChunk characters as every body line is (a first line
// of 79 characters that the bar shows whole is followed by the bare line
// end). The more-prompt code is left out of the first kHeadlineChunk
// characters. A read
// failure spoils both new bulletins. When `ascii_block` is given, it gets
// the article block as the ASCII bulletin has it, with "\n" for each line
// end, or nothing for an article longer than kComparedBlockBytes.
Status post_article(Newspaper& paper, ReadableFile& article_file, const std::string& article_path,
                    const PostingStamp& stamp, Console& console,
                    std::string* ascii_block = nullptr);

}  // namespace kovran
