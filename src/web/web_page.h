// The web page: what the ANSI bulletin shows on a caller's 80-column PC
// text screen, as one self-contained HTML5 file of real text, written as
// it is made.
#pragma once

#include <cstddef>
#include <string>

#include "bulletin/publishing.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "web/page_blocks.h"
#include "web/style_sheet.h"

namespace kovran {

// How far into the bulletin the page looks for its first article, whose
// headline the head names, before it writes anything: the header and the
// extra information stand before it, a few lines.
inline constexpr std::size_t kHeadLookAhead = std::size_t{64} << 10;

// The headline of the first article of the ANSI bulletin `bulletin`, UTF-8,
// as the page heads it; empty when none opens in its first
// kHeadLookAhead bytes or so. Keeps in `read` all that it read of it.
Result<std::string> newest_headline(ReadableFile& bulletin, const LocalTime& today,
                                    std::string_view more_prompt_code, std::string& read);

// Writes the page of the ANSI bulletin `bulletin` into `sink`, under
// `head`, whose newest headline is the bulletin's (newest_headline()),
// finding its articles as the expiry pass does (`today` tells a real
// date), and showing nothing of the more-prompt code the head names. Gives
// the read failure, if any.
Status write_web_page(ReadableFile& bulletin, const LocalTime& today, const PageHead& head,
                      const TextSink& sink, const PageWork& work = default_page_work());

}  // namespace kovran
