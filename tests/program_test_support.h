// What every whole-program test shares besides src/test.h (DOS text, the
// standard colours): files and scratch directories, running the built kovran executable as a sysop
// would (in a working directory of its own, at a fixed date and time, with a fixed locale), the
// configuration it is given, the console transcript and the bulletins a run should leave, and one
// comparison of bytes that shows where they differ.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/version.h"
#include "test.h"

namespace kovran::testing {

// ---------------------------------------------------------------------------
// Files

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path);
// Creates or truncates `path`; throws when the bytes cannot be written.
void write_file(const std::string& path, const std::string& bytes);

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    write_file(file(name), bytes);
  }
  std::optional<std::string> read(const std::string& name) const { return read_file(file(name)); }
  // True for anything under that name, a dangling link included.
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Names in the folder `path` (not recursive).
std::set<std::string> names_in(const std::string& path);

// Each entry of `path` (not recursive): a file by its bytes, a folder as
// "<folder>", a symbolic link as "<link to TARGET>".
std::map<std::string, std::string> snapshot(const std::string& path);

// Permission bits of `path`, or -1 when it cannot be stat'ed.
int mode_of(const std::string& path);

// ---------------------------------------------------------------------------
// Running the program

// The moment every run happens at unless a test picks another: local
// time, with TZ=UTC.
inline const std::string kWhen = "2026-12-21 10:07:00";

struct RunOptions {
  std::string when = kWhen;  // "YYYY-MM-DD HH:MM:SS"
  std::map<std::string, std::string> environment = {{"LC_ALL", "C"}};
  std::string standard_input = "/dev/null";    // opened for reading as the run's standard input
  std::optional<mode_t> umask = std::nullopt;  // the run's; else this process's
};

// libfaketime keeps a semaphore and shared memory named after the process
// id, and removes them when the process exits; removes them for a run
// killed under a wrapper, whose id the wrapper knows.
void remove_faketime_leftovers(pid_t pid);

// A user whose rights a process may take instead of the test's own (which
// must then be root); see other_users.h.
struct ProcessUser {
  uid_t uid = 0;
  gid_t gid = 0;              // its own group
  std::vector<gid_t> groups;  // every group it is in, its own among them
};

struct ProgramResult {
  int exit_status = -1;  // the exit status, or 128 + signal
  std::string output;    // standard output
};

// Runs kovran with `args` in `directory` and waits for it.
ProgramResult run_kovran(const std::string& directory, const std::vector<std::string>& args,
                         const RunOptions& options = {});
// The same run started by `wrapper`, a program with its arguments that
// starts kovran, such as strace stopping it at a chosen call.
ProgramResult run_kovran_under(const std::vector<std::string>& wrapper,
                               const std::string& directory, const std::vector<std::string>& args,
                               const RunOptions& options = {});

// The same run with the rights of `user`.
ProgramResult run_kovran_as(const ProcessUser& user, const std::string& directory,
                            const std::vector<std::string>& args, const RunOptions& options = {});

// Starts kovran without waiting, its standard output on `stdout_fd` (the
// caller keeps and closes it) and its standard input on
// RunOptions::standard_input.
pid_t spawn_kovran(const std::string& directory, const std::vector<std::string>& args,
                   int stdout_fd, const RunOptions& options = {}, const ProcessUser* as = nullptr);

// The same with standard output going to the file `output_file`.
pid_t start_kovran(const std::string& directory, const std::vector<std::string>& args,
                   const std::string& output_file, const RunOptions& options = {},
                   const ProcessUser* as = nullptr);

// Waits for a process started by start_kovran(); gives its exit status as
// run_kovran() does.
int wait_for(pid_t pid);

// The program under test: its system ("Linux", "Windows") and the emulator
// it runs under here (as "qemu-aarch64" or "wine64"), empty when it runs on
// this machine itself. For a test that cannot apply to the build it tests:
//   if (program_on_windows()) GTEST_SKIP() << "why";
inline constexpr std::string_view kProgramSystem = KOVRAN_PROGRAM_SYSTEM;
inline constexpr std::string_view kProgramEmulator = KOVRAN_PROGRAM_EMULATOR;
inline bool program_on_windows() { return kProgramSystem == "Windows"; }
inline bool program_emulated() { return !kProgramEmulator.empty(); }
// Why a test of symbolic links made here does not apply to a Windows
// program: under Wine they are the files they point to.
inline constexpr std::string_view kLinuxLinksUnderWine =
    "symbolic links made by the test are plain files to a Windows program under Wine";

// What an emulator adds to the peak resident memory of a run: the peak of a
// run that stops at once (no KOVRAN.CFG), measured once; 0 when the program
// runs natively.
long emulator_peak_kb();

