// Hostile inputs run through the whole program: garbage where the
// configuration, an article or a previous bulletin should be, 10 MB lines,
// NUL bytes, a flood of markers, broken dates and a folder in a bulletin's
// place. Each must end in a defined outcome within seconds and bounded
// memory, and must never cost the sysop an article that was to be kept.
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define KOVRAN_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRAN_HOSTILE_SANITIZED 1
#endif
#endif

namespace kovran::testing {
namespace {

#ifdef KOVRAN_HOSTILE_SANITIZED
// Sanitizer shadow memory says nothing about the program's own needs, and
// everything runs several times slower.
constexpr bool kCheckMemory = false;
constexpr int kSlowdown = 4;
#else
constexpr bool kCheckMemory = true;
constexpr int kSlowdown = 1;
#endif

constexpr std::size_t kTenMegabytes = std::size_t{10} * 1024 * 1024;

// Every run happens at RunOptions' default moment, 2026-12-21 10:07.
const std::string kToday = "12/21/26";
const std::string kTime = "10:07";
const std::string kKept = "12/20/26";     // 1 day old: kept for 7 days
const std::string kExpired = "12/01/26";  // 20 days old: dropped

// ---------------------------------------------------------------------------
// Running the program with a deadline and a measure of its peak memory.

struct Measured {
  int exit_status = -1;  // as run_kovran() gives it
  std::string output;
  long peak_kb = 0;  // largest resident set of the run's processes
  double seconds = 0;
  bool timed_out = false;
};

Measured run_bounded(const ScratchDir& dir, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout) {
  char pattern[] = "/tmp/kovran-hostile-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  // A forked child starts with this process's resident pages, and they
  // count towards its peak; give back what the fixtures used first.
  malloc_trim(0);

  Measured result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = start_kovran(dir.path(), args, pattern);
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
    if (std::chrono::steady_clock::now() - start > timeout) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peak_kb = usage.ru_maxrss;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::ifstream in(pattern, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  result.output = bytes.str();
  unlink(pattern);
  return result;
}

// ---------------------------------------------------------------------------
// Comparing bytes without dumping megabytes into the failure message.

std::string visible(const std::string& bytes, std::size_t from, std::size_t count) {
  std::string shown;
  for (std::size_t i = from; i < bytes.size() && i < from + count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const auto [mismatch, ignored] =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(mismatch - expected.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure()
         << "expected " << expected.size() << " bytes, got " << actual.size()
         << "; first difference at byte " << at << "\n  expected: ..."
         << visible(expected, from, 120) << "\n  actual:   ..." << visible(actual, from, 120);
}

// ---------------------------------------------------------------------------
// What the bulletins look like.

enum class Kind { ascii, ansi };

struct Look {
  std::string bar_colors, headline_colors, datetime_colors, article_colors;
  std::string bar_1, bar_2, bar_3, bar_4, bar_5;
};

// The look the configuration below asks for: colours 14/4, 15/4, 11/4,
// 7/0 and bar style 2.
const Look& configured_look() {
  static const Look look{"\x1b[1;36;44m",         "\x1b[1;37;44m", "\x1b[1;33;44m",
                         "\x1b[0;37;40m",         "\xCD\xCD\xB9",  "\xCC",
                         std::string(45, '\xCD'), "\xB9",          "\xCC\xCD\xCD"};
  return look;
}

// The look of a configuration whose numbers are all missing.
const Look& default_look() {
  static const Look look{"\x1b[1;37;40m",         "\x1b[1;37;40m", "\x1b[1;37;40m",
                         "\x1b[1;37;40m",         "\xCD\xCD\xB5",  "\xC6",
                         std::string(45, '\xCD'), "\xB5",          "\xC6\xCD\xCD"};
  return look;
}

std::string config_file(const std::string& ascii, const std::string& ansi) {
  return dos_lines(
      {ascii, ansi, "N", "N", "Y", "7", "14", "4", "15", "4", "11", "4", "7", "0", "2"});
}

// What a reader of DOS text sees: every CR gone, nothing after a Ctrl-Z.
std::string dos_read(const std::string& raw) {
  std::string text;
  for (const char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text.push_back(c);
  }
  return text;
}

std::string dos_write(const std::string& text) {
  std::string raw;
  for (const char c : text) {
    if (c == '\n') raw += '\r';
    raw += c;
  }
  return raw;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string header_block() { return " -=- Kovran Version 1.10 =-=  -=- \r\n\r\n\r\n"; }

std::string bar_line(const Look& look, Kind kind, const std::string& headline,
                     const std::string& date) {
  const bool ansi = kind == Kind::ansi;
  const std::string shown = headline.substr(0, 45);
  std::string line;
  if (ansi) line += look.bar_colors;
  line += look.bar_1;
  if (ansi) line += look.headline_colors;
  line += shown;
  if (ansi) line += look.bar_colors;
  line += look.bar_2 + look.bar_3.substr(0, 46 - shown.size()) + look.bar_4;
  if (ansi) line += look.datetime_colors;
  line += "POSTED: " + date + " at " + kTime;
  if (ansi) line += look.bar_colors;
  return line + look.bar_5;
}

// An article block as the program writes it, each body line short enough
// to be one chunk.
std::string article(Kind kind, const std::string& headline, const std::string& date,
                    const std::vector<std::string>& body, const Look& look = configured_look()) {
  std::string block = bar_line(look, kind, headline, date) + "\r\n\r\n";
  for (const std::string& line : body) {
    if (kind == Kind::ansi) block += look.article_colors;
    block += line + "\r\n";
  }
  return block + "\r\n";
}

// The block a posting run makes of the article file `raw`: the headline
// is its first chunk of at most 79 characters, the body is every further
// chunk of at most 159, each coloured in the ANSI bulletin.
std::string posted(Kind kind, const std::string& raw, const Look& look = configured_look()) {
  const std::string text = dos_read(raw);
  std::size_t cut = std::min<std::size_t>(79, text.size());
  if (const std::size_t lf = text.find('\n'); lf != std::string::npos && lf < 79) cut = lf + 1;
  std::string headline = text.substr(0, cut);
  if (!headline.empty() && headline.back() == '\n') headline.pop_back();
  std::string block = bar_line(look, kind, headline, kToday) + "\r\n\r\n";
  for (std::size_t at = cut; at < text.size();) {
    const auto begin = text.begin() + static_cast<std::ptrdiff_t>(at);
    const auto limit = text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), at + 159));
    const auto lf = std::find(begin, limit, '\n');
    const auto end = lf == limit ? limit : lf + 1;
    if (kind == Kind::ansi) block += look.article_colors;
    block += dos_write(std::string(begin, end));
    at = static_cast<std::size_t>(end - text.begin());
  }
  return block + "\r\n";
}

std::string notice(Kind kind, const Look& look = configured_look()) {
  const bool ansi = kind == Kind::ansi;
  const std::string fill = look.bar_3.substr(0, 15);
  std::string block;
  if (ansi) block += look.bar_colors;
  block += fill + look.bar_4;
  if (ansi) block += look.article_colors;
  block += "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!";
  if (ansi) block += look.bar_colors;
  return block + look.bar_2 + fill + "\r\n\r\n";
}

std::string more_prompt(Kind kind, const Look& look = configured_look()) {
  return (kind == Kind::ansi ? look.article_colors : std::string()) + "\x05\x10\r\n";
}

// A whole bulletin of the configured look: header, blocks, more prompt.
std::string bulletin(Kind kind, const std::string& blocks) {
  return header_block() + blocks + more_prompt(kind);
}

std::string kept_article(Kind kind) {
  return article(kind, "Kept news", kKept, {"This one stays.", "Second line."});
}

// 4096 bytes from a fixed seed. Before its first Ctrl-Z (at byte 1179)
// they hold NULs, 0xFF bytes, lone CRs and four line ends.
std::string random_bytes() {
  std::mt19937 engine(55);
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>(engine() & 0xFF));
  return bytes;
}

// ---------------------------------------------------------------------------
// What the console says.

const char* name_of(Kind kind) { return kind == Kind::ascii ? "ASCII" : "ANSI"; }

std::string progress(const std::string& text) { return " \xFE " + text; }

std::string opening() {
  return "\nKovran Version 1.10\n"
         "A news bulletin keeper for hosts that show text screens to their callers.\n"
         "Each run rebuilds the ASCII and the ANSI bulletin from the last ones.\n"
         "Usage: kovran [article file]\n"
         "\nPOSTING DATE & TIME: " +
         kToday + " at " + kTime + "\n\n";
}

std::string completion() { return "\n" + progress("Process Complete!\n"); }

const std::string kPosting = progress("Posting NEW article to ASCII and ANSI files.\n");
const std::string kNothingCopied = progress("Nothing copied: Placing NO NEWS notice.\n");
const std::string kCopying = progress("Copying complete newspaper and Deleting temporary files\n");

std::string kept_line(Kind kind) {
  return progress(std::string(name_of(kind)) + " Article posted 1 days with 6 before deletion.\n");
}

std::string deleted_line(Kind kind) {
  return progress(std::string(name_of(kind)) + " Article deleted.\n");
}

std::string read_error(const std::string& path) {
  return "File Error: Error occured trying to read " + path + "!\n";
}

std::string write_error(const std::string& path) {
  return "File Error: Error occured trying to write " + path + "!\n";
}

// ---------------------------------------------------------------------------
// The table.

struct Outcome {
  int exit_status = 0;
  std::string console;
  // Every file in the working directory afterwards, with its bytes; any
  // other name there (NEWSTEMP.*, a *.kovran-new) is a leftover.
  std::map<std::string, std::string> files;
  // Folders expected to be there still, each with the KEEP.TXT it held.
  std::map<std::string, std::string> folders;
};

struct Row {
  std::string name;
  std::vector<std::string> args;
  std::function<void(const ScratchDir&)> setup;
  // Built after the run, so the test holds no large buffer while the
  // program's memory is measured.
  std::function<Outcome()> outcome;
  long memory_limit_kb = 64 * 1024;
  int timeout_seconds = 5;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void make_folder(const ScratchDir& dir, const std::string& name, const std::string& keep) {
  std::filesystem::create_directory(dir.file(name));
  dir.write(name + "/KEEP.TXT", keep);
}

void expect_outcome(const ScratchDir& dir, const Measured& run, const Outcome& want) {
  EXPECT_LT(run.exit_status, 128) << "the program crashed";
  EXPECT_EQ(run.exit_status, want.exit_status);
  EXPECT_TRUE(same_bytes(want.console, run.output)) << "console";

  std::set<std::string> names;
  for (const auto& entry : want.files) names.insert(entry.first);
  for (const auto& entry : want.folders) names.insert(entry.first);
  EXPECT_EQ(names_in(dir.path()), names) << "names in the working directory";
  for (const auto& [name, bytes] : want.files) {
    const std::optional<std::string> found = dir.read(name);
    ASSERT_TRUE(found.has_value()) << visible(name, 0, 80) << " is missing";
    EXPECT_TRUE(same_bytes(bytes, *found)) << visible(name, 0, 80);
  }
  for (const auto& [name, keep] : want.folders) {
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(name))) << name;
    EXPECT_EQ(dir.read(name + "/KEEP.TXT"), keep) << name;
  }
}

class HostileInput : public ::testing::TestWithParam<Row> {};

TEST_P(HostileInput, EndsInItsDefinedOutcome) {
  const Row& row = GetParam();
  ScratchDir dir;
  row.setup(dir);
  const Measured run =
      run_bounded(dir, row.args, std::chrono::seconds(row.timeout_seconds * kSlowdown));
  std::printf("[ measured ] %s: peak %ld kB, %.2f s\n", row.name.c_str(), run.peak_kb, run.seconds);
  ASSERT_FALSE(run.timed_out) << "no end after " << row.timeout_seconds * kSlowdown << " s";
  if (kCheckMemory) {
    EXPECT_LT(run.peak_kb, row.memory_limit_kb) << "peak resident memory in kB";
  }
  expect_outcome(dir, run, row.outcome());
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

// Both previous bulletins hold `blocks(kind)` between a header and a more prompt.
void write_previous(const ScratchDir& dir, const std::function<std::string(Kind)>& blocks) {
  dir.write("NEWS.ASC", bulletin(Kind::ascii, blocks(Kind::ascii)));
  dir.write("NEWS.ANS", bulletin(Kind::ansi, blocks(Kind::ansi)));
}

// The files of a run over KOVRAN.CFG naming NEWS.ASC and NEWS.ANS.
std::map<std::string, std::string> files_with(const std::function<std::string(Kind)>& blocks) {
  return {{"KOVRAN.CFG", config_file("NEWS.ASC", "NEWS.ANS")},
          {"KOVRAN.LCK", ""},
          {"NEWS.ASC", bulletin(Kind::ascii, blocks(Kind::ascii))},
          {"NEWS.ANS", bulletin(Kind::ansi, blocks(Kind::ansi))}};
}

// --- The configuration ------------------------------------------------------

std::vector<Row> configuration_rows() {
  std::vector<Row> rows;

  // Both paths are empty and name no file: the run stops before it opens
  // or writes anything, and the sysop's bulletins stay as they were.
  rows.push_back({"EmptyFile",
                  {},
                  [](const ScratchDir& dir) {
                    dir.write("KOVRAN.CFG", "");
                    write_previous(dir, kept_article);
                  },
                  [] {
                    Outcome want;
                    want.exit_status = 1;
                    want.console = opening() +
                                   "File Error: KOVRAN.CFG names no ASCII bulletin (line 1)!\n"
                                   "File Error: KOVRAN.CFG names no ANSI bulletin (line 2)!\n" +
                                   completion();
                    want.files = files_with(kept_article);
                    want.files.erase("KOVRAN.LCK");
                    want.files["KOVRAN.CFG"] = "";
                    return want;
                  }});

  // Random bytes: the configuration has no syntax to break, so its lines
  // are taken as they come. The ASCII path is 167 random bytes and names a
  // new file here; the ANSI path holds NUL bytes, so it names no file at
  // all and must not be cut short to one. Line 5 begins with "y" (more
  // prompt on); the rest is empty or off, so every number is 0.
  rows.push_back({"RandomBytes",
                  {},
                  [](const ScratchDir& dir) {
                    const std::vector<std::string> lines = lines_of(dos_read(random_bytes()));
                    ASSERT_EQ(lines.size(), 5u);
                    EXPECT_EQ(lines[0].size(), 167u);
                    EXPECT_EQ(lines[0].find_first_of(std::string("/\0", 2)), std::string::npos);
                    EXPECT_NE(lines[1].find('\0'), std::string::npos);
                    EXPECT_TRUE(lines[2].empty());
                    EXPECT_EQ(lines[3][0], 'k');
                    EXPECT_EQ(lines[4][0], 'y');
                    dir.write("KOVRAN.CFG", random_bytes());
                  },
                  [] {
                    const std::vector<std::string> lines = lines_of(dos_read(random_bytes()));
                    const Look& look = default_look();
                    Outcome want;
                    want.exit_status = 1;
                    want.console = opening() + kNothingCopied + kCopying + write_error(lines[1]) +
                                   completion();
                    want.files = {{"KOVRAN.CFG", random_bytes()},
                                  {"KOVRAN.LCK", ""},
                                  {lines[0], header_block() + notice(Kind::ascii, look) +
                                                 more_prompt(Kind::ascii, look)}};
                    return want;
                  }});

  // A NUL byte cannot be part of a file name. Cut there, both paths would
  // name NEWS: one bulletin would silently overwrite the other.
  rows.push_back({"PathsHoldingNulBytes",
                  {},
                  [](const ScratchDir& dir) {
                    dir.write("KOVRAN.CFG", config_file(std::string("NEWS\0.ASC", 9),
                                                        std::string("NEWS\0.ANS", 9)));
                  },
                  [] {
                    const std::string ascii("NEWS\0.ASC", 9);
                    const std::string ansi("NEWS\0.ANS", 9);
                    Outcome want;
                    want.exit_status = 1;
                    want.console = opening() + kNothingCopied + kCopying + write_error(ascii) +
                                   write_error(ansi) + completion();
                    want.files = {{"KOVRAN.CFG", config_file(ascii, ansi)}, {"KOVRAN.LCK", ""}};
                    return want;
                  }});

  // A 10 MB first line is one field, the ASCII path, used whole. No file
  // can have such a name, so the run stops before anything is written and
  // says which path it could not look at; both bulletins stay as they were.
  // The path is held in memory and echoed, so memory grows with it.
  rows.push_back({"TenMegabyteFirstLine",
                  {},
                  [](const ScratchDir& dir) {
                    dir.write("KOVRAN.CFG",
                              config_file(std::string(kTenMegabytes, 'X'), "NEWS.ANS"));
                    dir.write("NEWS.ANS", bulletin(Kind::ansi, kept_article(Kind::ansi)));
                  },
                  [] {
                    const std::string path(kTenMegabytes, 'X');
                    Outcome want;
                    want.exit_status = 1;
                    want.console = opening() + "File Error: Error occured trying to open " + path +
                                   "!\n" + completion();
                    want.files = {{"KOVRAN.CFG", config_file(path, "NEWS.ANS")},
                                  {"NEWS.ANS", bulletin(Kind::ansi, kept_article(Kind::ansi))}};
                    return want;
                  }});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Configuration, HostileInput, ::testing::ValuesIn(configuration_rows()),
                         row_name);

// --- The article ----------------------------------------------------------

// A posting run of `article_bytes` over previous bulletins holding one kept
// article: the new article on top, the kept one below it.
Row posting_row(const std::string& name, const std::function<std::string()>& article_bytes) {
  return {name,
          {"ARTICLE.TXT"},
          [article_bytes](const ScratchDir& dir) {
            dir.write("KOVRAN.CFG", config_file("NEWS.ASC", "NEWS.ANS"));
            dir.write("ARTICLE.TXT", article_bytes());
            write_previous(dir, kept_article);
          },
          [article_bytes] {
            const std::string raw = article_bytes();
            Outcome want;
            want.console = opening() + kPosting + kept_line(Kind::ascii) + kept_line(Kind::ansi) +
                           kCopying + completion();
            want.files =
                files_with([&raw](Kind kind) { return posted(kind, raw) + kept_article(kind); });
            want.files["ARTICLE.TXT"] = raw;
            return want;
          }};
}

std::vector<Row> article_rows() {
  return {
      // Everything up to the first Ctrl-Z is posted, NULs and 0xFF as they
      // are, lone CRs dropped.
      posting_row("RandomBytes", random_bytes),
      // Streamed in chunks: memory stays flat.
      posting_row(
          "TenMegabyteBodyLine",
          [] { return "Big day\r\n" + std::string(kTenMegabytes, 'Y') + "\r\nThe end\r\n"; }),
      posting_row(
          "NulBytes",
          [] { return std::string("Board\0news\r\nline\0with\0NULs\r\n\0\r\n\0\0\r\n", 34); }),
  };
}

INSTANTIATE_TEST_SUITE_P(Article, HostileInput, ::testing::ValuesIn(article_rows()), row_name);

// --- The previous bulletin ------------------------------------------------

// A maintenance run over previous bulletins holding `old(kind)`, which
// must leave exactly `kept(kind)` in the new ones.
Row maintenance_row(const std::string& name, const std::function<std::string(Kind)>& old,
                    const std::function<std::string(Kind)>& kept,
                    const std::function<std::string()>& console, int timeout_seconds = 5) {
  return {name,
          {},
          [old](const ScratchDir& dir) {
            dir.write("KOVRAN.CFG", config_file("NEWS.ASC", "NEWS.ANS"));
            dir.write("NEWS.ASC", old(Kind::ascii));
            dir.write("NEWS.ANS", old(Kind::ansi));
          },
          [kept, console] {
            Outcome want;
            want.console = console();
            want.files = files_with(kept);
            return want;
          },
          64 * 1024,
          timeout_seconds};
}

std::string random_junk() {
  const std::string bytes = random_bytes();
  return bytes.substr(0, bytes.find('\x1a'));
}

std::vector<Row> previous_bulletin_rows() {
  std::vector<Row> rows;

  // No marker anywhere: no article to keep, so the notice is placed.
  rows.push_back(maintenance_row(
      "RandomBytes", [](Kind) { return random_bytes(); }, [](Kind kind) { return notice(kind); },
      [] { return opening() + kNothingCopied + kCopying + completion(); }));

  // Random bytes inside a kept article are carried over as they are (lone
  // CRs dropped, bare line ends made CR LF). A Ctrl-Z ends the bulletin, as
  // it ends any DOS text file: the article behind it is not read.
  rows.push_back(maintenance_row(
      "RandomBytesInsideKeptArticle",
      [](Kind kind) {
        std::string junk = random_junk();
        EXPECT_EQ(junk.find("\x05\x10"), std::string::npos);
        EXPECT_EQ(junk.find("POSTED:"), std::string::npos);
        return header_block() + bar_line(configured_look(), kind, "Junk", kKept) + "\r\n\r\n" +
               junk + "\r\n\r\n" + kept_article(kind) + "\x1a" +
               article(kind, "Behind the end", kKept, {"Never read."}) + more_prompt(kind);
      },
      [](Kind kind) {
        return bar_line(configured_look(), kind, "Junk", kKept) + "\r\n\r\n" +
               dos_write(dos_read(random_junk())) + "\r\n\r\n" + kept_article(kind);
      },
      [] {
        return opening() + kept_line(Kind::ascii) + kept_line(Kind::ascii) + kept_line(Kind::ansi) +
               kept_line(Kind::ansi) + kCopying + completion();
      }));

  // Old bulletins are streamed too: a 10 MB line is copied with its article,
  // or dropped with it.
  rows.push_back(maintenance_row(
      "TenMegabyteLines",
      [](Kind kind) {
        return bulletin(kind,
                        article(kind, "Kept news", kKept,
                                {"before", std::string(kTenMegabytes, 'Z'), "after"}) +
                            article(kind, "Old news", kExpired, {std::string(kTenMegabytes, 'W')}));
      },
      [](Kind kind) {
        return article(kind, "Kept news", kKept,
                       {"before", std::string(kTenMegabytes, 'Z'), "after"});
      },
      [] {
        return opening() + kept_line(Kind::ascii) + deleted_line(Kind::ascii) +
               kept_line(Kind::ansi) + deleted_line(Kind::ansi) + kCopying + completion();
      }));

  // NULs in an old bar line and body: the marker is still found, the bytes
  // pass.
  rows.push_back(maintenance_row(
      "NulBytes",
      [](Kind kind) {
        return bulletin(kind, article(kind, std::string("Old\0news", 8), kKept,
                                      {std::string("old\0line", 8), std::string(1, '\0')}));
      },
      [](Kind kind) {
        return article(kind, std::string("Old\0news", 8), kKept,
                       {std::string("old\0line", 8), std::string(1, '\0')});
      },
      [] {
        return opening() + kept_line(Kind::ascii) + kept_line(Kind::ansi) + kCopying + completion();
      }));

  // A folder where the ASCII bulletin should be: it cannot be read, so it
  // is not replaced and is reported; the ANSI bulletin gets the new article
  // and keeps its old one.
  rows.push_back({"Folder",
                  {"ARTICLE.TXT"},
                  [](const ScratchDir& dir) {
                    dir.write("KOVRAN.CFG", config_file("NEWS.ASC", "NEWS.ANS"));
                    dir.write("ARTICLE.TXT", "Board news\r\nHello.\r\n");
                    make_folder(dir, "NEWS.ASC", "sysop's file\r\n");
                    dir.write("NEWS.ANS", bulletin(Kind::ansi, kept_article(Kind::ansi)));
                  },
                  [] {
                    const std::string raw = "Board news\r\nHello.\r\n";
                    Outcome want;
                    want.exit_status = 1;
                    want.console = opening() + read_error("NEWS.ASC") + kPosting +
                                   kept_line(Kind::ansi) + kCopying + write_error("NEWS.ASC") +
                                   completion();
                    want.files = {{"KOVRAN.CFG", config_file("NEWS.ASC", "NEWS.ANS")},
                                  {"KOVRAN.LCK", ""},
                                  {"ARTICLE.TXT", raw},
                                  {"NEWS.ANS", bulletin(Kind::ansi, posted(Kind::ansi, raw) +
                                                                        kept_article(Kind::ansi))}};
                    want.folders = {{"NEWS.ASC", "sysop's file\r\n"}};
                    return want;
                  }});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(PreviousBulletin, HostileInput,
                         ::testing::ValuesIn(previous_bulletin_rows()), row_name);

// --- 100,000 markers --------------------------------------------------------

constexpr int kFlood = 100000;

// kFlood articles, article i posted on a kept date when `kept(i)`; with
// `only_kept`, the kept ones alone.
std::string flood(Kind kind, const std::function<bool(int)>& kept, bool only_kept) {
  std::string blocks;
  for (int i = 0; i < kFlood; ++i) {
    if (only_kept && !kept(i)) continue;
    blocks += article(kind, "Article " + std::to_string(i), kept(i) ? kKept : kExpired,
                      {"Body " + std::to_string(i)});
  }
  return blocks;
}

std::string flood_console(const std::function<bool(int)>& kept) {
  std::string console = opening();
  bool any = false;
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    for (int i = 0; i < kFlood; ++i) {
      console += kept(i) ? kept_line(kind) : deleted_line(kind);
      any = any || kept(i);
    }
  }
  if (!any) console += kNothingCopied;
  return console + kCopying + completion();
}

Row flood_row(const std::string& name, const std::function<bool(int)>& kept) {
  return maintenance_row(
      name, [kept](Kind kind) { return bulletin(kind, flood(kind, kept, false)); },
      [kept](Kind kind) {
        std::string blocks = flood(kind, kept, true);
        return blocks.empty() ? notice(kind) : blocks;
      },
      [kept] { return flood_console(kept); }, 15);
}

INSTANTIATE_TEST_SUITE_P(HundredThousandMarkers, HostileInput,
                         ::testing::Values(flood_row("AllKept", [](int) { return true; }),
                                           flood_row("AllExpired", [](int) { return false; }),
                                           flood_row("Mixed", [](int i) { return i % 3 != 1; })),
                         row_name);

// --- Broken dates -----------------------------------------------------------

// A line with a marker whose date is not a real one is no article's first
// line: before the first article it is dropped, inside an article it
// shares that article's fate, and nothing is printed for it. `line(lead)`
// is the line for a place where `lead` bytes stand before it on the same
// line (the colour sequence of an ANSI body line), so that a marker meant
// to straddle a chunk boundary does so in both bulletins.
Row broken_date_row(const std::string& name, const std::function<std::string(std::size_t)>& line) {
  const auto in_body = [line](Kind kind) {
    return line(kind == Kind::ansi ? configured_look().article_colors.size() : 0);
  };
  const auto kept = [in_body](Kind kind) {
    return article(kind, "Kept news", kKept, {"kept body", in_body(kind), "still kept"});
  };
  return maintenance_row(
      name,
      [line, in_body, kept](Kind kind) {
        return header_block() + line(0) + "\r\n" + kept(kind) +
               article(kind, "Old news", kExpired,
                       {"dropped body", in_body(kind), "still dropped"}) +
               more_prompt(kind);
      },
      kept,
      [] {
        return opening() + kept_line(Kind::ascii) + deleted_line(Kind::ascii) +
               kept_line(Kind::ansi) + deleted_line(Kind::ansi) + kCopying + completion();
      });
}

Row broken_date_row(const std::string& name, const std::string& line) {
  return broken_date_row(name, [line](std::size_t) { return line; });
}

INSTANTIATE_TEST_SUITE_P(
    BrokenDate, HostileInput,
    ::testing::Values(broken_date_row("LettersInMonth", "POSTED: 1x/20/26 at 10:07"),
                      broken_date_row("LettersInYear", "POSTED: 12/20/2y at 10:07"),
                      broken_date_row("BlankInDay", "POSTED: 12/ 2/26 at 10:07"),
                      broken_date_row("SignInMonth", "POSTED: +1/20/26 at 10:07"),
                      broken_date_row("NulInDay", std::string("POSTED: 12/2\0/26 at 10:07", 25)),
                      broken_date_row("Month00", "POSTED: 00/20/26 at 10:07"),
                      broken_date_row("Month13", "POSTED: 13/20/26 at 10:07"),
                      broken_date_row("Day00", "POSTED: 12/00/26 at 10:07"),
                      broken_date_row("Day32", "POSTED: 12/32/26 at 10:07"),
                      broken_date_row("April31", "POSTED: 04/31/26 at 10:07"),
                      broken_date_row("February29InCommonYear", "POSTED: 02/29/25 at 10:07"),
                      broken_date_row("MarkerAtLineEnd", "the last word here is POSTED:"),
                      broken_date_row("DateCutByLineEnd", "POSTED: 12/20/2"),
                      // 155 + 4: "POST" ends the first 159-byte chunk, "ED:" starts the next.
                      broken_date_row("MarkerSplitAcrossChunks",
                                      [](std::size_t lead) {
                                        return std::string(155 - lead, 'x') +
                                               "POSTED: 12/20/26 at 10:07";
                                      }),
                      // The marker fits the first chunk, its year does not.
                      broken_date_row("DateSplitAcrossChunks",
                                      [](std::size_t lead) {
                                        return std::string(145 - lead, 'x') +
                                               "POSTED: 12/20/26 at 10:07";
                                      })),
    row_name);

}  // namespace
}  // namespace kovran::testing
