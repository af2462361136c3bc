/*
 * Finds the articles of a bulletin with ArticleScanner, merges those of the ASCII and ANSI
 * bulletins into one numbered newspaper, and formats them for a console. NewspaperIndex needs its
 * calls in order: add() for each article from the top, pair_off() once, then walk(). Only digests
 * are kept between the two passes, so walk() draws the texts from its sources again and matches
 * them to the pairing purely by position. Cursor holds the one article each bulletin's walk stands
 * at and reports a source that runs out early.
 */
#include "bulletin/article_index.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "bulletin/age.h"
#include "bulletin/file_error.h"
#include "bulletin/format.h"

namespace kovran {

// The date must start within the line, since substr() throws beyond its end; a line that ends
// inside the date gives a shorter one.
ArticleId article_id(std::string_view line, std::size_t marker) {
  ArticleId id;
  id.date = std::string(line.substr(marker + StampLayout::kDateAt, StampLayout::kDateSize));
  id.time = std::string(id_time(line, marker));
  id.headline = listed_headline(line, marker);
  return id;
}

Status scan_articles(ReadableFile& bulletin, Kind kind, const LocalTime& today,
                     std::string_view more_prompt_code,
                     const std::function<bool(const ArticleEntry&)>& each) {
  ArticleScanner scanner(bulletin, kind, today, more_prompt_code);
  for (;;) {
    if (Status read = scanner.next(ArticleScanner::Lines::passed); !read.ok()) return read;
    if (scanner.event() == ArticleScanner::Event::end) return Status();
    if (scanner.event() != ArticleScanner::Event::article) continue;
    const std::size_t marker = scanner.marker().at;
    // The entry is a temporary, so `each` has to copy what it wants to keep.
    if (!each(ArticleEntry{scanner.articles(), article_id(scanner.line(), marker),
                           scanner.marker().age})) {
      return Status();
    }
  }
}

namespace {

// Marks an article without a partner. Places are 32-bit, so a real one has to stay below this
// value.
constexpr std::uint32_t kNone = UINT32_MAX;

// FNV-1a over the id's pieces, each with its length, and a final mix so
// that every bit of the digest depends on every byte.
std::uint64_t digest_of(const ArticleId& id) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add = [&](std::string_view piece) {
    for (const char c : piece) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ULL;
    }
    // The length goes in low byte first, 300 as 0x2C, 0x01 and then zeros. Without it the pieces
    // "ab", "c" and "a", "bc" would feed the same bytes and share a digest.
    for (std::size_t size = piece.size(), i = 0; i < sizeof size; ++i, size >>= 8) {
      hash ^= size & 0xFF;
      hash *= 0x100000001b3ULL;
    }
  };
  add(id.date);
  add(id.time);
  add(id.headline);
  // Multiplication carries changes only towards the high bits; each shift brings them back down to
  // the low ones.
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 33;
  return hash;
}