// How to start a helper program that a cross build makes for these tests
// (a target in its kovran_test_helpers, such as a Windows program that
// holds a file open), under the emulator as kovran is; empty when the build
// tested makes no helpers.
std::string helper_program(const std::string& target);

// A run started without waiting, killed on destruction if it is still
// going, so no test leaves one behind.
class StartedRun {
 public:
  // Run as `as` when given, else with the test's own rights.
  StartedRun(const std::string& directory, const std::vector<std::string>& args,
             const std::string& output_file, const RunOptions& options = {},
             const ProcessUser* as = nullptr)
      : pid_(start_kovran(directory, args, output_file, options, as)) {}
  StartedRun(const std::string& directory, const std::vector<std::string>& args, int stdout_fd,
             const RunOptions& options = {})
      : pid_(spawn_kovran(directory, args, stdout_fd, options)) {}
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;
  ~StartedRun() { (void)kill_now(); }

  // The exit status when the run ends within `limit`; otherwise the run is
  // killed and nothing is given.
  std::optional<int> wait_within(std::chrono::milliseconds limit);

  // Kills the run (SIGKILL) wherever it is and waits until it is gone, so
  // that it can neither write nor rename anything more. Gives the exit
  // status when the run had already ended by itself.
  std::optional<int> kill_now();

  // Largest resident set of the run in kB, once it has ended.
  long peak_kb() const { return peak_kb_; }

 private:
  void ended_with(int status, long peak_kb);

  pid_t pid_;
  bool ended_ = false;
  bool killed_ = false;
  int exit_status_ = -1;
  long peak_kb_ = 0;
};

// ---------------------------------------------------------------------------
// The console (the banner every run prints first is testing::kBanner)

// The block that opens a progress line: byte FE, or U+25A0 on a UTF-8
// console.
inline constexpr std::string_view kBlockFE = "\xFE";
inline constexpr std::string_view kBlockUtf8 = "\xE2\x96\xA0";

// Progress texts, without the block in front.
inline const std::string kPosting = "Posting NEW article to ASCII and ANSI files.\n";
inline const std::string kCopying = "Copying complete newspaper and Deleting temporary files\n";
inline const std::string kNothingCopied = "Nothing copied: Placing NO NEWS notice.\n";

enum class Kind { ascii, ansi };

// "ASCII" or "ANSI", as the console names a bulletin.
std::string name_of(Kind kind);

// The report of an article carried over, and of one dropped.
std::string kept_report(Kind kind, int days, int left);
std::string deleted_report(Kind kind);

std::string open_error(const std::string& path);
std::string read_error(const std::string& path);
std::string write_error(const std::string& path);

// The line under a failure that a system call caused: its reason, such as
// "No such file or directory", indented and in parentheses.
std::string reason_line(std::string_view reason);
inline const std::string kNoSuchFile = "   (No such file or directory)\n";

// Console text as a console that is not UTF-8 shows it (LC_ALL=C, as runs
// have unless a test says otherwise): every byte that a terminal acts on,
// 00-1F but the line end, 7F and 80-9F, is '?'.
std::string as_shown(std::string_view text);

// What a wrong command line prints after the banner: the message, the
// line that names `problem` and the hint.
inline std::string usage_error(const std::string& problem) {
  return "\n\n Too Many Parameters or Incorrect Command Line Entry!\nkovran: " + problem +
         "\nType kovran --help for the usage and every option.\n";
}

// The posting stamp of a RunOptions::when "YYYY-MM-DD HH:MM:SS".
struct Stamp {
  std::string date;  // MM/DD/YY
  std::string time;  // HH:MM
};

Stamp stamp_of(const std::string& when);

std::string date_line(const std::string& when);

std::string progress_line(std::string_view text, std::string_view block = kBlockFE);

std::string completion(std::string_view block = kBlockFE);

// Banner, date line, `middle` exactly as given, completion message.
std::string transcript(const std::string& when, const std::string& middle,
                       std::string_view block = kBlockFE);

// Banner, date line, one progress line for each text, completion message.
std::string progress_transcript(const std::string& when, const std::vector<std::string>& texts,
                                std::string_view block = kBlockFE);

// A posting run at kWhen over nothing to carry: `before_posting`, the
// posting and copying lines, then `after_copying`.
std::string posting_transcript(const std::string& before_posting = "",
                               const std::string& after_copying = "");

// A maintenance run at kWhen that carries nothing and places the notice.
std::string notice_transcript();

// ---------------------------------------------------------------------------
// The configuration and the bulletins it gives

struct BarPieces {
  std::string bar_1, bar_2, bar_3, bar_4, bar_5;  // bar_3 is the 45-character fill run
};

