// A posting run whose article file is the input, over bulletins that an
// earlier run wrote. The new bulletins must hold the article as posted, the
// old article after it, and maintenance runs on the same day must then
// settle on one content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bulletin/article_start.h"
#include "fuzz/fuzz_support.h"
#include "platform/cp437.h"
#include "platform/version.h"

namespace kovran::fuzz {
namespace {

using testing::without_sequences;

const std::string kHeader =
    testing::kHeaderLine + "\n\nCall us every night.\nNew files in area 3.\n\n\n";
constexpr std::string_view kStamp = "POSTED: 03/15/26 at 10:00";

std::string header_block(bool ansi) { return (ansi ? "\x1b[2J\n" : "\x0C\n") + kHeader; }

std::string more_prompt_line(bool ansi) {
  return (ansi ? std::string(kArticleColors) : std::string()) + "\x05\x10\n";
}

std::string without_more_prompt_codes(std::string text) {
  for (std::size_t at; (at = text.find("\x05\x10")) != std::string::npos;) text.erase(at, 2);
  return text;
}

// The headline is shown without the more-prompt code, which would make the
// next run drop the bar line, and without colour sequences in the ASCII
// bulletin; it is cut where it shows 45 characters, the sequences among
// them counting for nothing.
std::string bar_line(bool ansi, std::string headline, bool plain_headline = false) {
  headline = without_more_prompt_codes(headline);
  while ((!ansi || plain_headline) && without_sequences(headline) != headline) {
    headline = without_more_prompt_codes(without_sequences(headline));
  }
  const auto [shown, visible] = testing::shown_headline(headline);
  const auto colored = [&](std::string_view colors) {
    return ansi ? std::string(colors) : std::string();
  };
  const std::string line = colored(kBarColors) + "\xCD\xCD\xB9" + colored(kHeadlineColors) + shown +
                           colored(kBarColors) + "\xCC" +
                           std::string(std::min<std::size_t>(46 - visible, 45), '\xCD') + "\xB9" +
                           colored(kDatetimeColors) + std::string(kStamp) + colored(kBarColors) +
                           "\xCC\xCD\xCD";
  // The next run reads a bar line whole only within one chunk of 159 with
  // its line end; a headline whose sequences would make it longer is shown
  // without them.
  if (line.size() >= 159 && !plain_headline) return bar_line(ansi, headline, true);
  return line;
}

// The carried-over part of a bulletin this target's configuration wrote:
// what lies between the header block and the more-prompt line.
std::string articles_of(const std::string& bulletin, bool ansi) {
  const std::string text = from_dos(bulletin);
  check(starts_with(text, header_block(ansi)) && ends_with(text, more_prompt_line(ansi)),
        "a bulletin starts with the header block and ends with the more prompt", visible(text));
  return text.substr(header_block(ansi).size(),
                     text.size() - header_block(ansi).size() - more_prompt_line(ansi).size());
}

// The console without its warning lines.
std::string without_warnings(std::string_view console) {
  return without_lines(console,
                       [](std::string_view line) { return starts_with(line, "Warning: "); });
}

}  // namespace
}  // namespace kovran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovran::fuzz;  // the fuzz entry point lives outside the namespace
  const std::string article(reinterpret_cast<const char*>(data), size);

  kovran::MemoryFileSystem files;
  set_up_board(files);
  const std::string old_ascii = articles_of(files.content("NEWS.ASC").value(), false);
  const std::string old_ansi = articles_of(files.content("NEWS.ANS").value(), true);

  files.add_file("ARTICLE.TXT", article);
  const RunResult posted = run(files, kToday, {"ARTICLE.TXT"});
  check(posted.exit_status == 0, "a posting run of any article succeeds", visible(posted.console));
  check(files.content("ARTICLE.TXT") == article, "the article file is left as it was");
  check_no_leftovers(files, {"NEWS.ASC", "NEWS.ANS"});
  // A UTF-8 article is posted in code page 437; the run says so, and warns
  // about what it lost and about a headline the bar cuts or garbles.
  const std::string before_ctrl_z = article.substr(0, article.find('\x1a'));
  const bool utf8 = kovran::is_multibyte_utf8(before_ctrl_z);
  const std::string utf8_notice = progress_line("Article is UTF-8: converted to code page 437.\n");
  check((posted.console.find(utf8_notice) != std::string::npos) == utf8,
        "a UTF-8 article and only that is reported as converted", visible(posted.console));
  const std::string reports =
      progress_line("Posting NEW article to ASCII and ANSI files.\n") +
      (utf8 ? utf8_notice : std::string()) +
      progress_line("ASCII Article posted 5 days with 9 before deletion.\n") +
      progress_line("ANSI Article posted 5 days with 9 before deletion.\n") +
      progress_line("Copying complete newspaper and Deleting temporary files\n") +
      completion_message();
  check(ends_with(without_warnings(posted.console), reports), "the posting run reports what it did",
        expected_and_got(reports, posted.console));

  // The headline is the first line up to 79 bytes; all the rest is body.
  std::string_view content(before_ctrl_z);
  if (utf8 && starts_with(content, "\xEF\xBB\xBF")) content.remove_prefix(3);
  const std::string text = utf8 ? from_dos(kovran::utf8_to_cp437(content).text) : from_dos(article);
  const std::string first = text.empty() ? std::string() : chunks_of(text, 79).front();
  const std::string headline = ends_with(first, "\n") ? first.substr(0, first.size() - 1) : first;
  const std::string body = text.substr(first.size());

  // Each body line in the form of each bulletin; one that either form would
  // make the next run take for a bar line gets a blank at its end in both.
  std::string ascii_body;
  std::string ansi_body;
  for (std::string_view rest = body; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
    const std::string line(rest.substr(0, end));
    rest.remove_prefix(end);
    const bool line_end = ends_with(line, "\n");
    std::string ansi_line;
    for (const std::string& chunk : chunks_of(line, 159)) {
      ansi_line += std::string(kArticleColors) + chunk;
    }
    if (line_end) ansi_line.pop_back();
    std::string ascii_line = without_sequences(line.substr(0, line.size() - (line_end ? 1 : 0)));
    if (kovran::reads_back_as_article_start(ascii_line, kovran::kDefaultMorePromptCode) ||
        kovran::reads_back_as_article_start(ansi_line, kovran::kDefaultMorePromptCode)) {
      ascii_line += ' ';
      ansi_line += ' ';
    }
    ascii_body += ascii_line + (line_end ? "\n" : "");
    ansi_body += ansi_line + (line_end ? "\n" : "");
  }
  std::string ascii = header_block(false) + bar_line(false, headline) + "\n\n" + ascii_body + "\n" +
                      old_ascii + more_prompt_line(false);
  std::string ansi = header_block(true) + bar_line(true, headline) + "\n\n" + ansi_body + "\n" +
                     old_ansi + more_prompt_line(true);
  for (const auto& [path, expected] : {std::pair{"NEWS.ASC", ascii}, std::pair{"NEWS.ANS", ansi}}) {
    const std::string got = files.content(path).value_or("");
    check(is_dos_text(got), "the new bulletin is DOS text", visible(got));
    check(got == to_dos(expected), "the new bulletin holds the article as posted",
          std::string(path) + ": " + expected_and_got(to_dos(expected), got));
  }

  // Maintenance runs on the same day: the first may drop what cannot be
  // carried over (a more-prompt code in the body), the second changes nothing.
  const RunResult settling = run(files, kToday);
  check(settling.exit_status == 0, "a maintenance run succeeds", visible(settling.console));
  const auto settled = snapshot(files);
  const RunResult repeated = run(files, kToday);
  check(repeated.exit_status == 0, "a second maintenance run succeeds", visible(repeated.console));
  // The same lines open an article as before, or two would expire as one.
  check(repeated.console == without_deletions(settling.console),
        "a second run on the same day finds the same articles",
        expected_and_got(without_deletions(settling.console), repeated.console));
  for (const char* path : {"NEWS.ASC", "NEWS.ANS"}) {
    const std::string again = files.content(path).value_or("");
    check(is_dos_text(again), "the new bulletin is DOS text", visible(again));
    check(again == settled.at(path), "a second run on the same day changes nothing",
          std::string(path) + ": " + expected_and_got(settled.at(path), again));
  }
  return 0;
}
