// The 80-column PC text screen that the page shows the ANSI bulletin on:
// it takes the bulletin's bytes as a screen with an ANSI driver does and
// writes each row as markup as soon as the cursor leaves it, so that the
// page's size never counts in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bulletin/publishing.h"
#include "web/style_sheet.h"

namespace kovran {

inline constexpr int kScreenColumns = 80;

// Bytes gathered before the sink gets them.
inline constexpr std::size_t kPageHandOn = std::size_t{1} << 16;

// The rows a <pre> holds: written ones, text that may wrap on a narrow
// screen, or drawn ones, which keep their 80 columns (see kDrawnRows).
enum class Rows : std::uint8_t { none, written, drawn };

// All that the page needs, at the start of a line of the bulletin, of what
// came before it: the colours in force and the elements left open.
struct PageState {
  std::uint32_t rendition = 7;  // SGR state, packed: light grey on black
  Rows block = Rows::none;      // the <pre> that is open, if any
  bool in_article = false;      // an <article> is open
  bool bar_row = false;         // the row being made, the next at a line end, is a bar
  friend bool operator==(const PageState&, const PageState&) = default;
};

// Turns a bulletin's bytes into the page, as a PC screen with an ANSI
// driver shows them: the sixteen colours of the text screen (SGR 0, 1 for a
// bright foreground, 5, 7, 30-37, 40-47), rows of 80 columns that wrap,
// forward moves (ESC [ n C) over blanks, CR, LF, backspace and tab; every
// other control byte or sequence shows as nothing, the clear-screen code
// and the more-prompt code included. An article's first row, its bar, is
// drawn, as is a row of which a quarter or more of the glyphs (blanks
// aside) are frame and block glyphs (B0-DF); an empty row goes with the
// rows before it, and every other row is written.
class WebPageWriter {
 public:
  // Writes the page's head.
  WebPageWriter(const PageHead& head, TextSink sink);
  // Goes on with a page whose head and earlier lines were written already,
  // from where they left it; hands on every `hand_on` bytes or so.
  WebPageWriter(TextSink sink, const PageState& from, std::size_t hand_on = kPageHandOn);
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
  PageState state() const { return {rendition(), block_, in_article_, bar_row_}; }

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
  Rows kind_of_row(int end) const;
  void open_block(Rows rows);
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

  Rows block_ = Rows::none;  // the <pre> that is open, if any
  bool in_article_ = false;  // an <article> is open
  bool bar_row_ = false;     // the row being made is an article's bar
  bool article_pending_ = false;
  std::string pending_anchor_;
  std::string pending_headline_;
};

}  // namespace kovran