BarPieces default_bar();      // style 0 and any unknown number
BarPieces single_line_bar();  // style 1
BarPieces double_line_bar();  // style 2

struct Colors {
  std::string bar, headline, datetime, article;
};

// The configuration a test writes, and the layout its bulletins then have.
struct BoardSetup {
  std::string ascii_path = "NEWS.ASC";
  std::string ansi_path = "NEWS.ANS";
  bool extra_info = false;
  bool clear_screen = false;
  bool more_prompt = false;
  int keeping_days = 3;
  // Foreground and background numbers of bar, headline, date and article:
  // bright white on black, as a foreground 0 would show (which warns).
  std::vector<int> color_numbers = {15, 0, 15, 0, 15, 0, 15, 0};
  int bar_style = 0;

  // What those numbers give.
  Colors colors = {"\x1b[1;37;40m", "\x1b[1;37;40m", "\x1b[1;37;40m", "\x1b[1;37;40m"};
  BarPieces bar = default_bar();
  std::vector<std::string> extra_lines;  // XTRAINFO.TXT, without line ends
  // Lines 16 to 18, written only when a page or a feed is made.
  std::string page_path;
  std::string feed_path;
  std::string board_name = "Night Owl";
  // "header = " and this on line 20, when it is not empty; as a UTF-8
  // editor writes it.
  std::string header_setting;
  // The line the bulletins open with, in code page 437: what a run makes
  // of header_setting.
  std::string header = kHeaderLine;
  // "more prompt = " and this after the header setting, when it is not
  // empty: caret notation. The code's bytes, what a run makes of it.
  std::string more_prompt_setting;
  std::string more_prompt_code = "\x05\x10";

  // KOVRAN.CFG for this setup; each flag in a spelling of its own.
  std::string config_file() const;
};

// The sample configuration's colour numbers, and what they give.
void use_sample_colors(BoardSetup& setup);

// Clear screen, extra information and more prompt on; keeping days 3; bar
// style 1; every element in its own colour, the sample's.
BoardSetup all_on();

// "Warning: KOVRAN.CFG line N (FIELD): TEXT\n", as a run prints it.
std::string config_warning(int line, const std::string& field, const std::string& text);

// "Warning: KOVRAN.CFG line N: TEXT\n": a warning about a settings line
// (20 on), which names the setting in TEXT.
std::string setting_warning(int line, const std::string& text);

// Writes KOVRAN.CFG, and XTRAINFO.TXT when the setup asks for it, into
// `directory`.
void write_setup(const std::string& directory, const BoardSetup& setup);
inline void write_setup(const ScratchDir& dir, const BoardSetup& setup) {
  write_setup(dir.path(), setup);
}

struct Article {
  std::string headline;
  std::vector<std::string> body;
  Stamp posted;

  // The article file a sysop would write for it.
  std::string file() const;
};

// Pieces of a bulletin, each with its CR LF line ends.
std::string header_block(Kind kind, const BoardSetup& setup);
// The bar line of an article, without line end; the headline is cut where
// it shows 45 characters, colour sequences counting for nothing.
std::string bar_line(Kind kind, const BoardSetup& setup, const std::string& headline,
                     const Stamp& posted);
std::string article_block(Kind kind, const BoardSetup& setup, const Article& article);
std::string notice_block(Kind kind, const BoardSetup& setup);
std::string more_prompt_line(Kind kind, const BoardSetup& setup);

// The bulletin a run should leave: header block, the articles, the notice
// when asked for, and the more prompt when the setup has it.
std::string expected_bulletin(Kind kind, const BoardSetup& setup,
                              const std::vector<Article>& articles, bool notice);

// The web page and the feed that a maintenance run at `when` makes of the
// board in `directory` as it stands: run over a copy of its configuration
// and bulletins, so the board itself is left as it is. Nothing for a file
// that the run did not make.
struct WebFiles {
  std::optional<std::string> page;
  std::optional<std::string> feed;
};
WebFiles web_made_by_a_run(const ScratchDir& directory, const BoardSetup& setup,
                           const std::string& when = kWhen);

// ---------------------------------------------------------------------------
// Comparing bytes

// How many times `what` stands in `text`, overlaps included.
std::size_t count_of(const std::string& text, const std::string& what);

// `count` bytes of `bytes` from `from`, each byte that is not printable
// ASCII (and the backslash) written as \xNN.
std::string printable(std::string_view bytes, std::size_t from = 0,
                      std::size_t count = std::string_view::npos);

// Equal bytes, or a failure that says where they first differ and shows
// both around that place; never megabytes of them.
::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual);
// The same for a file that may not have been readable.
::testing::AssertionResult same_bytes(const std::string& expected,
                                      const std::optional<std::string>& actual);

}  // namespace kovran::testing
