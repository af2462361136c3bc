// The bulletin format in one place: the bar line that opens an article,
// composed and read back (BarLine), and the one reading of an old bulletin
// that tells its articles apart (ArticleScanner). The stamp's layout is in
// bulletin/stamp.h, on its own so that the bar line's composing, the
// article start and the age, which this builds on, read it from there.
// Every pass that reads an old bulletin does so through the scanner, so
// that all of them find the same articles.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/age.h"
#include "bulletin/article_start.h"
#include "bulletin/newspaper.h"
#include "bulletin/stamp.h"
#include "platform/clock.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "style/bar_style.h"
#include "style/color.h"

namespace kovran {

// The bar line that opens an article, as posting composes it and as a
// later run reads it back: parse() of a composed line gives what it was
// composed of, headline as the bar shows it, and compose() of what parse()
// gives is the line again.
struct BarLine {
  BarStyle bar;          // the style whose glyphs it shows
  std::string headline;  // as the bar shows it; in ANSI, colour sequences typed into it kept
  std::string date;      // MM/DD/YY, as the line has it
  std::string time;      // HH:MM, as the line has it
  int age = 0;           // days, from the date; above kMaxAge when after today

  // The line without its line end (compose_bar_line()), the more-prompt
  // code `more_prompt_code` left out of the headline.
  std::string compose(Kind kind, const ColorSequences& colors,
                      std::string_view more_prompt_code) const;

  // Takes apart `line`, an article's first line in a `kind` bulletin whose
  // stamp `marker` found: in ANSI the colour sequences posting put around
  // its pieces are left out. A line that ends in no bar piece gets the style
  // `fallback`; one whose headline is framed in no way posting frames it
  // gets the headline that a listing shows (listed_headline()).
  static BarLine parse(Kind kind, std::string_view line, const DatedMarker& marker,
                       const BarStyle& fallback);
};

// The headline a listing shows of the first line `line` with its marker at
// `marker`: colour sequences left out, framed in any bar style (the style
// may have changed since posting), or else stripped of frame glyphs and
// blanks at both ends.
std::string listed_headline(std::string_view line, std::size_t marker);

// The length of the colour sequence (ESC, "[", digits and semicolons, "m")
// that starts at `at` in `text`, or 0 when none does.
std::size_t color_sequence_length(std::string_view text, std::size_t at);

// Whether `line`, a whole line without its line end, is the more-prompt
// line that a run writes with the code `code` (compose_more_prompt_line()): the code alone in
// the ASCII bulletin; in the ANSI bulletin the code after at most one
// colour sequence. Only such a line is dropped when a bulletin is carried
// over; posting writes no body line that reads so.
bool is_more_prompt_line(Kind kind, std::string_view line, std::string_view code);

// Reads an old bulletin once, chunk by chunk, and hands on what it meets,
// one event at a time. Every reader of an old bulletin goes through it:
// the more-prompt code is blanked in a line that may open an article, the
// more-prompt line a run writes is told apart, runs of plain lines may be
// handed on whole, and lines that neither open an article nor hold the code
// may be passed over unread.
class ArticleScanner {
 public:
  enum class Event {
    plain_lines,  // whole plain lines, as the file holds them (asked for with Lines::runs)
    article,      // a chunk that opens an article
    text,         // a chunk of an article's body, or of the lines before the first
    more_prompt,  // a whole line that is_more_prompt_line() says a run wrote
    end,          // the bulletin has ended: its end, or a Ctrl-Z
  };
  // How the next lines that neither open an article nor hold the code are
  // handed on.
  enum class Lines {
    each,    // as text, chunk by chunk
    runs,    // runs of plain lines as one plain_lines event, the rest as text
    passed,  // passed over unread where the scan can tell at once; the rest as text
  };

  // `more_prompt_code` is the host's more-prompt code the bulletin was
  // written with (Newspaper::more_prompt_code).
  ArticleScanner(ReadableFile& file, Kind kind, const LocalTime& today,
                 std::string_view more_prompt_code);
  // Scans `text` in place; it must outlive the scanner.
  ArticleScanner(std::string_view text, Kind kind, const LocalTime& today,
                 std::string_view more_prompt_code);

  // Reads on to the next event. Gives the read failure, if any.
  Status next(Lines lines = Lines::each);

  Event event() const { return event_; }
  // For article, text and more_prompt: the chunk as read.
  const TextChunk& chunk() const { return chunk_; }
  // The chunk with the more-prompt code blanked, as an article's first
  // line is carried over; the chunk itself where it holds no code. Text
  // that holds the code is carried over as read (chunk()).
  std::string_view line() const { return line_; }
  bool has_code() const { return has_code_; }
  // For plain_lines: the lines' bytes, CR LF and all.
  std::string_view plain() const { return plain_; }
  // For article: where its stamp stands and its age.
  const DatedMarker& marker() const { return marker_; }
  // Articles met so far; for article, its number (1 for the one on top).
  int articles() const { return articles_; }
  // For article: its bar line taken apart (BarLine::parse).
  BarLine bar_line(const BarStyle& fallback) const;

 private:
  std::string code_;
  ChunkReader reader_;
  Kind kind_;
  LocalTime today_;
  Event event_ = Event::end;
  TextChunk chunk_;
  std::string blanked_;
  std::string_view line_;
  std::string_view plain_;
  bool has_code_ = false;
  bool line_start_ = true;  // the next chunk starts a line
  DatedMarker marker_;
  int articles_ = 0;
  StampAges ages_;
};

}  // namespace kovran
