#include "hostile_input.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#define KOVRAN_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test is nested because a preprocessor without __has_feature could not parse the
// call, even behind a defined() in the same condition.
#define KOVRAN_HOSTILE_SANITIZED 1
#endif
#endif

namespace kovran::testing::hostile {

// ---------------------------------------------------------------------------
// What the bulletins look like.

const BoardSetup& board() {
  static const BoardSetup setup = [] {
    BoardSetup s;
    s.more_prompt = true;
    s.keeping_days = 7;
    use_sample_colors(s);
    s.bar_style = 2;
    s.bar = double_line_bar();
    return s;
  }();
  return setup;
}

// Works on a copy, since every other builder reads the shared board and must not see these paths.
std::string config_file(const std::string& ascii_path, const std::string& ansi_path) {
  BoardSetup setup = board();
  setup.ascii_path = ascii_path;
  setup.ansi_path = ansi_path;
  return setup.config_file();
}

std::string article(Kind kind, const std::string& headline, const std::string& date,
                    const std::vector<std::string>& body, const BoardSetup& setup) {
  return article_block(kind, setup, Article{headline, body, {date, kTime}});
}

std::string posted(Kind kind, const std::string& raw, const BoardSetup& setup) {
  const std::string whole = from_dos(raw);
  const std::size_t line_end = std::min(whole.find('\n'), whole.size());
  const CutFirstLine first = cut_first_line(whole.substr(0, line_end));
  std::string block = bar_line(kind, setup, first.headline, {kToday, kTime}) + "\r\n\r\n";
  // What the bar does not show of the first line begins the body.
  const bool rest = !first.rest.empty() || (line_end >= 79 && line_end < whole.size());
  const std::string text =
      (rest ? first.rest : "") + whole.substr(std::min(whole.size(), line_end + (rest ? 0 : 1)));
  std::string body;
  for (std::size_t at = 0; at < text.size();) {
    const auto begin = text.begin() + static_cast<std::ptrdiff_t>(at);
    const auto limit = text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), at + 159));
    const auto lf = std::find(begin, limit, '\n');
    const auto end = lf == limit ? limit : lf + 1;
    if (kind == Kind::ansi) body += setup.colors.article;
    body += std::string(begin, end);
    at = static_cast<std::size_t>(end - text.begin());
  }
  // The ASCII bulletin has the body without colour sequences, wherever its
  // chunks were cut.
  return block + to_dos(kind == Kind::ascii ? without_sequences(body) : body) + "\r\n";
}

std::string bulletin(Kind kind, const std::string& blocks) {
  return header_block(kind, board()) + blocks + more_prompt_line(kind, board());
}

std::string kept_article(Kind kind) {
  return article(kind, "Kept news", kKept, {"This one stays.", "Second line."});
}

std::string random_bytes() {
  // The seed is part of the expectations: rows rely on where line ends, NULs and Ctrl-Z fall in
  // these bytes. The standard fixes this engine's sequence, whereas a distribution's results may
  // differ between libraries.
  std::mt19937 engine(55);
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>(engine() & 0xFF));
  return bytes;
}

std::string random_junk() {
  const std::string bytes = random_bytes();
  return bytes.substr(0, bytes.find('\x1a'));
}

// A last line without a line end still counts, and a final line end adds no empty line: "a\nb" and
// "a\nb\n" both give two lines, an empty text none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------
// What the console says.

std::string opening() { return kBanner + date_line(kWhen); }

std::string kept_line(Kind kind) { return progress_line(kept_report(kind, 1, 6)); }

std::string deleted_line(Kind kind) { return progress_line(deleted_report(kind)); }

