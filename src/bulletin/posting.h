// A posting run's new article, on top of both new bulletins.
#pragma once

#include <string>
#include <string_view>

#include "bulletin/newspaper.h"
#include "platform/console.h"

namespace kovran {

// Reads the article file (first line headline, the rest body) and writes
// its bar line and body into both new bulletins. An article in UTF-8 is
// converted to code page 437 first, and a headline the bar line will cut
// or garble is warned about, both on the console. A headline keeps every
// character but its line end; what a first line holds beyond its 79th
// character goes on as the first body line (for exactly 79, that is the
// bare line end). A read failure spoils both new bulletins.
Status post_article(Newspaper& paper, ReadableFile& article_file, const std::string& filename,
                    const PostingStamp& stamp, Console& console);

// How posting writes an article into one bulletin, in the form that
// bulletin has: its bar line with the blank line under it, each chunk of
// its body (of at most kTextChunk characters, as read from the article),
// and the line end that closes it. A lost bulletin is rebuilt from its twin
// through these same calls, so its articles read as if posted into it.
void write_article_bar(Bulletin& bulletin, const BarStyle& bar, const ColorSequences& colors,
                       std::string_view headline, std::string_view date, std::string_view time);
void write_article_chunk(Bulletin& bulletin, const ColorSequences& colors, std::string_view chunk);
void end_article(Bulletin& bulletin);

}  // namespace kovran
