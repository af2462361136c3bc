#include "web/screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "web/style_sheet.h"
#include "web/web_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovran {
namespace {

constexpr std::size_t kRowMost = 4096;  // the most markup a row can make: a span for every glyph
constexpr int kTabWidth = 8;

// Bytes that stand in the page as they are: ASCII glyphs but the markup characters.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x7F; ++byte)
    plain[byte] = byte != '<' && byte != '>' && byte != '&';
  return plain;
}();

#if !defined(__SSE2__)
// True when the eight bytes of `word` all stand in the page as they are
// (see kPlainBytes): a byte below 20 or from 7F on, and <, > and &, fail it.
bool all_plain(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
  const bool below_blank = ((word - kOnes * 0x20) & ~word & kHigh) != 0;
  // A carry comes only out of an FF byte, which fails anyway.
  const bool high = (((word + kOnes) | word) & kHigh) != 0;
  return !below_blank && !high && !has_zero(word ^ (kOnes * '<')) &&
         !has_zero(word ^ (kOnes * '>')) && !has_zero(word ^ (kOnes * '&'));
}
#endif

// The first byte from `at` on that does not stand in the page as it is.
const unsigned char* end_of_plain(const unsigned char* at, const unsigned char* end) {
#if defined(__SSE2__)
  // Sixteen at a time: a byte above 1F as a signed byte is 20-7F; 7F and
  // the markup characters are picked out.
  const __m128i blank_less_one = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  const __m128i ampersand = _mm_set1_epi8('&');
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i marked = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, del), _mm_cmpeq_epi8(bytes, less)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, greater), _mm_cmpeq_epi8(bytes, ampersand)));
    const int plain = _mm_movemask_epi8(_mm_cmpgt_epi8(bytes, blank_less_one)) &
                      ~_mm_movemask_epi8(marked) & 0xFFFF;
    if (plain != 0xFFFF) return at + std::countr_one(static_cast<unsigned>(plain));
  }
#else
  for (std::uint64_t word; end - at >= 8; at += 8) {
    std::memcpy(&word, at, sizeof word);
    if (!all_plain(word)) break;
  }
#endif
  while (at < end && kPlainBytes[*at]) ++at;
  return at;
}

// Bytes that put a glyph on the screen: all but the control bytes.
constexpr std::array<bool, 256> kGlyphBytes = [] {
  std::array<bool, 256> glyph{};
  for (int byte = 0x20; byte < 256; ++byte) glyph[byte] = byte != 0x7F;
  return glyph;
}();

}  // namespace

WebPageWriter::WebPageWriter(const PageHead& head, TextSink sink)
    : sink_(std::move(sink)),
      hand_on_(kPageHandOn),
      out_(std::make_unique<char[]>(kPageHandOn + kRowMost)) {
  put(page_head(head));
  glyphs_.fill(' ');
  attributes_.fill(kPlainAttribute);
}

WebPageWriter::WebPageWriter(TextSink sink, const PageState& from, std::size_t hand_on)
    : sink_(std::move(sink)),
      hand_on_(hand_on),
      out_(std::make_unique<char[]>(hand_on + kRowMost)) {
  glyphs_.fill(' ');
  attributes_.fill(kPlainAttribute);
  set_rendition(from.rendition);
  block_ = from.block;
  in_article_ = from.in_article;
  bar_row_ = from.bar_row;
}

void WebPageWriter::open_article(std::string_view anchor, std::string_view bar_headline) {
  pending_anchor_ = anchor;
  const std::string_view headline = web_headline(bar_headline);
  // As the row shows the characters, but a control byte shows as '?'.
  const std::array<Markup, 256>& markup = glyph_markup();
  pending_headline_.resize(headline.size() * sizeof(Markup::bytes) + sizeof(Markup::bytes));
  char* out = pending_headline_.data();
  for (const char c : headline) {
    const auto byte = static_cast<unsigned char>(c);
    const Markup& glyph = markup[kGlyphBytes[byte] ? byte : '?'];
    std::copy(glyph.bytes.begin(), glyph.bytes.end(), out);
    out += glyph.length;
  }
  pending_headline_.resize(static_cast<std::size_t>(out - pending_headline_.data()));
  article_pending_ = true;
  if (used_ == 0 && column_ == 0) start_article();
}

