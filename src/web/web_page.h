// The web page: what the ANSI bulletin shows on a caller's 80-column PC
// text screen, as one self-contained HTML5 file of real text, written as
// it is made.
#pragma once

#include <string_view>

#include "bulletin/publishing.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "web/page_blocks.h"

namespace kovran {

// Writes the page of the ANSI bulletin `bulletin` into `sink`, finding its
// articles as the expiry pass does (`today` tells a real date). Gives the
// read failure, if any.
Status write_web_page(ReadableFile& bulletin, const LocalTime& today, std::string_view title,
                      const TextSink& sink, const PageWork& work = default_page_work());

}  // namespace kovran
