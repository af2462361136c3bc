// Garbage in the article of a posting run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostile_input.h"

namespace kovran::testing::hostile {
namespace {

// --- The article ----------------------------------------------------------

// What a first line longer than the headline warns: its length as it is
// up to its line end or Ctrl-Z, CRs not counted, and the rest's first word.
std::string too_long_first_line(const std::string& raw) {
  const std::string text = from_dos(raw);
  const std::string line = text.substr(0, text.find('\n'));
  std::string word = without_sequences(cut_first_line(line).rest);
  word = word.substr(
      0, std::min({word.find(' ', word.find_first_not_of(' ')), word.size(), std::size_t{20}}));
  // The console shows what a terminal would act on as '?'.
  for (char& c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) c = '?';
  }
  return "Warning: the headline has " + std::to_string(line.size()) +
         " characters; the bar shows the first 45.\nThe rest of the first line, from \"" + word +
         "\", begins the article's body.\n";
}
const std::string kControlBytes =
    "Warning: the headline holds a tab or another control character; callers' screens may show "
    "the bar wider or broken.\n";

// The board with `article_bytes` as the article file, and previous
// bulletins holding one kept article.
std::function<void(const ScratchDir&)> over_kept_article(
    const std::function<std::string()>& article_bytes) {
  return [article_bytes](const ScratchDir& dir) {
    dir.write("KOVRAN.CFG", board().config_file());
    dir.write("ARTICLE.TXT", article_bytes());
    write_previous(dir, kept_article);
  };
}

// A posting run of `article_bytes` over previous bulletins holding one kept
// article: the new article on top, the kept one below it.
Row posting_row(const std::string& name, const std::function<std::string()>& article_bytes,
                const std::string& warnings = "") {
  auto outcome = [article_bytes, warnings] {
    const std::string raw = article_bytes();
    Outcome want;
    want.console = opening() + progress_line(kPosting) + warnings + kept_line(Kind::ascii) +
                   kept_line(Kind::ansi) + progress_line(kCopying) + completion();
    want.files = files_with([&raw](Kind kind) { return posted(kind, raw) + kept_article(kind); });
    want.files["ARTICLE.TXT"] = raw;
    return want;
  };
  return {name, {"ARTICLE.TXT"}, over_kept_article(article_bytes), outcome};
}

// A posting run whose article is too long: refused before anything is
// written, with the previous bulletins as they were.
Row refused_row(const std::string& name, const std::function<std::string()>& article_bytes) {
  auto outcome = [article_bytes] {
    Outcome want;
    want.exit_status = 1;
    want.console =
        opening() + open_error("ARTICLE.TXT") + reason_line("larger than 1 MiB") + completion();
    want.files = files_with(kept_article);
    want.files["ARTICLE.TXT"] = article_bytes();
    return want;
  };
  return {name, {"ARTICLE.TXT"}, over_kept_article(article_bytes), outcome};
}

std::vector<Row> article_rows() {
  return {
      // Everything up to the first Ctrl-Z is posted, NULs and 0xFF as they
      // are, lone CRs dropped.
      // Its headline is a whole first chunk and holds control bytes.
      posting_row("RandomBytes", random_bytes, too_long_first_line(random_bytes()) + kControlBytes),
      // Longer than an article may be: refused before anything is written,
      // and read no further than just past the limit.
      refused_row(
          "TenMegabyteBodyLine",
          [] { return "Big day\r\n" + std::string(kTenMegabytes, 'Y') + "\r\nThe end\r\n"; }),
      refused_row("TenMegabyteFirstLine",
                  [] { return std::string(kTenMegabytes, 'F') + "\r\nThe end\r\n"; }),
      refused_row("TenMegabyteUtf8Article",
                  [] {
                    std::string raw = "Caf\xC3\xA9 news\r\n";
                    while (raw.size() < kTenMegabytes)
                      raw += "\xE2\x95\x94\xE2\x95\x90 Cr\xC3\xA8me\r\n";
                    return raw;
                  }),
      refused_row("OneByteTooLong", [] { return std::string((std::size_t{1} << 20) + 1, 'x'); }),
      // One of exactly the longest size is posted.
      posting_row("LongestArticle",
                  [] {
                    std::string raw = "Longest\r\n";
                    while (raw.size() + 80 <= (std::size_t{1} << 20))
                      raw += std::string(78, 'z') + "\r\n";
                    raw += std::string((std::size_t{1} << 20) - raw.size(), 'z');
                    return raw;
                  }),
      posting_row(
          "NulBytes",
          [] { return std::string("Board\0news\r\nline\0with\0NULs\r\n\0\r\n\0\0\r\n", 34); },
          kControlBytes),
  };
}

INSTANTIATE_TEST_SUITE_P(Article, HostileInput, ::testing::ValuesIn(article_rows()), row_name);

}  // namespace
}  // namespace kovran::testing::hostile
