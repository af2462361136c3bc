#include "bulletin/web_page.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "bulletin/age.h"
#include "bulletin/format.h"
#include "bulletin/layout.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"
#include "platform/workers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovran {
namespace {

constexpr std::size_t kHandOn = 1 << 16;  // bytes gathered before the sink gets them
constexpr std::size_t kRowMost = 4096;    // the most markup a row can make: a span for every glyph
constexpr std::uint8_t kPlainAttribute = 0x07;  // light grey on black: the page's own colours
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr int kTabWidth = 8;

// The text screen's colours, in ANSI order (red is 1, blue 4); 8-15 are
// the bright ones that bold gives.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000", "#a00", "#0a0", "#a50", "#00a", "#a0a", "#0aa", "#aaa",
    "#555", "#f55", "#5f5", "#ff5", "#55f", "#f5f", "#5ff", "#fff",
};

// The usual code page 437 screen fonts first, so that a machine that has
// one shows the board's own glyphs; then monospace fonts that hold the
// line-drawing and block characters.
constexpr std::string_view kFonts =
    "\"Px437 IBM VGA 8x16\",\"PxPlus IBM VGA 8x16\",\"Px437 IBM VGA8\",\"PxPlus IBM VGA8\","
    "\"Perfect DOS VGA 437\",\"Less Perfect DOS VGA\",\"Web437 IBM VGA 8x16\","
    "\"DejaVu Sans Mono\",Consolas,\"Lucida Console\",\"Courier New\",monospace";

std::string style_sheet() {
  std::string css =
      "html{background:#000}\n"
      "body{margin:0;padding:8px;color:#aaa;background:#000}\n"
      "main{width:80ch;margin:0 auto;font-family:";
  css += kFonts;
  css +=
      ";font-size:min(16px,calc((100vw - 16px) / 49))}\n"
      "pre{margin:0;font:inherit;line-height:1.25;white-space:pre}\n"
      "pre span{display:inline-block}\n"
      "h1,h2{position:absolute;width:1px;height:1px;margin:0;padding:0;overflow:hidden;"
      "clip-path:inset(50%);white-space:nowrap}\n"
      "@media (prefers-reduced-motion:no-preference){.k{animation:k 1s step-end infinite}}\n"
      "@keyframes k{50%{color:transparent}}\n";
  char rule[64];
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      std::snprintf(rule, sizeof rule, ".c%x%d{color:%s;background:%s}\n", foreground, background,
                    kPalette[foreground].data(), kPalette[background].data());
      css += rule;
    }
  }
  return css;
}

// A few bytes of markup, to be copied whole: 8 bytes, of which `length` count.
struct Markup {
  std::array<char, 8> bytes{};
  std::uint8_t length = 0;
};

// What each byte on the screen is in the page: its character in UTF-8, or
// a character reference.
const std::array<Markup, 256>& glyph_markup() {
  static const std::array<Markup, 256> table = [] {
    std::array<Markup, 256> markup;
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = utf8_of(cp437_code_point(static_cast<unsigned char>(byte)));
      if (byte == '<') text = "&lt;";
      if (byte == '>') text = "&gt;";
      if (byte == '&') text = "&amp;";
      std::copy(text.begin(), text.end(), markup[byte].bytes.begin());
      markup[byte].length = static_cast<std::uint8_t>(text.size());
    }
    return markup;
  }();
  return table;
}

// The start tag of a span of each attribute.
const std::array<std::string, 256>& span_tags() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> tags;
    for (int attribute = 0; attribute < 256; ++attribute) {
      char name[32];
      std::snprintf(name, sizeof name, (attribute & kBlinkBit) != 0 ? "\"c%x%d k\"" : "c%x%d",
                    attribute & 0x0F, (attribute >> 4) & 0x07);
      tags[attribute] = std::string("<span class=") + name + ">";
    }
    return tags;
  }();
  return table;
}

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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What each byte is in an id: an ASCII letter in lower case or a digit,
// or 0 for what stands between words.
constexpr std::array<char, 256> kSlugBytes = [] {
  std::array<char, 256> slug{};
  for (int c = '0'; c <= '9'; ++c) slug[c] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) slug[c] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) slug[c] = static_cast<char>(c - 'A' + 'a');
  return slug;
}();

