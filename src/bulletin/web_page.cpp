#include "bulletin/web_page.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bulletin/age.h"
#include "bulletin/layout.h"
#include "platform/cp437.h"
#include "platform/dos_text.h"

namespace kovran {
namespace {

constexpr std::size_t kHandOn = 1 << 16;  // bytes gathered before the sink gets them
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

// What each byte on the screen is in the page: its character in UTF-8, or
// a character reference.
const std::array<std::string, 256>& glyph_markup() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> markup;
    for (int byte = 0; byte < 256; ++byte) {
      markup[byte] = escape_markup(utf8_of(cp437_code_point(static_cast<unsigned char>(byte))));
    }
    return markup;
  }();
  return table;
}

std::string class_of(std::uint8_t attribute) {
  char name[16];
  std::snprintf(name, sizeof name, "c%x%d", attribute & 0x0F, (attribute >> 4) & 0x07);
  std::string text = name;
  if ((attribute & kBlinkBit) != 0) text = "\"" + text + " k\"";
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The words of a headline for an id: letters and digits of ASCII in lower
// case, one hyphen for what stands between, at most 40 characters.
std::string slug(std::string_view headline) {
  constexpr std::size_t kLongest = 40;
  std::string words;
  bool gap = false;
  for (const char c : headline) {
    const bool letter = (c >= 'a' && c <= 'z') || is_digit(c);
    const bool capital = c >= 'A' && c <= 'Z';
    if (!letter && !capital) {
      gap = !words.empty();
      continue;
    }
    if (gap) words += '-';
    gap = false;
    words += capital ? static_cast<char>(c - 'A' + 'a') : c;
    if (words.size() >= kLongest) break;
  }
  while (words.size() > kLongest || (!words.empty() && words.back() == '-')) words.pop_back();
  return words;
}

}  // namespace

std::string display_text(std::string_view bytes) {
  std::string shown = printable(bytes);
  return is_multibyte_utf8(shown) ? shown : cp437_to_utf8(shown);
}

std::string escape_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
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
    posted.year = today.year - today.year % 100 + digits(6);
    if (posted.year < today.year) posted.year += 100;
    posted.month = digits(0);
    posted.day = digits(3);
  }
  if (id.time.size() == 5) {
    posted.hour = (id.time[0] - '0') * 10 + (id.time[1] - '0');
    posted.minute = (id.time[3] - '0') * 10 + (id.time[4] - '0');
  }
  return posted;
}

std::string ArticleAnchors::next(const ArticleId& id, const LocalTime& posted) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "posted-%04d-%02d-%02d", posted.year, posted.month,
                posted.day);
  std::string anchor = stamp;
  if (!id.time.empty()) {
    std::snprintf(stamp, sizeof stamp, "-%02d%02d", posted.hour, posted.minute);
    anchor += stamp;
  }
  if (const std::string words = slug(id.headline); !words.empty()) anchor += "-" + words;
  repeats_ = anchor == previous_ ? repeats_ + 1 : 1;
  previous_ = anchor;
  if (repeats_ > 1) anchor += "-" + std::to_string(repeats_);
  return anchor;
}

WebPageWriter::WebPageWriter(std::string_view title, TextSink sink) : sink_(std::move(sink)) {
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

void WebPageWriter::open_article(std::string_view anchor, std::string_view headline) {
  pending_anchor_ = anchor;
  pending_headline_ = headline;
  article_pending_ = true;
  if (used_ == 0 && column_ == 0) start_article();
}

void WebPageWriter::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (state_ == State::text) {
      if (byte >= 0x20 && byte != 0x7F) {
        draw(byte);
      } else {
        control(byte);
      }
    } else {
      sequence_byte(byte);
    }
  }
  drain(false);
}

void WebPageWriter::finish() {
  if (used_ > 0) end_row();
  close_block();
  if (article_pending_) start_article();  // opened after the last row: an empty article
  close_block();
  if (in_article_) put("</article>\n");
  in_article_ = false;
  put("</main>\n</body>\n</html>\n");
  drain(true);
}

void WebPageWriter::draw(unsigned char byte) {
  if (column_ == kScreenColumns) {
    end_row();
    column_ = 0;
  }
  glyphs_[column_] = byte;
  attributes_[column_] = attribute_;
  ++column_;
  used_ = std::max(used_, column_);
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
  } else if (byte >= 0x3A && byte <= 0x3F) {
    private_sequence_ = true;  // ':' and the private markers < = > ?
  } else if (byte >= 0x20 && byte <= 0x2F) {
    private_sequence_ = true;  // intermediates: no sequence this screen knows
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
  const std::array<std::string, 256>& markup = glyph_markup();
  for (int start = 0; start < end;) {
    const std::uint8_t attribute = attributes_[start];
    int stop = start + 1;
    while (stop < end && attributes_[stop] == attribute) ++stop;
    const bool coloured = attribute != kPlainAttribute;
    if (coloured) {
      out_ += "<span class=";
      out_ += class_of(attribute);
      out_ += '>';
    }
    for (int i = start; i < stop; ++i) out_ += markup[glyphs_[i]];
    if (coloured) out_ += "</span>";
    start = stop;
  }
  out_ += '\n';
  glyphs_.fill(' ');
  attributes_.fill(kPlainAttribute);
  used_ = 0;
  if (article_pending_) start_article();
  drain(false);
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
  put(escape_markup(pending_anchor_));
  put("\">\n<h2>");
  put(escape_markup(pending_headline_));
  put("</h2>\n");
  in_article_ = true;
  article_pending_ = false;
}

void WebPageWriter::put(std::string_view text) { out_ += text; }

void WebPageWriter::drain(bool all) {
  if (out_.empty() || (!all && out_.size() < kHandOn)) return;
  sink_(out_);
  out_.clear();
}

Status write_web_page(ReadableFile& bulletin, const LocalTime& today, std::string_view title,
                      const TextSink& sink) {
  WebPageWriter page(title, sink);
  // Only a chunk holding one of these can open an article; the runs of
  // lines between go to the page as they lie.
  const char watched[] = {kMarker.front(), kMorePromptCode.front()};
  ChunkReader reader(bulletin, std::string_view(watched, sizeof watched));
  ArticleAnchors anchors;
  TextChunk chunk;
  std::string line;
  for (;;) {
    if (const std::string_view plain = reader.plain_lines(kTextChunk); !plain.empty()) {
      page.write(plain);
      continue;
    }
    if (Status read = reader.next(kTextChunk, chunk); !read.ok()) return read;
    if (chunk.at_end()) break;
    line.assign(chunk.text);
    blank_more_prompt_code(line);
    if (const std::optional<DatedMarker> marker = dated_marker(line, today)) {
      const ArticleId id = article_id(line, marker->at);
      page.open_article(anchors.next(id, posted_at(id, marker->age, today)),
                        cp437_to_utf8(printable(id.headline)));
    }
    page.write(chunk.text);
    if (chunk.line_end) page.write("\r\n");
  }
  page.finish();
  return Status();
}

}  // namespace kovran