// The articles a list holds.
class ListedArticles final : public ArticleSource {
 public:
  explicit ListedArticles(const std::vector<ArticleEntry>& entries) : entries_(entries) {}
  Result<bool> next(ArticleEntry& entry) override {
    if (next_ == entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

 private:
  // Not a copy: the list must outlive this source and stay unchanged while it is read.
  const std::vector<ArticleEntry>& entries_;
  std::size_t next_ = 0;
};

// One bulletin's articles as the walk goes down them: the one it stands at.
class Cursor {
 public:
  // A null source needs a count of 0, with which neither start() nor advance() reads.
  Cursor(ArticleSource* source, std::size_t count) : source_(source), count_(count) {}

  // Moves to the first article.
  Status start() { return count_ == 0 ? Status() : read(); }
  std::size_t at() const { return at_; }
  bool ended() const { return at_ >= count_; }
  // Holds the current article only after a successful start() and until ended(); advance()
  // overwrites it.
  const ArticleEntry& entry() const { return entry_; }
  Status advance() {
    ++at_;
    return ended() ? Status() : read();
  }

 private:
  Status read() {
    Result<bool> got = source_->next(entry_);
    if (!got.ok()) return got.status();
    // The bulletin changed under the walk: fewer articles than added.
    if (!got.value()) return Status::error("A bulletin changed while it was read.\n");
    return Status();
  }

  ArticleSource* source_;
  std::size_t count_;
  std::size_t at_ = 0;
  ArticleEntry entry_;
};

}  // namespace

// Wraps the scanner so that the header can do with a forward declaration.
class ScannedArticles::Reader {
 public:
  Reader(ReadableFile& bulletin, Kind kind, const LocalTime& today, std::string_view code)
      : scanner(bulletin, kind, today, code) {}
  ArticleScanner scanner;
};

ScannedArticles::ScannedArticles(ReadableFile& bulletin, Kind kind, const LocalTime& today,
                                 std::string_view more_prompt_code, std::string path)
    : reader_(std::make_unique<Reader>(bulletin, kind, today, more_prompt_code)),
      path_(std::move(path)) {}

// Defined here, where Reader is complete, because unique_ptr has to delete it.
ScannedArticles::~ScannedArticles() = default;

Result<bool> ScannedArticles::next(ArticleEntry& entry) {
  ArticleScanner& scanner = reader_->scanner;
  for (;;) {
    if (Status read = scanner.next(ArticleScanner::Lines::passed); !read.ok()) {
      return file_error("read", path_, read);
    }
    if (scanner.event() == ArticleScanner::Event::end) return false;
    if (scanner.event() != ArticleScanner::Event::article) continue;
    entry.number = scanner.articles();
    entry.id = article_id(scanner.line(), scanner.marker().at);
    entry.age = scanner.marker().age;
    return true;
  }
}

// The order of the calls is the article's place: the first one added for a kind is index 0, shown
// later as number 1.
void NewspaperIndex::add(Kind kind, const ArticleId& id) {
  digests_[kind == Kind::ascii ? 0 : 1].push_back(digest_of(id));
}

void NewspaperIndex::pair_off() {
  // An article is known by its id and how many of that id stand above it.
  // Sorted by digest and then place, each bulletin's articles of one id
  // stand together in their order, so the two sorted lists pair them off in
  // one walk; only the places are sorted.
  std::vector<std::uint64_t>& ascii = digests_[0];
  std::vector<std::uint64_t>& ansi = digests_[1];
  ascii_count_ = ascii.size();
  ansi_count_ = ansi.size();
  const auto by_digest = [](const std::vector<std::uint64_t>& digests) {
    std::vector<std::uint32_t> order(digests.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    // Equal digests must fall back on place, as std::sort does not keep their order; otherwise a
    // repeated id could pair its first copy with the other bulletin's second.
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      return digests[x] != digests[y] ? digests[x] < digests[y] : x < y;
    });
    return order;
  };
  partner_.assign(ascii_count_, kNone);
  matched_.assign(ansi_count_, false);
  {
    const std::vector<std::uint32_t> ascii_order = by_digest(ascii);
    const std::vector<std::uint32_t> ansi_order = by_digest(ansi);
    // With ASCII digests 5, 9, 5 and ANSI digests 5, 7, the orders are 0, 2, 1 and 0, 1. The first
    // 5s pair off, the second 5 is passed as smaller than 7, then 7 as smaller than 9. partner_
    // becomes 0, kNone, kNone, matched_ true, false, and count_ 3 + 1 = 4.
    for (std::size_t x = 0, y = 0; x < ascii_order.size() && y < ansi_order.size();) {
      const std::uint64_t a = ascii[ascii_order[x]];
      const std::uint64_t b = ansi[ansi_order[y]];
      if (a < b) {
        ++x;
      } else if (b < a) {
        ++y;
      } else {
        partner_[ascii_order[x]] = ansi_order[y];
        matched_[ansi_order[y]] = true;
        ++x;
        ++y;
      }
    }
  }
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<std::uint64_t>().swap(ascii);
  std::vector<std::uint64_t>().swap(ansi);
  count_ =
      ascii_count_ + static_cast<std::size_t>(std::count(matched_.begin(), matched_.end(), false));
}

// Both directions are checked, since either bulletin may hold extras. Two empty bulletins are in
// step.
bool NewspaperIndex::in_step() const {
  return std::find(partner_.begin(), partner_.end(), kNone) == partner_.end() &&
         std::find(matched_.begin(), matched_.end(), false) == matched_.end();
}

