/*
 * Turns the ASCII bulletin into an Atom document in one pass. write_atom_feed pulls events from an
 * ArticleScanner and hands them to a FeedWriter, which gathers markup in a buffer and passes it to
 * the sink in large pieces. An article event opens an entry, and the chunks after it become its
 * body until the next article or the end closes it. The head needs the newest article's date, so
 * it waits for the first entry, or for finish() when there is none.
 */
#include "web/atom_feed.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bulletin/age.h"
#include "bulletin/format.h"
#include "bulletin/layout.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/version.h"
#include "web/article_anchors.h"
#include "web/web_text.h"

namespace kovran {
namespace {

// 64-bit FNV-1a; the product wraps modulo 2^64. The caller gives the starting hash, so that
// name_uuid can run it twice over one name with different results.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (const char c : bytes) {
    // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and ids
    // would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// What each byte of an article body is in the feed: its character, or a
// character reference; '?' for a control byte, which XML does not allow
// (a tab stays).
const std::array<std::string, 256>& body_markup() {
  // Built at the first call and kept, so that a body byte costs one lookup instead of a conversion
  // and an escape.
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> markup;
    for (int byte = 0; byte < 256; ++byte) {
      const bool control = byte < 0x20 || byte == 0x7F;
      markup[byte] =
          control && byte != '\t'
              ? std::string("?")
              : escape_markup(utf8_of(cp437_code_point(static_cast<unsigned char>(byte))));
    }
    return markup;
  }();
  return table;
}

void append_body_text(std::string& out, std::string_view text, std::string_view code) {
  const std::array<std::string, 256>& markup = body_markup();
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t sequence = control_sequence_length(text, i); sequence > 0) {
      i += sequence;  // colour sequences typed into the article
      continue;
    }
    // Every text starts with an empty code, and skipping its 0 bytes would loop for ever.
    if (!code.empty() && text.substr(i).starts_with(code)) {
      i += code.size();  // a pause typed into the article: nothing to read
      continue;
    }
    out += markup[static_cast<unsigned char>(text[i++])];
  }
}

// Streams the entries: the head of each at its bar line, its body line by
// line, without the blank lines at either end.
class FeedWriter {
 public:
  FeedWriter(const FeedHead& head, const UtcOffset& utc_offset, const TextSink& sink)
      : head_(head), utc_offset_(utc_offset), sink_(sink) {}

  int entries() const { return entries_; }

  // Ends the entry before, if one is open, and leaves the new one open inside <pre>, so that
  // body_chunk can append text directly.
  void open_entry(const ArticleId& id, const LocalTime& posted, const std::string& anchor) {
    close_entry();
    // The offset is asked for the article's own time, not today's, so a July article read in
    // December keeps its summer offset.
    const std::string when = rfc3339(posted, utc_offset_(posted));
    if (entries_ == 0) write_head(when);
    ++entries_;
    out_ += "<entry>\n<title>";
    out_ += escape_markup(cp437_to_utf8(printable(web_headline(id.headline))));
    out_ += "</title>\n<id>";
    // The slug in the anchor drops bytes outside ASCII and stops at 40 characters, so the whole
    // headline is hashed too. The anchor adds the stamp and the count that tells equal neighbours
    // apart.
    out_ += name_uuid(anchor + "\n" + id.headline);
    out_ += "</id>\n<published>" + when + "</published>\n<updated>" + when + "</updated>\n";
    if (!head_.page.empty()) {
      out_ += "<link rel=\"alternate\" type=\"text/html\" href=\"";
      out_ += escape_markup(head_.page + "#" + anchor);
      out_ += "\"/>\n";
    }
    out_ += "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><pre>";
    in_entry_ = true;
    // The title already shows the headline, so chunks are dropped until one ends the bar line.
    in_bar_line_ = true;
    at_line_start_ = false;
    body_started_ = false;
    line_ends_ = 0;
  }

  // A chunk after the bar line's first; `more_prompt` when it is the
  // more-prompt line that a run writes, which is never carried over.
  void body_chunk(const TextChunk& chunk, bool more_prompt = false) {
    if (!in_entry_) return;
    // The flag moves on before the early returns below, as a skipped chunk also decides whether
    // the next one begins a line.
    const bool line_start = at_line_start_;
    at_line_start_ = chunk.line_end;
    if (in_bar_line_) {  // the rest of a bar line cut into chunks
      in_bar_line_ = !chunk.line_end;
      return;
    }
    if (more_prompt) return;
    // An empty chunk at a line start is a blank line: counted once the body has begun, dropped
    // before that. An empty chunk in mid-line goes on, as it may carry the line's end.
    if (line_start && chunk.text.empty()) {
      if (chunk.line_end && body_started_) ++line_ends_;
      return;
    }
    // Line ends are written only when more text follows, which drops those after the last line.
    // After "First line." and a blank line the count is 2, so two go out before the next text.
    if (body_started_) out_.append(line_ends_, '\n');
    line_ends_ = 0;
    body_started_ = true;
    append_body_text(out_, chunk.text, head_.more_prompt_code);
    if (chunk.line_end) line_ends_ = 1;
    drain(false);
  }

  // Must be the last call: without it the feed has no closing tag and the rest of the buffer stays
  // unwritten.
  void finish() {
    close_entry();
    if (entries_ == 0) write_head(rfc3339(head_.updated, utc_offset_(head_.updated)));
    out_ += "</feed>\n";
    drain(true);
  }

