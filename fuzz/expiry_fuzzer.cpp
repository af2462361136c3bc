// A maintenance run over arbitrary previous bulletins. The input holds the
// previous ASCII bulletin, a byte FF, then the previous ANSI bulletin. An
// input without FF is an ASCII bulletin whose ANSI partner is missing; one
// that begins with two FF bytes is an ANSI bulletin (what follows them)
// whose ASCII partner is missing. A missing bulletin is rebuilt from its
// partner: with the same articles, found again by the next run.
//
// An oracle of its own splits each bulletin into articles and decides their
// fate; the new bulletins must hold exactly the kept articles, in order, and
// a second run on the same day must change nothing: not a byte, and not
// which lines open an article (two articles run together would expire as
// one).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/version.h"

namespace kovran::fuzz {
namespace {

constexpr int kKeepDays = 10;
constexpr std::size_t kChunk = 159;

// Extra information off, clear screen and more prompt on, bar style 2.
constexpr std::string_view kConfig =
    "NEWS.ASC\r\nNEWS.ANS\r\nNo\r\nYes\r\nYes\r\n10\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n"
    "2\r\n";
const std::string kHeader = testing::kHeaderLine + "\n\n\n";
constexpr std::string_view kMorePrompt = "\x05\x10";

std::string notice_block(bool ansi) {
  const std::string fill(15, '\xCD');
  std::string block;
  if (ansi) block += kBarColors;
  block += fill + "\xB9";
  if (ansi) block += kArticleColors;
  block += "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!";
  if (ansi) block += kBarColors;
  return block + "\xCC" + fill + "\n\n";
}

// Days since 1970-01-01 of a Gregorian date.
long day_number(long y, long m, long d) {
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long year_of_era = y - era * 400;
  const long day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

bool leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

long month_length(long y, long m) {
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kLengths[m - 1];
}

// The age of the posting date at `at` in `chunk`, or nothing when it is no
// real date: MM?DD?YY, the year the latest one on or before today.
std::optional<long> stamp_age(std::string_view chunk, std::size_t at) {
  const auto digit = [&](std::size_t i) { return chunk[i] >= '0' && chunk[i] <= '9'; };
  const auto number = [&](std::size_t i) { return (chunk[i] - '0') * 10L + (chunk[i + 1] - '0'); };
  for (std::size_t offset : {8, 9, 11, 12, 14, 15}) {
    if (!digit(at + offset)) return std::nullopt;
  }
  const long month = number(at + 8);
  const long day = number(at + 11);
  long year = kToday.year / 100 * 100 + number(at + 14);
  const auto after_today = [&] {
    if (year != kToday.year) return year > kToday.year;
    return month != kToday.month ? month > kToday.month : day > kToday.day;
  };
  if (after_today()) year -= 100;
  if (month < 1 || month > 12 || day < 1 || day > month_length(year, month)) return std::nullopt;
  return day_number(kToday.year, kToday.month, kToday.day) - day_number(year, month, day);
}

// The age of the article that `chunk` opens, or nothing when it opens none.
// Only a chunk that ends as a bar line does opens one: "POSTED: MM?DD?YY at
// " and five characters, in the ANSI bulletin perhaps one SGR sequence, one
// of the seven right caps, the line end or the end of the bulletin (the only
// place where a chunk shorter than kChunk lacks a line end).
std::optional<long> article_age(std::string_view chunk, bool ansi) {
  static const std::string_view kCaps[] = {"\xC3\xC4\xC4", "\xCC\xCD\xCD", "\xC7\xC4\xC4",
                                           "\xDE\xC4\xC4", "\xDE\xCD\xCD", "\xB2\xB1\xB0",
                                           "\xC6\xCD\xCD"};
  if (ends_with(chunk, "\n")) {
    chunk.remove_suffix(1);
  } else if (chunk.size() >= kChunk) {
    return std::nullopt;
  }
  bool capped = false;
  for (std::string_view cap : kCaps) {
    if (ends_with(chunk, cap)) {
      chunk.remove_suffix(cap.size());
      capped = true;
      break;
    }
  }
  if (!capped) return std::nullopt;
  std::vector<std::size_t> ends = {chunk.size()};
  if (ansi && ends_with(chunk, "m")) {
    std::size_t i = chunk.size() - 1;
    while (i > 0 && std::string_view("0123456789;").find(chunk[i - 1]) != std::string_view::npos) {
      --i;
    }
    if (i >= 2 && chunk.substr(i - 2, 2) == "\x1b[") ends.insert(ends.begin(), i - 2);
  }
  for (const std::size_t end : ends) {
    if (end < 25) continue;
    const std::size_t at = end - 25;
    if (chunk.substr(at, 8) != "POSTED: " || chunk.substr(at + 16, 4) != " at ") continue;
    return stamp_age(chunk, at);
  }
  return std::nullopt;
}

// Whether `chunk` is the more-prompt line a run writes: a whole line (it
// starts a line and ends with its line end or the bulletin's end) that holds
// nothing but the code, in the ANSI bulletin after at most one SGR sequence.
bool is_more_prompt_line(std::string_view chunk, bool line_start, bool ansi) {
  if (!line_start) return false;
  if (ends_with(chunk, "\n")) {
    chunk.remove_suffix(1);
  } else if (chunk.size() >= kChunk) {
    return false;
  }
  if (ansi && starts_with(chunk, "\x1b[")) {
    const std::size_t end = chunk.find_first_not_of("0123456789;", 2);
    if (end != std::string_view::npos && chunk[end] == 'm') chunk.remove_prefix(end + 1);
  }
  return chunk == kMorePrompt;
}

struct Expected {
  std::string kept;          // the chunks the new bulletin carries over
  int articles = 0;          // articles carried over
  std::string reports;       // the console lines of the pass
  std::string kept_reports;  // those of the kept articles only
};

Expected expire(std::string_view previous, std::string_view kind) {
  const bool ansi = kind == "ANSI";
  Expected expected;
  bool keeping = false;
  bool line_start = true;
  for (const std::string& chunk : chunks_of(from_dos(previous), kChunk)) {
    const bool starts_line = line_start;
    line_start = ends_with(chunk, "\n");
    // An article's first line is read, and kept, with the more-prompt code
    // blanked; of the other lines only the more-prompt line is dropped.
    std::string first_line = chunk;
    for (std::size_t at; (at = first_line.find(kMorePrompt)) != std::string::npos;) {
      first_line.replace(at, kMorePrompt.size(), kMorePrompt.size(), ' ');
    }
    const std::optional<long> age = article_age(first_line, ansi);
    if (age) {
      if (*age > 32767) {
        expected.reports +=
            progress_line(std::string(kind) + " Article dated after today: kept.\n");
        keeping = true;
      } else if (*age <= kKeepDays) {
        expected.reports +=
            progress_line(std::string(kind) + " Article posted " + std::to_string(*age) +
                          " days with " + std::to_string(kKeepDays - *age) + " before deletion.\n");
        keeping = true;
      } else {
        expected.reports += progress_line(std::string(kind) + " Article deleted.\n");
        keeping = false;
      }
      if (keeping) {
        ++expected.articles;
        expected.kept_reports += expected.reports.substr(expected.reports.rfind(" \xFE "));
      }
    }
    if (keeping && age) {
      expected.kept += first_line;
    } else if (keeping && !is_more_prompt_line(chunk, starts_line, ansi)) {
      expected.kept += chunk;
    }
  }
  // A kept last line without a line end gets one.
  if (!expected.kept.empty() && expected.kept.back() != '\n') expected.kept += '\n';
  return expected;
}

// What the pass that rebuilds the ANSI bulletin from the ASCII one says:
// what the ASCII pass says, of the ANSI bulletin.
Expected rebuilt_from(const Expected& twin, std::string_view twin_kind, std::string_view kind) {
  const auto renamed = [&](std::string reports) {
    const std::string from = " " + std::string(twin_kind) + " Article";
    const std::string to = " " + std::string(kind) + " Article";
    for (std::size_t at = 0; (at = reports.find(from, at)) != std::string::npos; at += to.size()) {
      reports.replace(at, from.size(), to);
    }
    return reports;
  };
  Expected rebuilt;
  rebuilt.articles = twin.articles;
  rebuilt.reports = renamed(twin.reports);
  rebuilt.kept_reports = renamed(twin.kept_reports);
  return rebuilt;
}

// A rebuilt bulletin: its articles are written anew, so only its frame is
// known here; the next run checks that it finds them all again.
void check_rebuilt_bulletin(const MemoryFileSystem& files, const std::string& path, bool ansi,
                            const Expected& expected) {
  const std::optional<std::string> bytes = files.content(path);
  check(bytes.has_value(), "the rebuilt bulletin is published", path);
  check(is_dos_text(*bytes), "the rebuilt bulletin is DOS text", visible(*bytes));
  const std::string head = to_dos((ansi ? "\x1b[2J\n" : "\x0C\n") + kHeader);
  std::string tail = expected.articles == 0 ? notice_block(ansi) : std::string();
  if (ansi) tail += kArticleColors;
  tail += std::string(kMorePrompt) + "\n";
  tail = to_dos(tail);
  check(bytes->size() >= head.size() + tail.size() && bytes->starts_with(head) &&
            bytes->ends_with(tail),
        "the rebuilt bulletin has the header, the notice when it carries nothing, the more prompt",
        path + ": " + visible(*bytes));
}

void check_bulletin(const MemoryFileSystem& files, const std::string& path, bool ansi,
                    const Expected& expected) {
  const std::optional<std::string> bytes = files.content(path);
  check(bytes.has_value(), "the new bulletin is published", path);
  check(is_dos_text(*bytes), "the new bulletin is DOS text", visible(*bytes));
  std::string text = ansi ? "\x1b[2J\n" : "\x0C\n";
  text += kHeader;
  text += expected.kept;
  if (expected.articles == 0) text += notice_block(ansi);
  if (ansi) text += kArticleColors;
  text += std::string(kMorePrompt) + "\n";
  check(*bytes == to_dos(text), "the new bulletin holds the kept articles whole and in order",
        path + ": " + expected_and_got(to_dos(text), *bytes));
}

}  // namespace
}  // namespace kovran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovran::fuzz;  // the fuzz entry point lives outside the namespace
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool ascii_exists = !starts_with(input, "\xFF\xFF");
  if (!ascii_exists) input.remove_prefix(2);
  const std::size_t split = ascii_exists ? input.find('\xFF') : 0;
  const std::string_view ascii_old = ascii_exists ? input.substr(0, split) : std::string_view();
  const bool ansi_exists = split != std::string_view::npos;
  const std::string_view ansi_old = !ascii_exists ? input
                                    : ansi_exists ? input.substr(split + 1)
                                                  : std::string_view();