// Appends the words of a headline for an id: letters and digits of ASCII
// in lower case, one hyphen before each word, at most 40 characters after
// the first hyphen.
void append_slug(std::string& anchor, std::string_view headline) {
  constexpr std::size_t kLongest = 1 + 40;
  std::array<char, kLongest + 1> words{};
  std::size_t length = 0;
  bool gap = true;
  for (const char c : headline) {
    const char shown = kSlugBytes[static_cast<unsigned char>(c)];
    if (shown == 0) {
      gap = true;
      continue;
    }
    if (length + (gap ? 2 : 1) > kLongest) break;
    if (gap) words[length++] = '-';
    gap = false;
    words[length++] = shown;
  }
  anchor.append(words.data(), length);
}

}  // namespace

std::string display_text(std::string_view bytes) {
  std::string shown = printable(bytes);
  return is_multibyte_utf8(shown) ? shown : cp437_to_utf8(shown);
}

std::string xml_characters(std::string_view text) {
  const auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x80) || c == '\t' || c == '\n' || c == '\r';
  };
  if (std::all_of(text.begin(), text.end(), plain)) return std::string(text);
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character c = utf8_character_at(text, at);
    if (c.length == 0) {  // not a character at all
      ++at;
      continue;
    }
    const char32_t code = c.code_point;
    const bool allowed = code >= 0x20
                             ? !(code >= 0x80 && code <= 0x9F) && code != 0xFFFE && code != 0xFFFF
                             : code == '\t' || code == '\n' || code == '\r';
    if (allowed) kept.append(text, at, c.length);
    at += c.length;
  }
  return kept;
}