 private:
  void write_head(const std::string& updated) {
    const std::string title = escape_markup(head_.title);
    out_ +=
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>";
    out_ += title;
    out_ += "</title>\n<id>";
    // A feed without an address gets an id from its title, so a new title means a new id. The
    // "feed\n" in front keeps the name apart from those of entries, which begin with "posted-".
    out_ += head_.self.empty() ? name_uuid("feed\n" + head_.title) : escape_markup(head_.self);
    out_ += "</id>\n<updated>" + updated + "</updated>\n<author><name>";
    out_ += title;
    out_ += "</name></author>\n";
    if (!head_.self.empty()) {
      out_ += "<link rel=\"self\" type=\"application/atom+xml\" href=\"";
      out_ += escape_markup(head_.self);
      out_ += "\"/>\n";
    }
    if (!head_.page.empty()) {
      out_ += "<link rel=\"alternate\" type=\"text/html\" href=\"";
      out_ += escape_markup(head_.page);
      out_ += "\"/>\n";
    }
    out_ += "<generator version=\"" KOVRAN_VERSION "\">Kovran</generator>\n";
  }

  void close_entry() {
    // Nothing is open before the first article, nor at finish() in an empty feed.
    if (!in_entry_) return;
    out_ += "</pre></div></content>\n</entry>\n";
    in_entry_ = false;
  }

  // Hands the buffer over once it holds 64 KiB, or whatever it holds when `all` is set. It is
  // cleared right after, so a sink must copy what it wants to keep.
  void drain(bool all) {
    if (out_.empty() || (!all && out_.size() < (1u << 16))) return;
    sink_(out_);
    out_.clear();
  }

  // References, not copies: the head, the offset function and the sink must outlive the writer.
  const FeedHead& head_;
  const UtcOffset& utc_offset_;
  const TextSink& sink_;
  std::string out_;
  int entries_ = 0;
  bool in_entry_ = false;
  bool in_bar_line_ = false;
  bool at_line_start_ = false;
  bool body_started_ = false;
  std::size_t line_ends_ = 0;  // of body lines written, not yet written out
};

}  // namespace

std::string rfc3339(const LocalTime& local, int utc_offset) {
  // The sign is written apart from the digits, since dividing a negative offset would put a minus
  // into both fields: -570 becomes 570, then 9 and 30, giving "-09:30".
  const int offset = std::abs(utc_offset);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.year,
                local.month, local.day, local.hour, local.minute, local.second,
                utc_offset < 0 ? '-' : '+', offset / 60 % 100, offset % 60);
  return text;
}

std::string name_uuid(std::string_view name) {
  const std::uint64_t high = fnv1a(name, 0xcbf29ce484222325ULL);
  // Starting from the first hash mixed with another constant keeps the two halves from being
  // equal.
  const std::uint64_t low = fnv1a(name, high ^ 0x9e3779b97f4a7c15ULL);
  std::array<unsigned char, 16> bytes{};
  // Shifting out the highest byte first makes the text the same on machines of either byte order.
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<unsigned char>(high >> (56 - 8 * i));
    bytes[8 + i] = static_cast<unsigned char>(low >> (56 - 8 * i));
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x80);  // version 8
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 9562 variant
  std::string text = "urn:uuid:";
  char hex[3];
  for (int i = 0; i < 16; ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    text += hex;
  }
  return text;
}

bool is_web_address(std::string_view address) {
  std::string scheme;
  const std::size_t colon = address.find("://");
  if (colon == std::string_view::npos) return false;
  for (const char c : address.substr(0, colon)) {
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = address.substr(colon + 3);
  const std::size_t host_end = rest.find_first_of("/?#");
  if (rest.substr(0, host_end).empty()) return false;
  return std::none_of(address.begin(), address.end(), [](char c) {
    // As a signed char, a byte from 0x80 up would be negative and be refused as a control
    // character; here it passes.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

std::string address_of(std::string_view address, std::string_view file) {
  std::string text(address);
  if (text.empty() || text.back() != '/') text += '/';
  return text + file_address(file);
}

// A "/" is escaped as well, so `file` must be a bare name without folders.
std::string file_address(std::string_view file) {
  std::string text;
  // Room for '%', two digits and the terminator.
  char escaped[4];
  for (const char c : file) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      text += c;
    } else {
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      text += escaped;
    }
  }
  return text;
}

// A failed read returns at once without finish(). The sink may already hold part of an unclosed
// feed, which the caller must then discard.
Status write_atom_feed(ReadableFile& bulletin, const LocalTime& today, const FeedHead& head,
                       const UtcOffset& utc_offset, const TextSink& sink) {
  FeedWriter feed(head, utc_offset, sink);
  ArticleScanner scanner(bulletin, Kind::ascii, today, head.more_prompt_code);
  ArticleAnchors anchors;
  for (bool reading = true; reading;) {
    if (Status read = scanner.next(); !read.ok()) return read;
    switch (scanner.event()) {
      case ArticleScanner::Event::end:
        reading = false;
        break;
      case ArticleScanner::Event::article: {
        // Stops at the bar line of the article after the last one wanted, when that one's body is
        // complete. The break leaves only the switch; `reading` ends the loop.
        if (feed.entries() == kFeedEntries) {
          reading = false;
          break;
        }
        const ArticleId id = article_id(scanner.line(), scanner.marker().at);
        const LocalTime posted = posted_at(id, scanner.marker().age, today);
        // The anchor is a reference valid until the next call of next(), so open_entry uses it up
        // at once.
        feed.open_entry(id, posted, anchors.next(id, posted));
        // The bar line's own chunk must go in too: if it ends the line, the next chunk is body
        // text.
        feed.body_chunk(scanner.chunk());
        break;
      }
      case ArticleScanner::Event::text:
        feed.body_chunk(scanner.chunk());
        break;
      case ArticleScanner::Event::more_prompt:
        feed.body_chunk(scanner.chunk(), true);
        break;
      case ArticleScanner::Event::plain_lines:  // not asked for
        break;
    }
  }
  feed.finish();
  return Status();
}

}  // namespace kovran