  kovran::MemoryFileSystem files;
  files.add_file("KOVRAN.CFG", std::string(kConfig));
  if (ascii_exists) files.add_file("NEWS.ASC", std::string(ascii_old));
  if (ansi_exists) files.add_file("NEWS.ANS", std::string(ansi_old));

  const RunResult first = run(files, kToday);
  check(first.exit_status == 0, "a run over readable bulletins succeeds", visible(first.console));
  check_no_leftovers(files, {"NEWS.ASC", "NEWS.ANS"});

  // The missing bulletin, if any, and the one it is rebuilt from.
  const Expected ascii_own = ascii_exists ? expire(ascii_old, "ASCII") : Expected{};
  const Expected ansi =
      ansi_exists ? expire(ansi_old, "ANSI") : rebuilt_from(ascii_own, "ASCII", "ANSI");
  const Expected ascii = ascii_exists ? ascii_own : rebuilt_from(ansi, "ANSI", "ASCII");
  for (const auto& [path, is_ansi, exists, expected] :
       {std::tuple{"NEWS.ASC", false, ascii_exists, ascii},
        std::tuple{"NEWS.ANS", true, ansi_exists, ansi}}) {
    if (exists) {
      check_bulletin(files, path, is_ansi, expected);
    } else {
      check_rebuilt_bulletin(files, path, is_ansi, expected);
    }
  }