void WebPageWriter::write(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = at + bytes.size();
  while (at < end) {
    if (state_ != State::text) {
      sequence_byte(*at++);
      continue;
    }
    // Most rows are a whole line of plain text: those go in one piece.
    if (column_ == 0 && used_ == 0 && plain_row(at, end)) continue;
    if (at == end) break;
    if (*at == 0x1B && known_rendition(at, end)) continue;
    const unsigned char* glyphs = at;
    while (at < end && kGlyphBytes[*at]) ++at;
    if (at > glyphs) {
      draw(glyphs, static_cast<std::size_t>(at - glyphs));
    } else {
      control(*at++);
    }
  }
}

void WebPageWriter::finish() {
  if (used_ > 0) end_row();
  close_block();
  if (article_pending_) start_article();  // opened after the last row: an empty article
  close_block();
  if (in_article_) put("</article>\n");
  in_article_ = false;
  put(kPageEnd);
  drain();
}

bool WebPageWriter::plain_row(const unsigned char*& at, const unsigned char* end) {
  while (at < end && *at == 0x1B && known_rendition(at, end)) {
  }
  // A row's text and its CR LF at most, and never a pointer past `end`.
  const unsigned char* text_end =
      end_of_plain(at, at + std::min<std::ptrdiff_t>(end - at, kScreenColumns + 2));
  if (text_end - at > kScreenColumns || end - text_end < 2 || text_end[0] != '\r' ||
      text_end[1] != '\n') {
    return false;
  }
  const unsigned char* const line_end = text_end + 2;
  // Blanks on black at the end of a row look like nothing.
  if ((attribute_ & 0x70) == 0) {
    while (text_end > at && text_end[-1] == ' ') --text_end;
  }
  // Plain text holds no frame glyphs: written, unless it is a bar.
  open_block(bar_row_                                ? Rows::drawn
             : text_end > at || block_ == Rows::none ? Rows::written
                                                     : block_);
  bar_row_ = false;
  if (filled_ > hand_on_) drain();
  char* out = out_.get() + filled_;
  if (text_end > at) {
    const bool coloured = attribute_ != kPlainAttribute;
    const std::string& tag = span_tags()[attribute_];
    if (coloured) out = std::copy(tag.begin(), tag.end(), out);
    out = std::copy(at, text_end, out);
    if (coloured) out = std::copy_n("</span>", 7, out);
  }
  *out++ = '\n';
  filled_ = static_cast<std::size_t>(out - out_.get());
  at = line_end;
  return true;
}

// A whole colour sequence of digits and semicolons at `at`: taken from
// what it did before, or parsed and kept. False for anything else.
bool WebPageWriter::known_rendition(const unsigned char*& at, const unsigned char* end) {
  // Each known one tried as it stands, the one met last first: most often
  // it comes again.
  const std::uint32_t before = rendition();
  const auto available = static_cast<std::size_t>(end - at);
  for (std::size_t n = 0, i = known_last_; n < known_count_; ++n) {
    const KnownRendition& known = known_[i];
    if (known.before == before && available >= known.length &&
        std::memcmp(at, known.bytes.data(), known.length) == 0) {
      set_rendition(known.after);
      known_last_ = i;
      at += known.length;
      return true;
    }
    if (++i == known_count_) i = 0;
  }
  const KnownRendition probe{};
  const std::size_t most = std::min(static_cast<std::size_t>(end - at), probe.bytes.size());
  if (most < 3 || at[1] != '[') return false;
  std::size_t length = 2;
  while (length < most && ((at[length] >= '0' && at[length] <= '9') || at[length] == ';')) {
    ++length;
  }
  if (length == most || at[length] != 'm') return false;
  ++length;
  for (std::size_t i = 0; i < length; ++i) {
    if (i == 0) {
      state_ = State::escape;
    } else {
      sequence_byte(at[i]);
    }
  }
  KnownRendition& kept = known_[known_next_];
  kept.before = before;
  std::copy(at, at + length, kept.bytes.begin());
  kept.length = length;
  kept.after = rendition();
  known_last_ = known_next_;
  known_next_ = (known_next_ + 1) % known_.size();
  known_count_ = std::max(known_count_, known_next_ == 0 ? known_.size() : known_next_);
  at += length;
  return true;
}