Status NewspaperIndex::walk(ArticleSource* ascii_source, ArticleSource* ansi_source,
                            const std::function<bool(const NewspaperEntry&)>& each) const {
  // A bulletin that is not there is walked as an empty one.
  Cursor ascii(ascii_source, ascii_source != nullptr ? ascii_count_ : 0);
  Cursor ansi(ansi_source, ansi_source != nullptr ? ansi_count_ : 0);
  if (Status status = ascii.start(); !status.ok()) return status;
  if (Status status = ansi.start(); !status.ok()) return status;
  int number = 0;
  const auto add = [&](const ArticleEntry& entry, std::size_t ascii_at, std::size_t ansi_at) {
    const auto number_of = [](std::size_t at) {
      return at == kNone ? 0 : static_cast<int>(at) + 1;
    };
    return each({++number, entry.id, entry.age, number_of(ascii_at), number_of(ansi_at)});
  };
  // The ANSI articles listed with an ASCII one, which the walk down the
  // ANSI bulletin passes over.
  std::vector<bool> listed(ansi_count_, false);
  // Each round lists one article: an ASCII-only one if the ASCII walk stands at it, else an
  // ANSI-only one, else a shared one. A shared article at the ANSI cursor holds that walk back
  // until its partner is listed. With ASCII A, B and ANSI B, X, A, the result is A (1 and 3), B (2
  // and 1), X (0 and 2).
  for (;;) {
    while (!ansi.ended() && listed[ansi.at()]) {
      if (Status status = ansi.advance(); !status.ok()) return status;
    }
    bool go_on = true;
    if (!ascii.ended() && partner_[ascii.at()] == kNone) {
      // Has to come before advance(), which replaces the entry that is handed on.
      go_on = add(ascii.entry(), ascii.at(), kNone);
      if (Status status = ascii.advance(); !status.ok()) return status;
    } else if (!ansi.ended() && !matched_[ansi.at()]) {
      go_on = add(ansi.entry(), kNone, ansi.at());
      // The cursor stays here; the loop at the top of the next round moves it past listed
      // articles.
      listed[ansi.at()] = true;
    } else if (!ascii.ended()) {
      const std::uint32_t partner = partner_[ascii.at()];
      go_on = add(ascii.entry(), ascii.at(), partner);
      listed[partner] = true;
      if (Status status = ascii.advance(); !status.ok()) return status;
    } else {
      // Every ANSI article that is one of the ASCII bulletin's was listed
      // with it.
      return Status();
    }
    if (!go_on) return Status();
  }
}

std::vector<NewspaperEntry> newspaper_articles(const std::vector<ArticleEntry>& ascii,
                                               const std::vector<ArticleEntry>& ansi) {
  NewspaperIndex index;
  // Numbers in the result come from places in these lists; the entries' own numbers are not read.
  for (const ArticleEntry& entry : ascii) index.add(Kind::ascii, entry.id);
  for (const ArticleEntry& entry : ansi) index.add(Kind::ansi, entry.id);
  index.pair_off();
  ListedArticles ascii_source(ascii);
  ListedArticles ansi_source(ansi);
  std::vector<NewspaperEntry> articles;
  // Articles in memory: no read fails.
  (void)index.walk(&ascii_source, &ansi_source, [&](const NewspaperEntry& entry) {
    articles.push_back(entry);
    return true;
  });
  return articles;
}

std::string listing_line(const NewspaperEntry& entry, bool holders) {
  // Eight blanks are as wide as "at HH:MM", which keeps the later columns in line.
  const std::string time = entry.id.time.empty() ? "        " : "at " + entry.id.time;
  char age[32];
  if (entry.age > kMaxAge) {
    std::snprintf(age, sizeof age, "after today");
  } else {
    // Six digits, a blank and four letters make 11 characters, the width of "after today".
    std::snprintf(age, sizeof age, "%6d %s", entry.age, entry.age == 1 ? "day " : "days");
  }
  char start[96];
  std::snprintf(start, sizeof start, "%5d  %s %s  %-11s  ", entry.number,
                printable(entry.id.date).c_str(), time.c_str(), age);
  std::string line = start;
  if (holders) {
    // Each choice is ten characters wide.
    line += entry.in_both() ? "          " : entry.ascii_number != 0 ? "ASCII only" : "ANSI only ";
    line += "  ";
  }
  // The headline is added outside the fixed buffer, so its length is not cut.
  return line + printable(entry.id.headline);
}

std::string posting_stamp(const ArticleId& id) {
  const std::string date = printable(id.date);
  return id.time.empty() ? date : date + std::string(StampLayout::kBeforeTime) + id.time;
}

std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes. As
    // unsigned, 0xB3 is kept and 0x1B becomes '?'.
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return shown;
}

}  // namespace kovran