  const auto pass_reports = [&](const std::string& articles, int ascii_articles,
                                int ansi_articles) {
    std::string reports = "POSTING DATE & TIME: 03/15/26 at 10:00\n\n" + articles;
    if (ascii_articles == 0 || ansi_articles == 0) {
      reports += progress_line("Nothing copied: Placing NO NEWS notice.\n");
    }
    reports += progress_line("Copying complete newspaper and Deleting temporary files\n");
    return reports + completion_message();
  };
  // A missing bulletin is announced before the carry-over.
  const std::string fresh_start =
      !ascii_exists ? progress_line("No previous ASCII bulletin: rebuilt from the ANSI bulletin.\n")
      : !ansi_exists
          ? progress_line("No previous ANSI bulletin: rebuilt from the ASCII bulletin.\n")
          : "";
  const std::string reports =
      pass_reports(fresh_start + ascii.reports + ansi.reports, ascii.articles, ansi.articles);
  check(ends_with(first.console, reports), "each article is reported once, in order",
        expected_and_got(reports, first.console));

  // Nothing has aged since: a second run must write the same bulletins.
  // A rebuilt bulletin holds its articles as posting would write them, and
  // posting may write a body line that ends as a bar line ends in one form
  // but not in the other: the next run is judged from what the rebuilt
  // bulletin holds, and must find at least the articles rebuilt.
  const auto published = snapshot(files);
  const auto next_pass = [&](const char* path, std::string_view kind, bool exists,
                             const Expected& expected) {
    if (exists) return expected;
    const Expected again = expire(published.at(path), kind);
    check(again.articles >= expected.articles,
          "the next run finds every article of a rebuilt bulletin again",
          visible(published.at(path)));
    return again;
  };
  const Expected ascii_next = next_pass("NEWS.ASC", "ASCII", ascii_exists, ascii);
  const Expected ansi_next = next_pass("NEWS.ANS", "ANSI", ansi_exists, ansi);
  const RunResult second = run(files, kToday);
  check(second.exit_status == 0, "a second run succeeds", visible(second.console));
  const std::string kept = pass_reports((ascii_exists ? ascii.kept_reports : ascii_next.reports) +
                                            (ansi_exists ? ansi.kept_reports : ansi_next.reports),
                                        ascii_next.articles, ansi_next.articles);
  check(ends_with(second.console, kept),
        "a second run on the same day finds the kept articles again, and no other",
        "expected the console to end with:\n" + visible(kept) + "\ngot:\n" +
            visible(second.console.substr(second.console.find("POSTING DATE"))));
  for (const auto& [path, is_ansi, exists, next] :
       {std::tuple{"NEWS.ASC", false, ascii_exists, ascii_next},
        std::tuple{"NEWS.ANS", true, ansi_exists, ansi_next}}) {
    if (!exists) {
      check_bulletin(files, path, is_ansi, next);
      continue;
    }
    const std::string again = files.content(path).value_or("");
    check(again == published.at(path), "a second run on the same day changes nothing",
          std::string(path) + ": " + expected_and_got(published.at(path), again));
  }
  return 0;
}
