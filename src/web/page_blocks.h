// The page's rows, made from the ANSI bulletin in blocks of whole lines on
// worker threads while this one reads the bulletin and hands the markup on.
#pragma once

#include <cstddef>
#include <string_view>

#include "bulletin/publishing.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace kovran {

// How the page is made. A long bulletin is cut, after a line end, into
// blocks of about `block_size` bytes, and up to `workers` blocks are made
// into markup at once on other threads, while this one reads and writes.
// A block is made from the state the page had at the end of the last
// block finished when it was started, which is nearly always the state it
// meets (each body line sets its own colours); one that meets another is
// made again, so the page is the same as when made on one thread (0
// workers) from start to end.
struct PageWork {
  std::size_t block_size = std::size_t{128} << 10;
  int workers = 0;
};

// Reads the bytes it was given first, then the rest of a file: a file read
// on after a look at its start.
class ContinuedFile : public ReadableFile {
 public:
  ContinuedFile(std::string_view first, ReadableFile& rest) : first_(first), rest_(rest) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override;

 private:
  std::string_view first_;
  ReadableFile& rest_;
};

// As many workers as the machine has processors to spare, up to three:
// more gain little, since this thread's reading and writing is the rest of
// the work, and each holds a block more in memory.
PageWork default_page_work();

// Writes the rows of the ANSI bulletin `bulletin` into `sink`, each
// article in an element of its own, and the page's end, after a head that
// is written already; finds the articles as the expiry pass does (`today`
// tells a real date), and shows nothing of the more-prompt code
// `more_prompt_code`. Gives the read failure, if any.
Status write_page_rows(ReadableFile& bulletin, const LocalTime& today,
                       std::string_view more_prompt_code, const TextSink& sink,
                       const PageWork& work);

}  // namespace kovran
