// Whole runs under a KOVRAN.CFG that is the input: a posting run, then two
// maintenance runs on the same day, in a directory that holds bulletins an
// earlier run wrote. Whatever the configuration says, the run's own files
// stay as they were, everything written is DOS text, nothing temporary is
// left, and the second maintenance run changes nothing.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/version.h"

namespace kovran::fuzz {
namespace {

constexpr std::string_view kArticle = "Files area\r\nTwo new areas for uploads.\r\n";

// The configuration's lines as a reader sees them, without their line ends
// and without a UTF-8 byte order mark at the start.
std::vector<std::string> lines_of(std::string_view bytes) {
  std::vector<std::string> lines;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string text = from_dos(bytes);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool is_bulletin(const std::string& bytes) {
  const std::string header = testing::kHeaderLine + "\r\n";
  return starts_with(bytes, header) || starts_with(bytes, "\x0C\r\n" + header) ||
         starts_with(bytes, "\x1b[2J\r\n" + header);
}

void check_after_run(const MemoryFileSystem& files, const RunResult& result,
                     const std::string& config, bool posting) {
  check(result.exit_status == 0 || result.exit_status == 1, "the exit status is 0 or 1",
        std::to_string(result.exit_status));
  check(files.content("KOVRAN.CFG") == config, "KOVRAN.CFG is left as it was");
  const std::vector<std::string> lines = lines_of(config);
  const bool extra =
      lines.size() > 2 && !lines[2].empty() && (lines[2][0] == 'Y' || lines[2][0] == 'y');
  if (extra) {
    check(files.content("XTRAINFO.TXT") == kExtraInfo, "XTRAINFO.TXT is left as it was");
  }
  if (posting) check(files.content("ARTICLE.TXT") == kArticle, "the article is left as it was");
  const auto line = [&](std::size_t number) {
    return lines.size() >= number ? lines[number - 1] : std::string();
  };
  check_no_leftovers(files, {line(1), line(2), line(16), line(17)});
  // The web page and the feed are UTF-8 text with plain line ends, whole.
  const std::string page = filed_name(line(16));
  const std::string feed = filed_name(line(17));
  for (const auto& [name, bytes] : snapshot(files)) {
    if (name == "KOVRAN.CFG" || name == "KOVRAN.LCK") continue;
    const bool bulletin = name == filed_name(line(1)) || name == filed_name(line(2));
    if (!bulletin && (name == page || name == feed)) {
      // A run that stopped early left the file there as it was.
      check(ends_with(bytes, "</html>\n") || ends_with(bytes, "</feed>\n") || is_dos_text(bytes),
            "the web page and the feed are written whole", visible(name));
      continue;
    }
    check(is_dos_text(bytes), "every file written is DOS text",
          visible(name) + ": " + visible(bytes));
  }
  if (result.exit_status == 0) {
    check(lines.size() >= 2, "a run without bulletin paths fails", visible(result.console));
    // The ANSI bulletin's own bar lines and notice are coloured; the ASCII
    // one may carry colours over only from an old file at its path.
    for (const auto& [path, ansi] : {std::pair{lines[0], false}, std::pair{lines[1], true}}) {
      const std::optional<std::string> bytes = files.content(path);
      check(bytes && is_bulletin(*bytes) && (!ansi || bytes->find('\x1b') != std::string::npos),
            "a run that succeeds publishes both bulletins, each at its path",
            visible(path) + "\n" + visible(result.console));
    }
  }
}

}  // namespace
}  // namespace kovran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovran::fuzz;  // the fuzz entry point lives outside the namespace
  const std::string config(reinterpret_cast<const char*>(data), size);

  kovran::MemoryFileSystem files;
  set_up_board(files);
  files.add_file("ARTICLE.TXT", std::string(kArticle));
  files.add_file("KOVRAN.CFG", config);

  check_after_run(files, run(files, kToday, {"ARTICLE.TXT"}), config, true);
  const RunResult settling = run(files, kToday);
  check_after_run(files, settling, config, false);
  auto settled = snapshot(files);
  const RunResult repeated = run(files, kToday);
  check_after_run(files, repeated, config, false);
  auto again = snapshot(files);
  // Whether a bulletin is rebuilt depends on whether the run before could
  // write it, so that note is left out of the comparison.
  const std::string settled_console = without_fresh_starts(without_deletions(settling.console));
  const std::string repeated_console = without_fresh_starts(repeated.console);
  check(repeated_console == settled_console,
        "a second maintenance run on the same day finds the same articles",
        expected_and_got(settled_console, repeated_console));
  // The bulletin a run replaced is kept for undoing it: after this run it
  // is the settled one, so it changes (or appears) by design.
  const auto kept = [](const auto& file) { return ends_with(file.first, ".kovran-old"); };
  std::erase_if(settled, kept);
  std::erase_if(again, kept);
  for (const auto& [name, bytes] : again) {
    const auto before = settled.find(name);
    check(before != settled.end() && before->second == bytes,
          "a second maintenance run on the same day changes nothing",
          visible(name) + ": " +
              expected_and_got(before == settled.end() ? "(no file)" : before->second, bytes));
  }
  check(again.size() == settled.size(), "a second maintenance run on the same day removes nothing");
  return 0;
}