// ---------------------------------------------------------------------------
// The table.

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// googletest takes only letters, digits and underscores here, and each name must be unique within
// its suite.
std::string row_name(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

void make_folder(const ScratchDir& dir, const std::string& name, const std::string& keep) {
  std::filesystem::create_directory(dir.file(name));
  dir.write(name + "/KEEP.TXT", keep);
}

void write_previous(const ScratchDir& dir, const std::function<std::string(Kind)>& blocks) {
  dir.write("NEWS.ASC", bulletin(Kind::ascii, blocks(Kind::ascii)));
  dir.write("NEWS.ANS", bulletin(Kind::ansi, blocks(Kind::ansi)));
}

std::map<std::string, std::string> files_with(const std::function<std::string(Kind)>& blocks) {
  return {{"KOVRAN.CFG", board().config_file()},
          {"KOVRAN.LCK", ""},
          {".kovran-lock", ""},
          {"NEWS.ASC", bulletin(Kind::ascii, blocks(Kind::ascii))},
          {"NEWS.ANS", bulletin(Kind::ansi, blocks(Kind::ansi))}};
}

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

struct Measured {
  std::optional<int> exit_status;  // nothing when the run was stopped at its deadline
  std::string output;
  long peak_kb = 0;  // largest resident set of the run
  double seconds = 0;
};

Measured run_bounded(const ScratchDir& dir, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout) {
  // The console goes to a folder of its own, or console.out would turn up among the names checked
  // in the working directory.
  ScratchDir outputs;
  // A forked child starts with this process's resident pages, and they
  // count towards its peak; give back what the fixtures used first.
  malloc_trim(0);

  Measured result;
  const auto start = std::chrono::steady_clock::now();
  StartedRun run(dir.path(), args, outputs.file("console.out"));
  result.exit_status = run.wait_within(timeout);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peak_kb = run.peak_kb();
  result.output = outputs.read("console.out").value_or("");
  return result;
}

// A digest of each file in the folder, taken before a run, so that what a
// run keeps of a file it replaced can be compared without holding its bytes.
std::map<std::string, std::size_t> digests(const ScratchDir& dir) {
  std::map<std::string, std::size_t> result;
  for (const std::string& name : names_in(dir.path())) {
    if (!std::filesystem::is_regular_file(dir.file(name))) continue;
    const std::optional<std::string> bytes = dir.read(name);
    // These hashes are only comparable within one process, which is enough for before and after a
    // single run.
    if (bytes) result[name] = std::hash<std::string>()(*bytes);
  }
  return result;
}

// The exit status must hold a value; the caller asserts that first.
void expect_outcome(const ScratchDir& dir, const Measured& run, const Outcome& want,
                    const std::map<std::string, std::size_t>& before) {
  EXPECT_LT(*run.exit_status, 128) << "the program crashed";
  EXPECT_EQ(*run.exit_status, want.exit_status);
  EXPECT_TRUE(same_bytes(want.console, run.output)) << "console";

  std::set<std::string> names;
  for (const auto& entry : want.files) names.insert(entry.first);
  for (const auto& entry : want.folders) names.insert(entry.first);
  // A file that a run replaced is kept beside it, as it was; one that a run
  // that went well replaced, always.
  std::set<std::string> found = names_in(dir.path());
  const std::map<std::string, std::size_t> after = digests(dir);
  for (const auto& [name, digest] : before) {
    // A kept copy of a file the row does not expect stays in the found names and fails the
    // comparison below.
    if (want.files.count(name) == 0) continue;
    const std::string kept = name + ".kovran-old";
    if (found.count(kept) != 0) {
      EXPECT_EQ(after.count(kept) != 0 ? after.at(kept) : 0, digest)
          << kept << " is not " << name << " as it was";
      // Checked copies are taken out, so rows need not list them in their expected files.
      found.erase(kept);
    } else if (want.exit_status == 0 && after.count(name) != 0 && after.at(name) != digest) {
      ADD_FAILURE() << name << " was replaced without keeping " << kept;
    }
  }
  EXPECT_EQ(found, names) << "names in the working directory";
  for (const auto& [name, bytes] : want.files) {
    const std::optional<std::string> found = dir.read(name);
    ASSERT_TRUE(found.has_value()) << printable(name, 0, 80) << " is missing";
    EXPECT_TRUE(same_bytes(bytes, *found)) << printable(name, 0, 80);
  }
  for (const auto& [name, keep] : want.folders) {
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(name))) << name;
    EXPECT_EQ(dir.read(name + "/KEEP.TXT"), keep) << name;
  }
}

}  // namespace

TEST_P(HostileInput, EndsInItsDefinedOutcome) {
  const Row& row = GetParam();
  ScratchDir dir;
  // A fatal failure inside the setup only returns from the setup, so without this the program
  // would run on a half-made folder.
  ASSERT_NO_FATAL_FAILURE(row.setup(dir));
  if (IsSkipped()) return;  // the setup found that the row cannot apply here
  const std::map<std::string, std::size_t> before = digests(dir);
  const Measured run =
      run_bounded(dir, row.args, std::chrono::seconds(row.timeout_seconds * kSlowdown));
  std::printf("[ measured ] %s: peak %ld kB, %.2f s\n", row.name.c_str(), run.peak_kb, run.seconds);
  ASSERT_TRUE(run.exit_status.has_value())
      << "no end after " << row.timeout_seconds * kSlowdown << " s";
  if (kCheckMemory) {
    // Under an emulator, what the program itself takes.
    EXPECT_LT(run.peak_kb - emulator_peak_kb(), row.memory_limit_kb)
        << "peak resident memory in kB";
  }
  // The expected outcome is built only after the run; its strings can reach tens of megabytes and
  // would otherwise count towards the forked child's peak.
  expect_outcome(dir, run, row.outcome(), before);
}

}  // namespace kovran::testing::hostile
