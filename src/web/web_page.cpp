/*
 * Writes the page in two passes over one reading of the bulletin. The first looks for the first
 * article's headline, which the head must name, and keeps the bytes it read; the second makes the
 * rows from the kept bytes and the rest of the file. A read failure in the first pass leaves the
 * sink untouched.
 */
#include "web/web_page.h"

#include <algorithm>

#include "bulletin/article_index.h"
#include "bulletin/format.h"
#include "platform/cp437.h"
#include "web/screen.h"
#include "web/web_text.h"

namespace kovran {
namespace {

// Reads a file in small pieces, keeps what it read, and ends where the
// look-ahead does.
class KeptReads : public ReadableFile {
 public:
  KeptReads(ReadableFile& file, std::string& kept) : file_(file), kept_(kept) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    constexpr std::size_t kPiece = std::size_t{16} << 10;
    // Returning 0 tells the scanner that the file ends. The test comes before the read, so the
    // last piece may pass the limit: at most 65535 + 16384 bytes are kept.
    if (kept_.size() >= kHeadLookAhead) return std::size_t{0};
    Result<std::size_t> got = file_.read(buffer, std::min(size, kPiece));
    if (got.ok()) kept_.append(buffer, got.value());
    return got;
  }

 private:
  ReadableFile& file_;
  std::string& kept_;
};

}  // namespace

Result<std::string> newest_headline(ReadableFile& bulletin, const LocalTime& today,
                                    std::string_view more_prompt_code, std::string& read) {
  KeptReads kept(bulletin, read);
  ArticleScanner scanner(kept, Kind::ansi, today, more_prompt_code);
  for (;;) {
    if (Status status = scanner.next(ArticleScanner::Lines::runs); !status.ok()) return status;
    switch (scanner.event()) {
      case ArticleScanner::Event::end:
        return std::string();
      case ArticleScanner::Event::article: {
        // As the screen shows the headline in its heading: a control byte as '?'.
        const ArticleId id = article_id(scanner.line(), scanner.marker().at);
        return cp437_to_utf8(printable(web_headline(id.headline)));
      }
      default:
        break;
    }
  }
}

Status write_web_page(ReadableFile& bulletin, const LocalTime& today, const PageHead& head,
                      const TextSink& sink, const PageWork& work) {
  std::string read;
  Result<std::string> newest = newest_headline(bulletin, today, head.more_prompt_code, read);
  if (!newest.ok()) return newest.status();
  {
    PageHead named = head;
    named.newest = std::move(newest.value());
    WebPageWriter writer(named, sink);
    // Hands on the head alone; finish() would also end the page, ahead of its rows.
    writer.flush();
  }
  // The scan has moved the file past what it read, so those bytes go in front of the rest.
  ContinuedFile rest(read, bulletin);
  return write_page_rows(rest, today, head.more_prompt_code, sink, work);
}

}  // namespace kovran
