// Reading the articles of a bulletin back: what a listing shows, and how
// one article is told apart in both bulletins so that it can be taken out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/newspaper.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace kovran {

// An article as both bulletins know it, whatever their colours and bar
// styles: its posting stamp and its headline.
struct ArticleId {
  std::string date;      // MM/DD/YY, as its first line has it
  std::string time;      // HH:MM; empty when the date is not followed by " at HH:MM"
  std::string headline;  // as the bar shows it: colour sequences and frame glyphs left out

  friend bool operator==(const ArticleId&, const ArticleId&) = default;
};

struct ArticleEntry {
  int number = 0;  // 1 for the article on top, the newest
  ArticleId id;
  int age = 0;  // days; above kMaxAge when dated after today
};

// The id of the article whose first line is `line`, the more-prompt code
// blanked, with its dating marker at `marker`.
ArticleId article_id(std::string_view line, std::size_t marker);

// Reads `bulletin`, of `kind`, chunk by chunk, as the expiry pass does, so
// that both find the same articles, and hands `each` every article in order
// until it returns false. Gives the read failure, if any.
Status scan_articles(ReadableFile& bulletin, Kind kind, const LocalTime& today,
                     std::string_view more_prompt_code,
                     const std::function<bool(const ArticleEntry&)>& each);

// Text from a bulletin for a console: each control byte shows as '?',
// since the console would act on it.
std::string printable(std::string_view text);

// An article's posting stamp for a console, "MM/DD/YY at HH:MM" or the
// date alone. Only the date's digits are checked where articles are found,
// so its other bytes are made printable.
std::string posting_stamp(const ArticleId& id);

// An article of the newspaper: an article of one bulletin, or the same
// article in both.
struct NewspaperEntry {
  int number = 0;  // 1 for the article on top
  ArticleId id;
  int age = 0;
  // Its number in each bulletin; 0 when that bulletin does not hold it.
  int ascii_number = 0;
  int ansi_number = 0;

  bool in_both() const { return ascii_number != 0 && ansi_number != 0; }
};

// The newspaper's articles, each once, from the articles of its two
// bulletins. Since a bulletin may be out of step with the other, an article
// of one is the same as one of the other when both have the same id and as
// many articles of that id above them. The order is the ASCII bulletin's;
// articles that only one bulletin holds come before the next article that
// both hold (or that the ASCII one holds), the ASCII bulletin's first.
std::vector<NewspaperEntry> newspaper_articles(const std::vector<ArticleEntry>& ascii,
                                               const std::vector<ArticleEntry>& ansi);

// A bulletin's articles in order, as scan_articles() finds them, one at a
// time, from the top.
class ArticleSource {
 public:
  virtual ~ArticleSource() = default;
  // The next article into `entry`; false when there is none left.
  virtual Result<bool> next(ArticleEntry& entry) = 0;
};

// The articles of `bulletin`, of `kind`, read through a scanner; a read
// failure is a "read" file error that names `path`.
class ScannedArticles final : public ArticleSource {
 public:
  ScannedArticles(ReadableFile& bulletin, Kind kind, const LocalTime& today,
                  std::string_view more_prompt_code, std::string path);
  ~ScannedArticles() override;
  Result<bool> next(ArticleEntry& entry) override;

 private:
  class Reader;
  std::unique_ptr<Reader> reader_;
  std::string path_;
};

// How the articles of the two bulletins pair off (as newspaper_articles()
// says), worked out in memory that holds no article's text: a digest of
// each article's id and a few bits and numbers for each. The newspaper's
// articles are then handed on by reading both bulletins again, so that a
// listing of a long pair takes little memory. Two ids of one digest would
// be taken for one (64 bits: about once in 10^8 listings of 300,000
// articles each); the expiry pass still compares the whole id of the
// article it takes out, so that such a pair loses nothing it should keep.
class NewspaperIndex {
 public:
  // The next article of the `kind` bulletin, from the top.
  void add(Kind kind, const ArticleId& id);
  // Pairs off the articles added; before walk(), count() and in_step().
  void pair_off();

  // The newspaper's articles.
  std::size_t count() const { return count_; }
  // Whether every article is in both bulletins.
  bool in_step() const;

  // Hands `each` the newspaper's articles in order until it returns false,
  // reading them from `ascii` and `ansi` (null for a bulletin that is not
  // there), which must give the articles that were added.
  Status walk(ArticleSource* ascii, ArticleSource* ansi,
              const std::function<bool(const NewspaperEntry&)>& each) const;

 private:
  std::vector<std::uint64_t> digests_[2];  // until pair_off(): each article's, in order
  // For each ASCII article, the ANSI article it is (its index), or kNone.
  std::vector<std::uint32_t> partner_;
  std::vector<bool> matched_;  // each ANSI article is one of the ASCII bulletin's
  std::size_t ascii_count_ = 0;
  std::size_t ansi_count_ = 0;
  std::size_t count_ = 0;
};

// One line of a listing, code page 437 without a line end: number, posting
// date and time, age in days, with `holders` the column that says when only
// one bulletin holds the article ("ASCII only", "ANSI only" or blanks), and
// the headline, in which control bytes show as '?'.
std::string listing_line(const NewspaperEntry& entry, bool holders = false);

// The article a run takes out of whichever bulletins hold it. In each it
// is the article of its number there, and only when that has its id, so
// that a bulletin changed since it was numbered loses nothing.
struct Removal {
  NewspaperEntry article;

  // For --replace: the article that takes its place, as each bulletin has
  // it (DOS text, from its bar line to the blank line that closes it).
  // A replacing pass lets no other article expire.
  bool replacing = false;
  std::string ascii_block;
  std::string ansi_block;
  // When the article is one bulletin's alone: the id of the article that
  // the `twin_kind` bulletin holds in its place, under the article's
  // number there, replaced with it; else nothing.
  std::optional<ArticleId> twin_id;
  Kind twin_kind = Kind::ansi;

  // Filled in by the expiry pass.
  bool from_ascii = false;
  bool from_ansi = false;
};

}  // namespace kovran