std::uint32_t WebPageWriter::rendition() const {
  return static_cast<std::uint32_t>(foreground_) | static_cast<std::uint32_t>(background_) << 3 |
         (bold_ ? 1u << 6 : 0u) | (blink_ ? 1u << 7 : 0u) | (reverse_ ? 1u << 8 : 0u);
}

void WebPageWriter::set_rendition(std::uint32_t packed) {
  if (packed == rendition()) return;
  foreground_ = static_cast<int>(packed & 7u);
  background_ = static_cast<int>((packed >> 3) & 7u);
  bold_ = (packed & 1u << 6) != 0;
  blink_ = (packed & 1u << 7) != 0;
  reverse_ = (packed & 1u << 8) != 0;
  update_attribute();
}

void WebPageWriter::draw(const unsigned char* glyphs, std::size_t count) {
  while (count > 0) {
    if (column_ == kScreenColumns) {  // the row is full: the next glyph wraps
      end_row();
      column_ = 0;
    }
    const std::size_t take = std::min(count, static_cast<std::size_t>(kScreenColumns - column_));
    std::copy_n(glyphs, take, glyphs_.begin() + column_);
    std::fill_n(attributes_.begin() + column_, take, attribute_);
    column_ += static_cast<int>(take);
    used_ = std::max(used_, column_);
    glyphs += take;
    count -= take;
  }
}

void WebPageWriter::control(unsigned char byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      break;
    case '\n':
    case '\v':
      // The cursor keeps its column, as on a terminal.
      end_row();
      used_ = std::min(column_, kScreenColumns);
      break;
    case '\b':
      column_ = std::max(std::min(column_, kScreenColumns) - 1, 0);
      break;
    case '\t':
      column_ = std::min((column_ / kTabWidth + 1) * kTabWidth, kScreenColumns - 1);
      used_ = std::max(used_, column_);
      break;
    case 0x1B:
      state_ = State::escape;
      break;
    default:
      break;  // the clear-screen form feed, the more-prompt code: nothing to see
  }
}

void WebPageWriter::sequence_byte(unsigned char byte) {
  if (state_ == State::escape) {
    if (byte == '[') {
      state_ = State::sequence;
      parameter_count_ = 0;
      parameters_.fill(0);
      private_sequence_ = false;
    } else if (byte < 0x20 || byte > 0x7E) {
      // Not an escape after all: the byte is taken as it comes.
      state_ = State::text;
      const char c = static_cast<char>(byte);
      write(std::string_view(&c, 1));
    } else if (byte >= 0x30) {
      state_ = State::text;  // the final byte of an escape such as ESC ( 0: left out
    }
    return;
  }
  if (byte >= '0' && byte <= '9') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    if (parameter_count_ <= kMaxParameters) {
      int& value = parameters_[parameter_count_ - 1];
      value = std::min(value * 10 + (byte - '0'), 9999);
    }
  } else if (byte == ';') {
    if (parameter_count_ == 0) parameter_count_ = 1;
    ++parameter_count_;
  } else if ((byte >= 0x3A && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F)) {
    // ':', the private markers < = > ? and intermediates: no sequence this
    // screen knows.
    private_sequence_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::text;
    if (!private_sequence_) end_sequence(static_cast<char>(byte));
  } else {
    // Not part of a sequence: the sequence is broken off and the byte acts.
    state_ = State::text;
    const char c = static_cast<char>(byte);
    write(std::string_view(&c, 1));
  }
}

void WebPageWriter::end_sequence(char final_byte) {
  parameter_count_ = std::min(parameter_count_, kMaxParameters);
  if (final_byte == 'm') {
    select_graphic_rendition();
  } else if (final_byte == 'C') {
    const int count = parameter_count_ == 0 || parameters_[0] == 0 ? 1 : parameters_[0];
    column_ = std::min(column_ + count, kScreenColumns - 1);
    used_ = std::max(used_, column_);
  }
  // Everything else, the clear screen ESC [ 2 J among them, shows as nothing.
}

