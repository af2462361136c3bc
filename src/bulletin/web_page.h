// The web page: what the ANSI bulletin shows on a caller's 80-column PC
// text screen, as one self-contained HTML5 file of real text. The page is
// written as it is built, a row at a time, so that its size never counts
// in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bulletin/article_index.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace kovran {

inline constexpr int kScreenColumns = 80;

// Takes the page's or the feed's bytes as they are made.
using TextSink = std::function<void(std::string_view)>;

// The board's name, or a headline, as Unicode text for the page and the
// feed: UTF-8 when it is well-formed UTF-8 beyond ASCII, as a UTF-8 editor
// writes KOVRAN.CFG, code page 437 otherwise; control bytes show as '?'.
std::string display_text(std::string_view bytes);

// UTF-8 `text` without the characters that XML 1.0 does not allow, which
// make a feed malformed, and without the C1 controls, which no reader
// shows: controls but tab, line end and CR, U+0080-U+009F, U+FFFE, U+FFFF,
// and every byte that is not part of well-formed UTF-8 (a surrogate, a
// value above U+10FFFF).
std::string xml_characters(std::string_view text);

// An article's headline (code page 437, as its bar shows it) as the page's
// heading and the feed's title show it: "(no headline)" when the bar shows
// none, or only blanks, since a feed reader would show only the address.
inline std::string_view web_headline(std::string_view headline) {
  return headline.find_first_not_of(' ') == std::string_view::npos ? "(no headline)" : headline;
}

// `text` with <, > and & (and the quotes, for attributes) written as
// character references, and with only what xml_characters() keeps: what
// the page and the feed take from the board's name, its web address or a
// bulletin passes here.
std::string escape_markup(std::string_view text);

// The day and time an article was posted, from its stamp: the year is the
// one its age gives, or for an article dated after today the one after
// today. An article without a time was posted at 00:00.
LocalTime posted_at(const ArticleId& id, int age, const LocalTime& today);

// The id of an article's element on the page, made from its posting stamp
// and headline ("posted-2026-12-21-1007-board-news") so that a link to it
// stays good while the article is in the bulletin. Articles that follow
// one another with the same stamp and headline get "-2", "-3" ...
class ArticleAnchors {
 public:
  // The anchor of the next article; valid until the next call.
  const std::string& next(const ArticleId& id, const LocalTime& posted);
  // The last article's anchor before its repeat was counted; empty before
  // the first.
  const std::string& last() const { return previous_; }

 private:
  std::string anchor_;
  std::string previous_;
  int repeats_ = 0;
};

// All that the page needs, at the start of a line of the bulletin, of what
// came before it: the colours in force and the elements left open.
struct PageState {
  std::uint32_t rendition = 7;  // SGR state, packed: light grey on black
  bool in_block = false;        // a <pre> is open
  bool in_article = false;      // an <article> is open
  friend bool operator==(const PageState&, const PageState&) = default;
};

// Turns a bulletin's bytes into the page, as a PC screen with an ANSI
// driver shows them: the sixteen colours of the text screen (SGR 0, 1 for a
// bright foreground, 5, 7, 30-37, 40-47), rows of 80 columns that wrap,
// forward moves (ESC [ n C) over blanks, CR, LF, backspace and tab; every
// other control byte or sequence shows as nothing, the clear-screen code
// and the more-prompt code included.
class WebPageWriter {
 public:
  // Writes the page's head; `title` is UTF-8.
  WebPageWriter(std::string_view title, TextSink sink);
  // Goes on with a page whose head and earlier lines were written already,
  // from where they left it; hands on every `hand_on` bytes or so.
  WebPageWriter(TextSink sink, const PageState& from, std::size_t hand_on = std::size_t{1} << 16);
  WebPageWriter(const WebPageWriter&) = delete;
  WebPageWriter& operator=(const WebPageWriter&) = delete;

  // The text that follows opens an article: it gets an element of its own
  // with `anchor` as id and `headline` (code page 437, as the bar shows it)
  // as heading, by web_headline(). An article opened within a screen row
  // starts with the next row.
  void open_article(std::string_view anchor, std::string_view headline);
  // Bulletin bytes as the screen receives them: CR, LF and all.
  void write(std::string_view bytes);
  // The last row and the end of the page.
  void finish();
  // Hands on what is made so far.
  void flush() { drain(); }
  // Where the page stands; after a line end, all the next line needs.
  PageState state() const { return {rendition(), in_block_, in_article_}; }

 private:
  enum class State : std::uint8_t { text, escape, sequence };

  bool plain_row(const unsigned char*& at, const unsigned char* end);
  bool known_rendition(const unsigned char*& at, const unsigned char* end);
  std::uint32_t rendition() const;
  void set_rendition(std::uint32_t packed);
  void draw(const unsigned char* glyphs, std::size_t count);
  void control(unsigned char byte);
  void sequence_byte(unsigned char byte);
  void end_sequence(char final_byte);
  void select_graphic_rendition();
  void update_attribute();
  void end_row();
  void open_block();
  void close_block();
  void start_article();
  void put(std::string_view text);
  void drain();

  TextSink sink_;
  std::size_t hand_on_;
  // What is made and not yet handed on: a row is written straight into it.
  std::unique_ptr<char[]> out_;
  std::size_t filled_ = 0;

  // The row being shown; the cursor never goes back to an earlier one.
  std::array<unsigned char, kScreenColumns> glyphs_{};
  std::array<std::uint8_t, kScreenColumns> attributes_{};
  int used_ = 0;    // columns written or passed over in this row
  int column_ = 0;  // the cursor; kScreenColumns after the last column, until the next glyph wraps

  // SGR state: ANSI colour numbers 0-7.
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  std::uint8_t attribute_ = 0x07;  // what a glyph written now shows

  // Colour sequences met before, so that the same one again (every body
  // line starts with one) is not parsed again: the SGR state it started
  // from, its bytes, and the state it left.
  struct KnownRendition {
    std::uint32_t before = 0;
    std::array<unsigned char, 24> bytes{};
    std::size_t length = 0;
    std::uint32_t after = 0;
  };
  std::array<KnownRendition, 8> known_{};
  std::size_t known_count_ = 0;
  std::size_t known_next_ = 0;
  std::size_t known_last_ = 0;

  State state_ = State::text;
  static constexpr int kMaxParameters = 16;
  std::array<int, kMaxParameters> parameters_{};
  int parameter_count_ = 0;
  bool private_sequence_ = false;

  bool in_block_ = false;    // a <pre> is open
  bool in_article_ = false;  // an <article> is open
  bool article_pending_ = false;
  std::string pending_anchor_;
  std::string pending_headline_;
};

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

// As many workers as the machine has processors to spare, up to three:
// more gain little, since this thread's reading and writing is the rest of
// the work, and each holds a block more in memory.
PageWork default_page_work();

// Writes the page of the ANSI bulletin `bulletin` into `sink`, finding its
// articles as the expiry pass does (`today` tells a real date). Gives the
// read failure, if any.
Status write_web_page(ReadableFile& bulletin, const LocalTime& today, std::string_view title,
                      const TextSink& sink, const PageWork& work = default_page_work());

}  // namespace kovran
