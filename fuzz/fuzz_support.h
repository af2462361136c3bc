// What the fuzz targets share: whole runs on the in-memory platform, and
// the checks that must hold for any input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_env.h"
#include "run/driver.h"
#include "test_text.h"

namespace kovran::fuzz {

// The board most targets start from: a posting run at kEarlier, then the
// run under test at kToday. Extra information, clear screen and more prompt
// on; 14 days; every element in its own colour; bar style 2.
inline constexpr LocalTime kEarlier{2026, 3, 10, 9, 30, 0};
inline constexpr LocalTime kToday{2026, 3, 15, 10, 0, 0};
inline constexpr std::string_view kBoardConfig =
    "NEWS.ASC\r\nNEWS.ANS\r\nYes\r\nYes\r\nYes\r\n14\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n"
    "2\r\n";
inline constexpr std::string_view kExtraInfo = "Call us every night.\r\nNew files in area 3.\r\n";
inline constexpr std::string_view kOldArticle = "Board news\r\nThe board is open again.\r\n";

// What those colour numbers give, and DOS text, as the tests have them.
using testing::from_dos;
using testing::kArticleColors;
using testing::kBarColors;
using testing::kDatetimeColors;
using testing::kHeadlineColors;
using testing::to_dos;

// Stops the fuzzer with a message that says which property broke.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "\nproperty violated: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

// The bytes with everything but printable ASCII written as \xNN, for messages.
inline std::string visible(std::string_view bytes, std::size_t limit = 600) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
      if (c == '\n') out += '\n';
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

inline std::string expected_and_got(std::string_view expected, std::string_view got) {
  std::size_t same = 0;
  while (same < expected.size() && same < got.size() && expected[same] == got[same]) ++same;
  const std::size_t from = same > 80 ? same - 80 : 0;
  return "first difference at byte " + std::to_string(same) +
         "\nexpected: " + visible(expected.substr(from)) +
         "\ngot:      " + visible(got.substr(from));
}

// DOS text: every LF comes right after a CR, and no CR stands anywhere else.
inline bool is_dos_text(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
  }
  return true;
}

// Splits text into what one bounded line read at a time returns: up to and
// including a LF, at most `limit` bytes.
inline std::vector<std::string> chunks_of(std::string_view text, std::size_t limit) {
  std::vector<std::string> chunks;
  while (!text.empty()) {
    const std::size_t line_end = text.find('\n');
    const std::size_t size = line_end == std::string_view::npos ? text.size() : line_end + 1;
    chunks.emplace_back(text.substr(0, std::min(size, limit)));
    text.remove_prefix(chunks.back().size());
  }
  return chunks;
}

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A progress message as the recording console holds it.
inline std::string progress_line(std::string_view text) {
  return std::string(" \xFE ") + std::string(text);
}

// `console` without the lines for which `drop` holds.
template <typename Drop>
std::string without_lines(std::string_view console, Drop drop) {
  std::string kept;
  for (std::size_t start = 0; start < console.size();) {
    const std::size_t end = std::min(console.find('\n', start), console.size() - 1) + 1;
    const std::string_view line = console.substr(start, end - start);
    if (!drop(line)) kept += line;
    start = end;
  }
  return kept;
}

// A run's console without the reports of deleted articles: what a run on
// the same day over that run's bulletins must print again.
inline std::string without_deletions(std::string_view console) {
  return without_lines(
      console, [](std::string_view line) { return ends_with(line, " Article deleted.\n"); });
}

// The console without the notes of a lost bulletin: a run that found only
// one previous bulletin says so, and the next run finds both.
inline std::string without_fresh_starts(std::string_view console) {
  return without_lines(console, [](std::string_view line) {
    return line.find("No previous ") != std::string_view::npos &&
           (line.find(" bulletin: rebuilt from the ") != std::string_view::npos ||
            line.find(" bulletin: not written while the ") != std::string_view::npos);
  });
}

inline std::string completion_message() { return "\n" + progress_line("Process Complete!\n"); }

struct RunResult {
  int exit_status = 0;
  std::string console;
};

// One whole run; every run, whatever happened in it, ends with the
// completion message.
inline RunResult run(MemoryFileSystem& files, const LocalTime& when,
                     const std::vector<std::string>& args = {}) {
  FixedClock clock(when);
  RecordingConsole console;
  RunResult result;
  result.exit_status = run_driver(args, files, clock, console);
  result.console = std::move(console.output);
  check(ends_with(result.console, completion_message()), "the run ends with the completion message",
        visible(result.console));
  return result;
}

// Every file by name with its bytes.
inline std::map<std::string, std::string> snapshot(const MemoryFileSystem& files) {
  std::map<std::string, std::string> all;
  for (const std::string& name : files.file_names()) all[name] = files.content(name).value_or("");
  return all;
}

// A path as the memory file system files it: one spelling for each file
// ("./NEWS.ASC" is "NEWS.ASC", "//x" is "/x").
inline std::string filed_name(const std::string& path) {
  return MemoryFileSystem::normal_path(path);
}

// Nothing a run makes for itself stays behind once it ended. A bulletin
// may itself have a temporary file's name.
inline void check_no_leftovers(const MemoryFileSystem& files,
                               const std::vector<std::string>& bulletins) {
  for (const std::string& name : files.file_names()) {
    bool bulletin = false;
    for (const std::string& path : bulletins) bulletin = bulletin || filed_name(path) == name;
    check(bulletin ||
              (name != "NEWSTEMP.ASC" && name != "NEWSTEMP.ANS" && !ends_with(name, ".kovran-new")),
          "no temporary file is left after a run", visible(name));
  }
}

// The board after its setting-up run: kOldArticle posted at kEarlier.
inline void set_up_board(MemoryFileSystem& files) {
  files.add_file("KOVRAN.CFG", std::string(kBoardConfig));
  files.add_file("XTRAINFO.TXT", std::string(kExtraInfo));
  files.add_file("OLD.TXT", std::string(kOldArticle));
  check(run(files, kEarlier, {"OLD.TXT"}).exit_status == 0, "the setting-up run succeeds");
}

}  // namespace kovran::fuzz
