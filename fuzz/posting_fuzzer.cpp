// A posting run whose article file is the input, over bulletins that an
// earlier run wrote. The new bulletins must hold the article as posted, the
// old article after it, and maintenance runs on the same day must then
// settle on one content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/article_start.h"
#include "fuzz/fuzz_support.h"
#include "platform/cp437.h"
#include "platform/version.h"

namespace kovran::fuzz {
namespace {

using testing::with_colors_after_resets;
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

// Where a sequence that `text` leaves unfinished at its end starts (ESC,
// or ESC [ and digits and semicolons), or its size.
std::size_t unfinished_sequence_start(std::string_view text) {
  const std::size_t escape = text.rfind('\x1b');
  if (escape == std::string_view::npos) return text.size();
  if (escape + 1 == text.size()) return escape;
  if (text[escape + 1] != '[') return text.size();
  return text.find_first_not_of("0123456789;", escape + 2) == std::string_view::npos ? escape
                                                                                     : text.size();
}

// Whether a line (without its line end) would read back as the more-prompt
// line: the code alone, in the ANSI form after at most one colour sequence.
bool reads_back_as_more_prompt(std::string_view line, bool ansi) {
  if (ansi && starts_with(line, "\x1b[")) {
    const std::size_t end = line.find_first_not_of("0123456789;", 2);
    if (end != std::string_view::npos && line[end] == 'm') line.remove_prefix(end + 1);
  }
  return line == "\x05\x10";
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
  // A reset typed into the headline gives back the headline's colours.
  const std::string colored_shown = ansi ? with_colors_after_resets(shown, kHeadlineColors) : shown;
  const std::string line = colored(kBarColors) + "\xCD\xCD\xB9" + colored(kHeadlineColors) +
                           colored_shown + colored(kBarColors) + "\xCC" +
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

// The console without its warning lines, and the line that tells where the
// body takes up a first line the bar cuts.
std::string without_warnings(std::string_view console) {
  return without_lines(console, [](std::string_view line) {
    return starts_with(line, "Warning: ") ||
           starts_with(line, "The rest of the first line, from \"");
  });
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

  // The headline is the first line as the bar shows it, cut at a blank
  // where it is longer; the rest of the first line, and all after it, is body.
  std::string_view content(before_ctrl_z);
  if (utf8 && starts_with(content, "\xEF\xBB\xBF")) content.remove_prefix(3);
  const std::string text = utf8 ? from_dos(kovran::utf8_to_cp437(content).text) : from_dos(article);
  const std::size_t first_end = text.find('\n');
  const bool first_ended = first_end != std::string::npos;
  const kovran::testing::CutFirstLine cut =
      kovran::testing::cut_first_line(text.substr(0, first_end));
  const std::string& headline = cut.headline;
  const std::string after_first = first_ended ? text.substr(first_end + 1) : std::string();
  const std::string body =
      cut.rest.empty() ? after_first : cut.rest + (first_ended ? "\n" : "") + after_first;

  // Each body line in the form of each bulletin; one that either form would
  // make the next run take for a bar line gets a blank at its end in both.
  std::string ascii_body;
  std::string ansi_body;
  for (std::string_view rest = body; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
    const std::string line(rest.substr(0, end));
    rest.remove_prefix(end);
    const bool line_end = ends_with(line, "\n");
    // Each chunk of 159 gets the article colours, and again after every
    // reset; a sequence a chunk leaves unfinished goes on in the next.
    std::string ansi_line;
    std::string waiting;
    for (const std::string& chunk : chunks_of(line, 159)) {
      std::string piece = waiting + chunk;
      waiting.clear();
      if (!ends_with(chunk, "\n")) {
        waiting = piece.substr(unfinished_sequence_start(piece));
        piece.resize(piece.size() - waiting.size());
      }
      ansi_line += std::string(kArticleColors) + with_colors_after_resets(piece, kArticleColors);
    }
    ansi_line += waiting;
    if (line_end) ansi_line.pop_back();
    std::string ascii_line = without_sequences(line.substr(0, line.size() - (line_end ? 1 : 0)));
    if (kovran::reads_back_as_article_start(ascii_line, kovran::kDefaultMorePromptCode) ||
        kovran::reads_back_as_article_start(ansi_line, kovran::kDefaultMorePromptCode) ||
        reads_back_as_more_prompt(ascii_line, false) ||
        reads_back_as_more_prompt(ansi_line, true)) {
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