void WebPageWriter::select_graphic_rendition() {
  if (parameter_count_ == 0) parameter_count_ = 1;  // ESC [ m is ESC [ 0 m
  for (int i = 0; i < parameter_count_; ++i) {
    const int value = parameters_[i];
    if (value == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = blink_ = reverse_ = false;
    } else if (value == 1) {
      bold_ = true;
    } else if (value == 22) {
      bold_ = false;  // normal intensity, as a dark pipe colour asks
    } else if (value == 5) {
      blink_ = true;
    } else if (value == 7) {
      reverse_ = true;
    } else if (value >= 30 && value <= 37) {
      foreground_ = value - 30;
    } else if (value >= 40 && value <= 47) {
      background_ = value - 40;
    }
  }
  update_attribute();
}

void WebPageWriter::update_attribute() {
  // Reverse swaps the two colours; bold brightens whichever is in front.
  int shown_foreground = reverse_ ? background_ : foreground_;
  const int shown_background = reverse_ ? foreground_ : background_;
  if (bold_) shown_foreground += 8;
  attribute_ = static_cast<std::uint8_t>(shown_foreground | shown_background << 4 |
                                         (blink_ ? kBlinkBit : 0));
}

void WebPageWriter::end_row() {
  // Blanks on black at the end of a row look like nothing.
  int end = used_;
  while (end > 0 && glyphs_[end - 1] == ' ' && (attributes_[end - 1] & 0x70) == 0) --end;
  open_block(kind_of_row(end));
  bar_row_ = false;
  if (filled_ > hand_on_) drain();
  const std::array<Markup, 256>& markup = glyph_markup();
  const std::array<std::string, 256>& tags = span_tags();
  char* out = out_.get() + filled_;  // room for kRowMost bytes
  for (int start = 0; start < end;) {
    const std::uint8_t attribute = attributes_[start];
    int stop = start + 1;
    while (stop < end && attributes_[stop] == attribute) ++stop;
    const bool coloured = attribute != kPlainAttribute;
    if (coloured) out = std::copy(tags[attribute].begin(), tags[attribute].end(), out);
    for (int i = start; i < stop; ++i) {
      const Markup& glyph = markup[glyphs_[i]];
      std::copy(glyph.bytes.begin(), glyph.bytes.end(), out);
      out += glyph.length;
    }
    if (coloured) out = std::copy_n("</span>", 7, out);
    start = stop;
  }
  *out++ = '\n';
  filled_ = static_cast<std::size_t>(out - out_.get());
  glyphs_.fill(' ');
  attributes_.fill(kPlainAttribute);
  used_ = 0;
  if (article_pending_) start_article();
}

// What the row of the first `end` columns is, by what WebPageWriter says.
Rows WebPageWriter::kind_of_row(int end) const {
  if (bar_row_) return Rows::drawn;
  int glyphs = 0;
  int frames = 0;
  for (int i = 0; i < end; ++i) {
    const unsigned char glyph = glyphs_[i];
    if (glyph == ' ') continue;
    ++glyphs;
    if (glyph >= 0xB0 && glyph <= 0xDF) ++frames;
  }
  if (glyphs == 0) return block_ == Rows::none ? Rows::written : block_;
  return frames * 4 >= glyphs ? Rows::drawn : Rows::written;
}

void WebPageWriter::open_block(Rows rows) {
  if (block_ == rows) return;
  close_block();
  // The parser drops a line end right after <pre>, so one is given to it:
  // a first row that is empty stays.
  if (rows == Rows::drawn) {
    put("<pre class=");
    put(kDrawnRows);
    put(">\n");
  } else {
    put("<pre>\n");
  }
  block_ = rows;
}

void WebPageWriter::close_block() {
  if (block_ != Rows::none) put("</pre>\n");
  block_ = Rows::none;
}

void WebPageWriter::start_article() {
  close_block();
  if (in_article_) put("</article>\n");
  put("<article id=\"");
  put(pending_anchor_);  // letters, digits and hyphens
  put("\">\n<h2>");
  put(pending_headline_);
  put("</h2>\n");
  in_article_ = true;
  article_pending_ = false;
  bar_row_ = true;
}

void WebPageWriter::put(std::string_view text) {
  if (filled_ + text.size() > hand_on_) drain();
  if (text.size() > hand_on_) {
    sink_(text);
    return;
  }
  std::copy(text.begin(), text.end(), out_.get() + filled_);
  filled_ += text.size();
}

void WebPageWriter::drain() {
  if (filled_ == 0) return;
  sink_(std::string_view(out_.get(), filled_));
  filled_ = 0;
}

}  // namespace kovran
