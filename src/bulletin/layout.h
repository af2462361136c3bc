// The layout both bulletins share: header block, bar lines, the no-news
// notice and the more-prompt line. The compose functions return bytes as
// they are meant for a bulletin, with "\n" for each line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bulletin/newspaper.h"
#include "style/bar_style.h"
#include "style/color.h"

namespace kovran {

inline constexpr std::string_view kMarker = "POSTED:";
// The first bytes of the marker and of the more-prompt code `code`: a line
// without either neither starts an article nor holds the code, so a pass
// may copy or pass over such lines unread (ChunkReader's watched bytes).
std::string line_stops(std::string_view code);
inline constexpr std::size_t kMaxHeadline = 45;  // headline characters a bar line shows
inline constexpr std::size_t kExtraInfoChunk = 78;
inline constexpr std::size_t kExtraInfoChunks = 4;
inline constexpr std::size_t kHeadlineChunk = 79;
inline constexpr std::size_t kTextChunk = 159;  // chunk of an article body or an old bulletin

// Removes every more-prompt code `code` from `text`, which gets shorter (compare
// replace_more_prompt_codes_with_blanks()). The next run drops a line
// holding the code, so it must never stand in an article's bar line.
void remove_more_prompt_codes(std::string& text, std::string_view code);

// The length of the ANSI control sequence (ESC, "[", digits and
// semicolons, any letter: a colour, a move, a clear screen) that starts at
// `at` in `text`, or 0 when none does. color_sequence_length() takes only
// those that end in "m".
std::size_t control_sequence_length(std::string_view text, std::size_t at);

// `text` without its ANSI control sequences (control_sequence_length()):
// what the ASCII bulletin takes of text that the sysop coloured.
std::string without_control_sequences(std::string_view text);

// How many characters of `text` a caller's screen shows: every byte but
// those of ANSI sequences.
std::size_t visible_length(std::string_view text);

// The start of `text` that shows `count` characters, with the sequences
// among them; the sequences after the last of them are left out.
std::string_view visible_prefix(std::string_view text, std::size_t count);

// Where an ANSI sequence that `text` does not finish begins at its end
// (ESC, or ESC "[" with digits and semicolons), or text.size() when none
// does: the next chunk may finish it.
std::size_t unfinished_sequence_start(std::string_view text);

// `text` with `colors` written after every colour reset in it, so that
// what follows keeps the colours of the element it stands in: a reset is
// ESC [ m, or a colour sequence with a parameter 0 or empty (ESC [ 0 m,
// ESC [ 0 ; 1 ; 33 m). Where parameters follow the last reset, they come
// again after `colors` (ESC [ 1 ; 33 m), or they would be overruled. The
// sequence `colors` itself, and a reset already followed by what would be
// written, get nothing: so this changes nothing of what it gives.
std::string with_colors_after_resets(std::string_view text, std::string_view colors);

// Takes the ANSI sequences out of text that arrives in chunks, so that a
// sequence cut in two by a chunk's end is still found.
class SequenceStripper {
 public:
  // What of `chunk` to write: the text before an unfinished sequence at
  // its end, which waits for the next chunk.
  std::string strip(std::string_view chunk);
  // What still waits when the text ends, as it is.
  std::string finish();
  // Nothing waits for the next chunk.
  bool idle() const { return waiting_.empty(); }

 private:
  std::string waiting_;
};

// Writes blanks over every more-prompt code `code` (a blank for each of its bytes) in an old
// bulletin's line that opens an article (compare remove_more_prompt_codes()). Blanks rather than
// nothing: the line keeps its length, so the next run cuts it into the same chunks and finds the
// same articles, and no marker is made or broken.
void replace_more_prompt_codes_with_blanks(std::string& line, std::string_view code);

// Clear-screen code (when asked for), `header` on a line of its own, blank
// line, the extra information chunks (when given) and a closing blank line.
std::string compose_header_block(Kind kind, bool clear_screen, std::string_view header,
                                 const std::vector<std::string>* extra);

// Whether the ANSI bar line of `headline` keeps the colour sequences typed
// into it. A later run finds an article only at a bar line that it reads
// whole, in one chunk with its line end; so many sequences that the line
// would be longer are left out.
bool keeps_headline_colors(const BarStyle& bar, const ColorSequences& colors,
                           std::string_view headline, std::string_view more_prompt_code);

// The bar line that opens an article, without its line ends. Headlines
// that show more than 45 characters are cut there, so that the bar is 79
// columns on a caller's screen; a colour sequence in a headline counts for
// nothing, and the ASCII bulletin gets the headline without it, as does
// the ANSI bulletin where keeps_headline_colors() says no. The more-prompt
// code `more_prompt_code` is left out of headlines.
std::string compose_bar_line(Kind kind, const BarStyle& bar, const ColorSequences& colors,
                             std::string_view headline, std::string_view date,
                             std::string_view time, std::string_view more_prompt_code);

// The framed "no news" line with its two line ends.
std::string compose_notice_block(Kind kind, const BarStyle& bar, const ColorSequences& colors);

// The host's more-prompt code `code` on a line of its own.
std::string compose_more_prompt_line(Kind kind, const ColorSequences& colors,
                                     std::string_view code);

// Writes the header block, with the newspaper's header line, into both new
// bulletins.
void write_header_block(Newspaper& paper, bool clear_screen, const std::vector<std::string>* extra);

}  // namespace kovran