std::string escape_markup(std::string_view text) {
  std::string kept = xml_characters(text);
  if (kept.find_first_of("<>&\"'") == std::string::npos) return kept;
  std::string escaped;
  escaped.reserve(kept.size());
  for (const char c : kept) {
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

LocalTime posted_at(const ArticleId& id, int age, const LocalTime& today) {
  namespace chrono = std::chrono;
  const auto digits = [&](std::size_t at) {
    return id.date.size() > at + 1 && is_digit(id.date[at]) && is_digit(id.date[at + 1])
               ? (id.date[at] - '0') * 10 + (id.date[at + 1] - '0')
               : 0;
  };
  const chrono::year_month_day now{chrono::year(today.year),
                                   chrono::month(static_cast<unsigned>(today.month)),
                                   chrono::day(static_cast<unsigned>(today.day))};
  LocalTime posted;
  if (age <= kMaxAge) {
    const chrono::year_month_day day{chrono::sys_days(now) - chrono::days(age)};
    posted.year = static_cast<int>(day.year());
    posted.month = static_cast<int>(static_cast<unsigned>(day.month()));
    posted.day = static_cast<int>(static_cast<unsigned>(day.day()));
  } else {
    // Offsets in the date as the stamp lays it out.
    constexpr std::size_t kDate = StampLayout::kDateAt;
    posted.year = today.year - today.year % 100 + digits(StampLayout::kYearAt - kDate);
    if (posted.year < today.year) posted.year += 100;
    posted.month = digits(StampLayout::kMonthAt - kDate);
    posted.day = digits(StampLayout::kDayAt - kDate);
  }
  if (id.time.size() == 5) {
    posted.hour = (id.time[0] - '0') * 10 + (id.time[1] - '0');
    posted.minute = (id.time[3] - '0') * 10 + (id.time[4] - '0');
  }
  return posted;
}

const std::string& ArticleAnchors::next(const ArticleId& id, const LocalTime& posted) {
  const auto two_digits = [](std::string& text, int value) {
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
  };
  std::string& anchor = anchor_;
  anchor = "posted-";
  two_digits(anchor, posted.year / 100);
  two_digits(anchor, posted.year);
  anchor += '-';
  two_digits(anchor, posted.month);
  anchor += '-';
  two_digits(anchor, posted.day);
  if (!id.time.empty()) {
    anchor += '-';
    two_digits(anchor, posted.hour);
    two_digits(anchor, posted.minute);
  }
  append_slug(anchor, id.headline);
  repeats_ = anchor == previous_ ? repeats_ + 1 : 1;
  previous_ = anchor;
  if (repeats_ > 1) {
    anchor += '-';
    anchor += std::to_string(repeats_);
  }
  return anchor;
}

WebPageWriter::WebPageWriter(std::string_view title, TextSink sink)
    : sink_(std::move(sink)),
      hand_on_(kHandOn),
      out_(std::make_unique<char[]>(kHandOn + kRowMost)) {
  const std::string name = escape_markup(title);
  put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  put(name);
  put("</title>\n<style>\n");
  put(style_sheet());
  put("</style>\n</head>\n<body>\n<main>\n<h1>");
  put(name);
  put("</h1>\n");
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
  in_block_ = from.in_block;
  in_article_ = from.in_article;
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
  put("</main>\n</body>\n</html>\n");
  drain();
}

bool WebPageWriter::plain_row(const unsigned char*& at, const unsigned char* end) {
  while (at < end && *at == 0x1B && known_rendition(at, end)) {
  }
  const unsigned char* text_end = end_of_plain(at, std::min(end, at + kScreenColumns + 2));
  if (text_end - at > kScreenColumns || end - text_end < 2 || text_end[0] != '\r' ||
      text_end[1] != '\n') {
    return false;
  }
  const unsigned char* const line_end = text_end + 2;
  // Blanks on black at the end of a row look like nothing.
  if ((attribute_ & 0x70) == 0) {
    while (text_end > at && text_end[-1] == ' ') --text_end;
  }
  open_block();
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
  open_block();
  // Blanks on black at the end of a row look like nothing.
  int end = used_;
  while (end > 0 && glyphs_[end - 1] == ' ' && (attributes_[end - 1] & 0x70) == 0) --end;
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

void WebPageWriter::open_block() {
  if (in_block_) return;
  // The parser drops a line end right after <pre>, so one is given to it:
  // a first row that is empty stays.
  put("<pre>\n");
  in_block_ = true;
}

void WebPageWriter::close_block() {
  if (in_block_) put("</pre>\n");
  in_block_ = false;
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

namespace {

// A block's writer hands on to the block's own markup: a small buffer does.
constexpr std::size_t kBlockHandOn = std::size_t{8} << 10;

// Gives the page the lines that `scanner` reads, opening an element for
// each article they start. `first`, when given, gets the anchor of the
// first article before its repeat is counted.
Status write_lines(ArticleScanner& scanner, const LocalTime& today, WebPageWriter& page,
                   ArticleAnchors& anchors, std::string* first = nullptr) {
  using Event = ArticleScanner::Event;
  for (;;) {
    if (Status read = scanner.next(ArticleScanner::Lines::runs); !read.ok()) return read;
    const TextChunk& chunk = scanner.chunk();
    switch (scanner.event()) {
      case Event::end:
        return Status();
      case Event::plain_lines:
        page.write(scanner.plain());
        continue;
      case Event::article: {
        const ArticleId id = article_id(scanner.line(), scanner.marker().at);
        const std::string& anchor = anchors.next(id, posted_at(id, scanner.marker().age, today));
        if (first != nullptr && first->empty()) *first = anchors.last();
        page.open_article(anchor, id.headline);
        break;
      }
      case Event::text:
      case Event::more_prompt:
        break;
    }
    page.write(chunk.text);
    if (chunk.line_end) page.write("\r\n");
  }
}

// A block of whole lines of a bulletin, and the markup made of it. Kept
// from block to block, so that their buffers are not allocated anew.
struct Block {
  std::string buffer;     // holds a block's bytes and more: never made smaller
  std::string_view text;  // the block's bytes, in buffer
  PageState start;        // what the markup was made from
  std::string markup;
  PageState end;
  ArticleAnchors anchors;  // as they stand after the block
  std::string first;       // its first article's anchor before a repeat is counted
  // The bulletin's last: its markup ends the page, and its last line need
  // not have ended.
  bool last = false;
  std::future<void> made;
};

// Room for the markup of `bytes` of a bulletin: half as much again, where
// the frames' glyphs and the bar lines' tags make it about a third more.
std::size_t markup_room(std::size_t bytes) { return bytes + bytes / 2; }

void make_block(Block& block, const PageState& start, const ArticleAnchors& anchors,
                const LocalTime& today) {
  block.start = start;
  block.anchors = anchors;
  block.first.clear();
  block.markup.clear();
  block.markup.reserve(markup_room(block.text.size()));
  WebPageWriter page([&block](std::string_view made) { block.markup += made; }, start,
                     kBlockHandOn);
  ArticleScanner scanner(block.text, Kind::ansi, today);
  // Text in memory: no read fails.
  (void)write_lines(scanner, today, page, block.anchors, &block.first);
  block.end = page.state();
  if (block.last) {
    page.finish();
  } else {
    page.flush();
  }
}

// Reads the bytes it was given first, then the rest of a file.
class ContinuedFile : public ReadableFile {
 public:
  ContinuedFile(std::string_view first, ReadableFile& rest) : first_(first), rest_(rest) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (first_.empty()) return rest_.read(buffer, size);
    const std::size_t given = std::min(size, first_.size());
    std::copy_n(first_.data(), given, buffer);
    first_.remove_prefix(given);
    return given;
  }

 private:
  std::string_view first_;
  ReadableFile& rest_;
};

// Where to end a block of `text`, all of a bulletin's bytes from a line
// start on but not its end: after the line end before the last bar line
// (between articles the state is the same one nearly everywhere), else
// after the last line end. 0 when it holds no line end at all.
std::size_t block_end(std::string_view text) {
  const std::size_t last_lf = text.rfind('\n');
  if (last_lf == std::string_view::npos) return 0;
  constexpr std::size_t kLookBack = 8192;
  const std::size_t from = last_lf > kLookBack ? last_lf - kLookBack : 0;
  const std::size_t stamp = text.substr(from, last_lf - from).rfind(kMarker);
  if (stamp != std::string_view::npos) {
    const std::size_t line_start = text.rfind('\n', from + stamp);
    if (line_start != std::string_view::npos) return line_start + 1;
  }
  return last_lf + 1;
}

// Writes the lines of a bulletin after the page's head, in blocks made on
// worker threads (see PageWork), and the page's end with the last block.
class BlockedPage {
 public:
  BlockedPage(ReadableFile& bulletin, const LocalTime& today, const TextSink& sink,
              const PageWork& work)
      : bulletin_(bulletin), today_(today), sink_(sink), work_(work), workers_(work.workers) {}

  Status write() {
    for (bool ended = false; !ended;) {
      std::unique_ptr<Block> block = spare_block();
      Result<bool> read = read_block(*block);
      if (!read.ok()) return read.status();
      ended = read.value();
      block->last = ended;
      if (!ended && block->text.empty()) {
        // A line longer than a block: the rest is made here, in order.
        while (!pending_.empty()) hand_on_oldest();
        ContinuedFile rest(ahead_, bulletin_);
        return write_rest(rest);
      }
      Block& started = *block;
      const PageState guess = state_;
      started.made = workers_.run(
          [&started, guess, this] { make_block(started, guess, ArticleAnchors(), today_); });
      pending_.push_back(std::move(block));
      // The first block is made from the state the page starts in, and the
      // state it leaves is the best guess for the next ones: it is handed
      // on before any other is started.
      const std::size_t under_way = handed_on_ ? static_cast<std::size_t>(work_.workers) : 0;
      while (pending_.size() > under_way) hand_on_oldest();
      handed_on_ = true;
    }
    while (!pending_.empty()) hand_on_oldest();
    return Status();
  }

  // Writes the lines that `rest` reads, and the page's end, on this thread.
  Status write_rest(ReadableFile& rest) {
    WebPageWriter page(sink_, state_);
    ArticleScanner scanner(rest, Kind::ansi, today_);
    if (Status read = write_lines(scanner, today_, page, anchors_); !read.ok()) return read;
    page.finish();
    return Status();
  }

 private:
  std::unique_ptr<Block> spare_block() {
    if (spare_.empty()) {
      // Its buffers are taken here, where the memory the run's earlier
      // passes gave back lies, rather than by a worker thread, which would
      // take new memory of its own.
      auto block = std::make_unique<Block>();
      block->buffer.resize(work_.block_size);
      block->markup.reserve(markup_room(work_.block_size));
      return block;
    }
    std::unique_ptr<Block> block = std::move(spare_.back());
    spare_.pop_back();
    return block;
  }

  // Reads the next block: the bytes left over from the last one, and more,
  // up to the last line end (before a bar line where it can) of a block's
  // size. Gives whether the bulletin ends with it, at its end or a Ctrl-Z.
  // A block without a line end is empty, and all that was read is left
  // over.
  Result<bool> read_block(Block& block) {
    const std::size_t wanted = work_.block_size;
    std::string& buffer = block.buffer;
    if (buffer.size() < wanted) buffer.resize(wanted);
    std::size_t length = ahead_.copy(buffer.data(), ahead_.size());
    bool ended = false;
    while (!ended && length < wanted) {
      Result<std::size_t> got = bulletin_.read(buffer.data() + length, wanted - length);
      if (!got.ok()) return got.status();
      const std::size_t had = length;
      length += got.value();
      ended = got.value() == 0;
      // Nothing after a Ctrl-Z is read.
      if (const void* ctrl_z = std::memchr(buffer.data() + had, '\x1a', length - had)) {
        length = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - buffer.data()) + 1;
        ended = true;
      }
    }
    const std::string_view text(buffer.data(), length);
    const std::size_t end = ended ? length : block_end(text);
    block.text = text.substr(0, end);
    ahead_.assign(text.substr(end));
    return ended;
  }

  // Hands on the oldest block, made again where it met another state than
  // it was made from, or followed an article of the same anchor.
  void hand_on_oldest() {
    std::unique_ptr<Block> block = std::move(pending_.front());
    pending_.pop_front();
    block->made.get();
    if (block->start != state_ || (!block->first.empty() && block->first == anchors_.last())) {
      make_block(*block, state_, anchors_, today_);
    }
    // In pieces no larger than the writer's own.
    for (std::size_t at = 0; at < block->markup.size(); at += kHandOn) {
      sink_(std::string_view(block->markup).substr(at, kHandOn));
    }
    state_ = block->end;
    if (!block->first.empty()) std::swap(anchors_, block->anchors);
    spare_.push_back(std::move(block));
  }

  ReadableFile& bulletin_;
  const LocalTime& today_;
  const TextSink& sink_;
  PageWork work_;
  PageState state_;         // where the page stands after the blocks handed on
  ArticleAnchors anchors_;  // as they stand there
  std::string ahead_;       // read past the end of the last block
  bool handed_on_ = false;
  std::deque<std::unique_ptr<Block>> pending_;  // being made, oldest first
  std::vector<std::unique_ptr<Block>> spare_;
  // Ends before the blocks: no block being made is freed under it.
  Workers workers_;
};

}  // namespace

PageWork default_page_work() {
  const unsigned processors = std::thread::hardware_concurrency();
  PageWork work;
  work.workers = processors > 1 ? static_cast<int>(std::min(processors - 1, 3U)) : 0;
  return work;
}

Status write_web_page(ReadableFile& bulletin, const LocalTime& today, std::string_view title,
                      const TextSink& sink, const PageWork& work) {
  {
    WebPageWriter head(title, sink);
    head.flush();
  }
  BlockedPage page(bulletin, today, sink, work);
  return work.workers > 0 && work.block_size > 0 ? page.write() : page.write_rest(bulletin);
}

}  // namespace kovran
