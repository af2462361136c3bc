#include "web/style_sheet.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"
#include "web/web_text.h"

namespace kovran {
namespace {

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
      // Where 80 columns would make text smaller than 12px (the screen's
      // font size reaches 12px at 49 * 12 + 16 = 604px), the written rows
      // wrap at the screen's width in a readable size instead; the drawn
      // ones keep their columns and shrink, as the whole screen does above.
      // Inline, a colour's span wraps with its text.
      "@media (max-width:603.9px){main{width:auto}\n"
      "pre{font-size:14px;white-space:pre-wrap;overflow-wrap:anywhere}\n"
      "pre span{display:inline}\n";
  const std::string drawn = "pre." + std::string(kDrawnRows);
  css += drawn + "{font-size:inherit;white-space:pre}\n";
  css += drawn + " span{display:inline-block}}\n";
  css +=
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

}  // namespace

std::string page_head(const PageHead& head) {
  const std::string name = escape_markup(head.title);
  std::string text =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  text += name;
  text += "</title>\n";
  // What a chat or a search shows of a link to the page.
  text += "<meta property=\"og:title\" content=\"" + name + "\">\n";
  if (!head.newest.empty()) {
    const std::string newest = escape_markup(head.newest);
    text += "<meta name=\"description\" content=\"" + newest + "\">\n";
    text += "<meta property=\"og:description\" content=\"" + newest + "\">\n";
  }
  // Where browsers and feed readers find the feed; it has the board's name as its title.
  if (!head.feed.empty()) {
    text += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + name + "\" href=\"" +
            escape_markup(head.feed) + "\">\n";
  }
  text += "<style>\n";
  text += style_sheet();
  text += "</style>\n</head>\n<body>\n<main>\n<h1>";
  text += name;
  text += "</h1>\n";
  return text;
}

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

}  // namespace kovran
