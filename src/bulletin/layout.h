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
inline constexpr std::string_view kMorePromptCode = "\x05\x10";
inline constexpr std::size_t kMaxHeadline = 45;  // headline characters a bar line shows
inline constexpr std::size_t kExtraInfoChunk = 78;
inline constexpr std::size_t kExtraInfoChunks = 4;
inline constexpr std::size_t kHeadlineChunk = 79;
inline constexpr std::size_t kTextChunk = 159;  // chunk of an article body or an old bulletin

// Removes every more-prompt code from `text`. The next run drops a line
// holding the code, so it must never stand in an article's bar line.
void erase_more_prompt_code(std::string& text);

// The length of the ANSI sequence (ESC, "[", digits and semicolons, a
// letter) that starts at `at` in `text`, or 0 when none does.
std::size_t ansi_sequence_length(std::string_view text, std::size_t at);

// Blanks every more-prompt code in an old bulletin's line that opens an
// article. Blanks rather than nothing: the line keeps its length, so the
// next run cuts it into the same chunks and finds the same articles, and no
// marker is made or broken.
void blank_more_prompt_code(std::string& line);

// " -=- Kovran Version 1.10 =-=  -=- ".
std::string kovran_header();

// Clear-screen code (when asked for), header line, blank line, the extra
// information chunks (when given) and a closing blank line.
std::string compose_header_block(Kind kind, bool clear_scrn, const std::vector<std::string>* extra);

// The bar line that opens an article, without its line ends. Headlines
// longer than 45 characters are cut there; the more-prompt code is left out
// of them.
std::string compose_bar_line(Kind kind, const BarStyle& bar, const ColorSequences& colors,
                             std::string_view headline, std::string_view date,
                             std::string_view time);

// The framed "no news" line with its two line ends.
std::string compose_notice_block(Kind kind, const BarStyle& bar, const ColorSequences& colors);

// The host's more-prompt code on a line of its own.
std::string compose_more_prompt_line(Kind kind, const ColorSequences& colors);

// Writes the header block into both new bulletins.
void write_header_block(Newspaper& paper, bool clear_scrn, const std::vector<std::string>* extra);

}  // namespace kovran
