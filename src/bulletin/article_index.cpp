#include "bulletin/article_index.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "bulletin/age.h"
#include "bulletin/format.h"

namespace kovran {
namespace {

bool id_before(const ArticleId& a, const ArticleId& b) {
  return std::tie(a.date, a.time, a.headline) < std::tie(b.date, b.time, b.headline);
}

}  // namespace

ArticleId article_id(std::string_view line, std::size_t marker) {
  ArticleId id;
  id.date = std::string(line.substr(marker + StampLayout::kDateAt, StampLayout::kDateSize));
  id.time = std::string(id_time(line, marker));
  id.headline = listed_headline(line, marker);
  return id;
}

Status scan_articles(ReadableFile& bulletin, Kind kind, const LocalTime& today,
                     const std::function<bool(const ArticleEntry&)>& each) {
  ArticleScanner scanner(bulletin, kind, today);
  for (;;) {
    if (Status read = scanner.next(ArticleScanner::Lines::passed); !read.ok()) return read;
    if (scanner.event() == ArticleScanner::Event::end) return Status();
    if (scanner.event() != ArticleScanner::Event::article) continue;
    const std::size_t marker = scanner.marker().at;
    if (!each(ArticleEntry{scanner.articles(), article_id(scanner.line(), marker),
                           scanner.marker().age})) {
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
