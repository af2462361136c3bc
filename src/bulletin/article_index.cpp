#include "bulletin/article_index.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "bulletin/age.h"
#include "bulletin/article_start.h"
#include "bulletin/layout.h"
#include "platform/dos_text.h"
#include "style/bar_style.h"

namespace kovran {
namespace {

// Every glyph that a bar piece of some style is made of.
bool is_frame_glyph(char c) {
  static const std::string glyphs = [] {
    std::string all;
    for (int style = 1; style <= kBarStyleCount; ++style) {
      const BarStyle bar = select_bar_style(style);
      for (const std::string_view piece : {bar.bar_1, bar.bar_2, bar.bar_3, bar.bar_4, bar.bar_5}) {
        all += piece;
      }
    }
    return all;
  }();
  return glyphs.find(c) != std::string::npos;
}

std::string without_color_sequences(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t escape = std::min(text.find('\x1b', i), text.size());
    visible.append(text.substr(i, escape - i));
    if (escape == text.size()) break;
    const std::size_t sequence = ansi_sequence_length(text, escape);
    if (sequence == 0) visible += '\x1b';
    i = escape + std::max<std::size_t>(sequence, 1);
  }
  return visible;
}

// The headline in what a bar line holds before its marker: bar_1, the
// headline, bar_2, one or more fill glyphs and bar_4, in any of the styles,
// since the style may have changed since the article was posted.
std::optional<std::string_view> framed_headline(std::string_view before) {
  for (int style = 1; style <= kBarStyleCount; ++style) {
    const BarStyle bar = select_bar_style(style);
    if (before.size() < bar.bar_1.size() + bar.bar_4.size() || !before.starts_with(bar.bar_1) ||
        !before.ends_with(bar.bar_4)) {
      continue;
    }
    std::string_view inner =
        before.substr(bar.bar_1.size(), before.size() - bar.bar_4.size() - bar.bar_1.size());
    const std::size_t fill_end = inner.size();
    while (!inner.empty() && inner.back() == bar.bar_3.front()) inner.remove_suffix(1);
    if (inner.size() == fill_end || !inner.ends_with(bar.bar_2)) continue;
    inner.remove_suffix(bar.bar_2.size());
    return inner;
  }
  return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool id_before(const ArticleId& a, const ArticleId& b) {
  return std::tie(a.date, a.time, a.headline) < std::tie(b.date, b.time, b.headline);
}

}  // namespace

ArticleId article_id(std::string_view line, std::size_t marker) {
  ArticleId id;
  id.date = std::string(line.substr(marker + kMarker.size() + 1, 8));
  const std::string_view after = line.substr(marker + kMarker.size() + 9);
  if (after.size() >= 9 && after.starts_with(" at ") && is_digit(after[4]) && is_digit(after[5]) &&
      after[6] == ':' && is_digit(after[7]) && is_digit(after[8])) {
    id.time = std::string(after.substr(4, 5));
  }
  const std::string before = without_color_sequences(line.substr(0, marker));
  if (const std::optional<std::string_view> headline = framed_headline(before)) {
    id.headline = std::string(*headline);
    return id;
  }
  // Not framed as a bar line of any style, such as a frame drawn by hand
  // or the end of a line longer than a chunk: frame glyphs and blanks at
  // both ends are left out.
  const auto framing = [](char c) { return is_frame_glyph(c) || c == ' '; };
  std::string_view headline(before);
  while (!headline.empty() && framing(headline.front())) headline.remove_prefix(1);
  while (!headline.empty() && framing(headline.back())) headline.remove_suffix(1);
  id.headline = std::string(headline);
  return id;
}

Status scan_articles(ReadableFile& bulletin, Kind kind, const LocalTime& today,
                     const std::function<bool(const ArticleEntry&)>& each) {
  ChunkReader reader(bulletin);
  std::string chunk;
  int number = 0;
  for (;;) {
    if (Status read = reader.next(kTextChunk, chunk); !read.ok()) return read;
    if (chunk.empty()) return Status();
    const bool line_end = chunk.back() == '\n';
    if (line_end) chunk.pop_back();
    blank_more_prompt_code(chunk);
    const std::optional<DatedMarker> marker = article_start(chunk, line_end, kind, today);
    if (!marker) continue;
    if (!each(ArticleEntry{++number, article_id(chunk, marker->at), marker->age})) {
      return Status();
    }
  }
}

std::vector<NewspaperEntry> newspaper_articles(const std::vector<ArticleEntry>& ascii,
                                               const std::vector<ArticleEntry>& ansi) {
  // An article is known by its id and how many of that id stand above it.
  // Sorted by id, each bulletin's articles of one id stand together in
  // their order, so the two sorted lists pair them off in one walk; only
  // the positions are sorted, which keeps a long bulletin's listing small.
  const auto by_id = [](const std::vector<ArticleEntry>& entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return id_before(entries[x].id, entries[y].id);
    });
    return order;
  };
  const std::vector<std::size_t> ascii_order = by_id(ascii);
  const std::vector<std::size_t> ansi_order = by_id(ansi);
  // The ANSI article that each ASCII one is, or npos; and whether each
  // ANSI article is one of the ASCII bulletin's.
  std::vector<std::size_t> partner(ascii.size(), std::string::npos);
  std::vector<bool> matched(ansi.size(), false);
  for (std::size_t x = 0, y = 0; x < ascii_order.size() && y < ansi_order.size();) {
    const ArticleId& a = ascii[ascii_order[x]].id;
    const ArticleId& b = ansi[ansi_order[y]].id;
    if (id_before(a, b)) {
      ++x;
    } else if (id_before(b, a)) {
      ++y;
    } else {
      partner[ascii_order[x]] = ansi_order[y];
      matched[ansi_order[y]] = true;
      ++x;
      ++y;
    }
  }

  std::vector<NewspaperEntry> articles;
  const auto add = [&](const ArticleEntry& entry, int ascii_number, int ansi_number) {
    articles.push_back(
        {static_cast<int>(articles.size()) + 1, entry.id, entry.age, ascii_number, ansi_number});
  };
  std::vector<bool> listed(ansi.size(), false);
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    while (j < ansi.size() && listed[j]) ++j;
    if (i < ascii.size() && partner[i] == std::string::npos) {
      add(ascii[i], ascii[i].number, 0);
      ++i;
    } else if (j < ansi.size() && !matched[j]) {
      add(ansi[j], 0, ansi[j].number);
      listed[j] = true;
    } else if (i < ascii.size()) {
      add(ascii[i], ascii[i].number, ansi[partner[i]].number);
      listed[partner[i]] = true;
      ++i;
    } else {
      // Every ANSI article that is one of the ASCII bulletin's was listed
      // with it.
      break;
    }
  }
  return articles;
}

std::string listing_line(const NewspaperEntry& entry, bool holders) {
  const std::string time = entry.id.time.empty() ? "        " : "at " + entry.id.time;
  char age[32];
  if (entry.age > kMaxAge) {
    std::snprintf(age, sizeof age, "after today");
  } else {
    std::snprintf(age, sizeof age, "%6d %s", entry.age, entry.age == 1 ? "day " : "days");
  }
  char start[96];
  std::snprintf(start, sizeof start, "%5d  %s %s  %-11s  ", entry.number,
                printable(entry.id.date).c_str(), time.c_str(), age);
  std::string line = start;
  if (holders) {
    line += entry.in_both() ? "          " : entry.ascii_number != 0 ? "ASCII only" : "ANSI only ";
    line += "  ";
  }
  return line + printable(entry.id.headline);
}

std::string posting_stamp(const ArticleId& id) {
  const std::string date = printable(id.date);
  return id.time.empty() ? date : date + " at " + id.time;
}

std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return shown;
}

}  // namespace kovran
