/*
 * Runs the built kovran in child processes, captures what it prints, and builds the text and bytes
 * that a run is expected to leave. Every start goes through spawn_wrapped(), which forks, sets up
 * the child's input, output, folder, rights and environment, and execs; the pid then belongs to
 * wait_for() or to a StartedRun, which must reap it once. On the expected side, small functions
 * give single lines and blocks, which transcript() and expected_bulletin() join in order. One
 * BoardSetup feeds both sides: config_file() turns it into what the program reads, and the block
 * functions into what should come out.
 */
#include "program_test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kovran::testing {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Files

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file inserts no characters and sets failbit on `bytes`. That stream's state is not
  // looked at, so an empty file gives an empty string, not nothing.
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closed before the check: the last buffered bytes go out here, so a full disk may show up only
  // now.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "kovran-test-XXXXXX").string();
  // mkdtemp() writes the chosen name over the six X's, hence the writable buffer, which then holds
  // the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // A destructor must not throw, so each filesystem call here takes this error code and a failed
  // cleanup passes silently.
  std::error_code ignored;
  // Tests may leave read-only folders behind; open them up first.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // A folder is opened before increment() steps into it, so the walk can reach what it holds.
    // Links are left out because permissions() follows them and would change a folder outside this
    // one.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

bool ScratchDir::exists(const std::string& name) const {
  std::error_code ignored;
  return fs::symlink_status(file(name), ignored).type() != fs::file_type::not_found;
}

std::set<std::string> names_in(const std::string& path) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::map<std::string, std::string> snapshot(const std::string& path) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
    const std::string name = entry.path().filename().string();
    // Links come first: is_directory() follows them, so a link to a folder would otherwise be
    // recorded as "<folder>".
    if (entry.is_symlink()) {
      entries[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else if (entry.is_directory()) {
      entries[name] = "<folder>";
    } else {
      entries[name] = read_file(entry.path().string()).value_or("<unreadable>");
    }
  }
  return entries;
}

int mode_of(const std::string& path) {
  struct stat info {};
  // stat() follows links, so a link gives the mode of its target. The mask drops the file type and
  // keeps setuid, setgid and sticky: 0100644 gives 0644.
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

// ---------------------------------------------------------------------------
// Running the program

namespace {

// Takes a status from a wait that reports only ended processes, so what did not exit was ended by
// a signal. SIGKILL (9) gives 137, the same as a program that exits with 137 itself.
int exit_status_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

// A killed run leaves them behind, and a later process given the same id
// then fails to start ("shm_open failed: File exists").
void remove_faketime_leftovers(pid_t pid) {
  char name[64];
  std::snprintf(name, sizeof name, "/dev/shm/faketime_shm_%ld", static_cast<long>(pid));
  // A missing file only makes unlink() fail, which is ignored.
  unlink(name);
  std::snprintf(name, sizeof name, "/dev/shm/sem.faketime_sem_%ld", static_cast<long>(pid));
  unlink(name);
}

namespace {

// Returns in the parent only; the child execs or leaves by _exit(), which runs none of the test
// process's exit handlers and flushes none of its buffers. Failures in the child show as exit
// statuses, not exceptions: 126 when the setup failed, 127 when the exec did. With a wrapper, the
// pid is the wrapper's.
pid_t spawn_wrapped(const std::vector<std::string>& wrapper, const std::string& directory,
                    const std::vector<std::string>& args, int stdout_fd, const RunOptions& options,
                    const ProcessUser* as) {
  // For a build for another machine, KOVRAN_EXE is a script that execs the
  // emulator with the program. libfaketime, preloaded into the emulator,
  // fakes the clock that the program's own clock calls reach.
  std::vector<std::string> argv = wrapper;
  argv.emplace_back(KOVRAN_EXE);
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before chdir(), so a relative path is taken from the test's working directory, not
    // the run's.
    const int in = open(options.standard_input.c_str(), O_RDONLY);
    if (in < 0 || dup2(stdout_fd, STDOUT_FILENO) < 0 || dup2(in, STDIN_FILENO) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    // The order matters: once setuid() has given up root, the process may no longer change its
    // groups. The input file and the folder were already opened and entered with the test's own
    // rights.
    if (as != nullptr && (setgroups(as->groups.size(), as->groups.data()) != 0 ||
                          setgid(as->gid) != 0 || setuid(as->uid) != 0)) {
      _exit(126);
    }
    if (options.umask) umask(*options.umask);
    // As a sysop's shell starts it, whatever this process ignores.
    signal(SIGPIPE, SIG_DFL);
    // Left by a killed process that had this id, of this test or another.
    remove_faketime_leftovers(getpid());
    setenv("LD_PRELOAD", KOVRAN_LIBFAKETIME, 1);
    // The "@" makes the faked clock start at that moment and run on from there, rather than stand
    // still.
    setenv("FAKETIME", ("@" + options.when).c_str(), 1);
    setenv("TZ", "UTC", 1);
    // Clears locale settings inherited from the shell that started the tests, so that they cannot
    // change the run's output.
    unsetenv("LANG");
    unsetenv("LC_CTYPE");
    unsetenv("LC_ALL");
    // Applied last, so a test can override anything set above, TZ included. A test that gives its
    // own map replaces the default one, and LC_ALL=C goes with it unless repeated.
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    // These pointers lead into the strings of `argv`, which must stay unchanged until the exec.
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    // execv() does not search PATH, and chdir() has already happened: the first element must be an
    // absolute path or one relative to `directory`.
    execv(raw[0], raw.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

pid_t spawn_kovran(const std::string& directory, const std::vector<std::string>& args,
                   int stdout_fd, const RunOptions& options, const ProcessUser* as) {
  return spawn_wrapped({}, directory, args, stdout_fd, options, as);
}

pid_t start_kovran(const std::string& directory, const std::vector<std::string>& args,
                   const std::string& output_file, const RunOptions& options,
                   const ProcessUser* as) {
  // Close-on-exec drops this descriptor in the run; the copy that dup2() puts on standard output
  // does not inherit the flag and stays open.
  const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot create " + output_file);
  pid_t pid = -1;
  // The child has its own copy of the descriptor, so this one is closed whether the spawn succeeds
  // or throws; otherwise each run would leak one.
  try {
    pid = spawn_kovran(directory, args, out, options, as);
  } catch (...) {
    close(out);
    throw;
  }
  close(out);
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // EINTR only means that a signal arrived here while waiting, so the wait is repeated. A pid
    // that has already been reaped ends in the exception.
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return exit_status_of(status);
}

long emulator_peak_kb() {
  // The initializer runs on the first call and its value is kept for the process; if it throws,
  // the next call measures again.
  static const long peak = [] {
    if (!program_emulated()) return 0L;
    // Declared before `run` and so destroyed after it: the process is gone before its folder is
    // removed.
    const ScratchDir empty;
    StartedRun run(empty.path(), {}, empty.file("console.out"));
    if (!run.wait_within(std::chrono::seconds(60)))
      throw std::runtime_error("no end of a bare run");
    return run.peak_kb();
  }();
  return peak;
}

std::string helper_program(const std::string& target) {
  const std::string folder = KOVRAN_TEST_HELPERS_DIR;
  if (folder.empty()) return "";
  return folder + "/" + target + "-under-test";
}

namespace {

ProgramResult run_kovran_as_or_self(const ProcessUser* as, const std::string& directory,
                                    const std::vector<std::string>& args,
                                    const RunOptions& options) {
  char pattern[] = "/tmp/kovran-output-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // Only the unique name is wanted. start_kovran() opens the file again with the test's own
  // rights, so a run as another user needs no rights to it.
  close(fd);
  ProgramResult result;
  result.exit_status = wait_for(start_kovran(directory, args, pattern, options, as));
  result.output = read_file(pattern).value_or("");
  unlink(pattern);
  return result;
}

}  // namespace

ProgramResult run_kovran(const std::string& directory, const std::vector<std::string>& args,
                         const RunOptions& options) {
  return run_kovran_as_or_self(nullptr, directory, args, options);
}

// The wrapper is the child waited for, so the exit status is the wrapper's; kovran's own shows
// only if the wrapper passes it on.
ProgramResult run_kovran_under(const std::vector<std::string>& wrapper,
                               const std::string& directory, const std::vector<std::string>& args,
                               const RunOptions& options) {
  char pattern[] = "/tmp/kovran-output-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ProgramResult result;
  try {
    result.exit_status = wait_for(spawn_wrapped(wrapper, directory, args, fd, options, nullptr));
  } catch (...) {
    close(fd);
    unlink(pattern);
    throw;
  }
  close(fd);
  // Read by name, from the first byte: `fd` shares its offset with the run's standard output and
  // stands after what was written.
  result.output = read_file(pattern).value_or("");
  unlink(pattern);
  return result;
}

ProgramResult run_kovran_as(const ProcessUser& user, const std::string& directory,
                            const std::vector<std::string>& args, const RunOptions& options) {
  return run_kovran_as_or_self(&user, directory, args, options);
}

// Called once the process has been reaped. From then on the system may give the id to another
// process, so `ended_` must keep later calls from signalling or waiting for it.
void StartedRun::ended_with(int status, long peak_kb) {
  ended_ = true;
  exit_status_ = exit_status_of(status);
  peak_kb_ = peak_kb;
}

// Polls about once a millisecond. The process is checked before the deadline, so a run that has
// already ended gives its status even with a limit of zero.
std::optional<int> StartedRun::wait_within(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  while (!ended_) {
    int status = 0;
    rusage usage{};
    // wait4() rather than waitpid(), because it also gives the resource usage from which peak_kb()
    // gets its value.
    const pid_t got = wait4(pid_, &status, WNOHANG, &usage);
    if (got == pid_) {
      ended_with(status, usage.ru_maxrss);
    } else if (got < 0 && errno != EINTR) {
      throw std::runtime_error("wait4 failed");
    } else if (Clock::now() >= deadline) {
      (void)kill_now();
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // A run killed earlier gives nothing here, rather than the 137 kept in `exit_status_`.
  if (killed_) return std::nullopt;
  return exit_status_;
}

// May be called repeatedly, as the destructor calls it after any earlier wait or kill: once the
// run has ended, it only repeats the outcome.
std::optional<int> StartedRun::kill_now() {
  if (ended_) return killed_ ? std::nullopt : std::optional<int>(exit_status_);
  // The run may have ended by itself without being reaped. The signal then changes nothing, and
  // the wait below gets the run's own status.
  kill(pid_, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ended_with(status, usage.ru_maxrss);
  // The status decides, not the fact that a signal was sent. Only a run that really died of
  // SIGKILL had no chance to remove its libfaketime files.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    remove_faketime_leftovers(pid_);
    killed_ = true;
    return std::nullopt;
  }
  return exit_status_;
}

// ---------------------------------------------------------------------------
// The console

std::string name_of(Kind kind) { return kind == Kind::ascii ? "ASCII" : "ANSI"; }

// The wording does not change with the number: kept_report(Kind::ascii, 1, 2) gives "ASCII Article
// posted 1 days with 2 before deletion."
std::string kept_report(Kind kind, int days, int left) {
  return name_of(kind) + " Article posted " + std::to_string(days) + " days with " +
         std::to_string(left) + " before deletion.\n";
}

std::string deleted_report(Kind kind) { return name_of(kind) + " Article deleted.\n"; }

std::string open_error(const std::string& path) {
  return "File Error: Error occured trying to open " + path + "!\n";
}

std::string read_error(const std::string& path) {
  return "File Error: Error occured trying to read " + path + "!\n";
}

std::string write_error(const std::string& path) {
  return "File Error: Error occured trying to write " + path + "!\n";
}

std::string reason_line(std::string_view reason) { return "   (" + std::string(reason) + ")\n"; }

std::string as_shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // char may be signed, which would make bytes from 80 up negative and so count as below 0x20.
    // The test goes byte by byte, not by character: the UTF-8 block E2 96 A0 becomes E2 ? A0,
    // while FE stays.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || (byte >= 0x7F && byte <= 0x9F)) c = '?';
  }
  return shown;
}

// Cuts at fixed positions: "2026-12-21 10:07:00" gives "12/21/26" and "10:07", the seconds
// dropped. A string shorter than 11 characters throws std::out_of_range.
Stamp stamp_of(const std::string& when) {
  return {when.substr(5, 2) + "/" + when.substr(8, 2) + "/" + when.substr(2, 2),
          when.substr(11, 5)};
}

std::string date_line(const std::string& when) {
  const Stamp stamp = stamp_of(when);
  return "\nPOSTING DATE & TIME: " + stamp.date + " at " + stamp.time + "\n\n";
}

// Adds no line end; the text brings its own.
std::string progress_line(std::string_view text, std::string_view block) {
  return " " + std::string(block) + " " + std::string(text);
}

std::string completion(std::string_view block) {
  return "\n" + progress_line("Process Complete!\n", block);
}

std::string transcript(const std::string& when, const std::string& middle, std::string_view block) {
  return kBanner + date_line(when) + middle + completion(block);
}

std::string progress_transcript(const std::string& when, const std::vector<std::string>& texts,
                                std::string_view block) {
  std::string middle;
  for (const std::string& text : texts) middle += progress_line(text, block);
  return transcript(when, middle, block);
}

std::string posting_transcript(const std::string& before_posting,
                               const std::string& after_copying) {
  return transcript(
      kWhen, before_posting + progress_line(kPosting) + progress_line(kCopying) + after_copying);
}

std::string notice_transcript() { return progress_transcript(kWhen, {kNothingCopied, kCopying}); }

// ---------------------------------------------------------------------------
// The configuration and the bulletins it gives

BarPieces default_bar() {
  return {"\xCD\xCD\xB5", "\xC6", std::string(45, '\xCD'), "\xB5", "\xC6\xCD\xCD"};
}

BarPieces single_line_bar() {
  return {"\xC4\xC4\xB4", "\xC3", std::string(45, '\xC4'), "\xB4", "\xC3\xC4\xC4"};
}

BarPieces double_line_bar() {
  return {"\xCD\xCD\xB9", "\xCC", std::string(45, '\xCD'), "\xB9", "\xCC\xCD\xCD"};
}

std::string BoardSetup::config_file() const {
  std::vector<std::string> lines = {ascii_path,
                                    ansi_path,
                                    extra_info ? "Y" : "N",
                                    clear_screen ? "Yes" : "No",
                                    more_prompt ? "y" : "n",
                                    std::to_string(keeping_days)};
  for (const int number : color_numbers) lines.push_back(std::to_string(number));
  lines.push_back(std::to_string(bar_style));
  // One path is enough to write all three lines; the other path then leaves an empty line that
  // holds its place.
  if (!page_path.empty() || !feed_path.empty()) {
    lines.insert(lines.end(), {page_path, feed_path, board_name});
  }
  if (!header_setting.empty() || !more_prompt_setting.empty()) {
    lines.resize(19);  // settings start on line 20
    if (!header_setting.empty()) lines.push_back("header = " + header_setting);
    if (!more_prompt_setting.empty()) lines.push_back("more prompt = " + more_prompt_setting);
  }
  return dos_lines(lines);
}

// Sets the numbers the program reads together with the sequences expected from them. A test that
// changes one must change the other, as with `bar_style` and `bar`.
void use_sample_colors(BoardSetup& setup) {
  setup.color_numbers = kSampleColorNumbers;
  const ColorSequences sample = sample_colors();
  setup.colors = {sample.bar_colors, sample.headline_colors, sample.datetime_colors,
                  sample.article_colors};
}

BoardSetup all_on() {
  BoardSetup setup;
  setup.extra_info = true;
  setup.clear_screen = true;
  setup.more_prompt = true;
  use_sample_colors(setup);
  setup.bar_style = 1;
  setup.bar = single_line_bar();
  setup.extra_lines = {"Welcome to the board.", "Be kind to the sysop."};
  return setup;
}

void write_setup(const std::string& directory, const BoardSetup& setup) {
  write_file(directory + "/KOVRAN.CFG", setup.config_file());
  if (setup.extra_info) write_file(directory + "/XTRAINFO.TXT", dos_lines(setup.extra_lines));
}

WebFiles web_made_by_a_run(const ScratchDir& directory, const BoardSetup& setup,
                           const std::string& when) {
  // Its configuration is written from `setup`, not copied from `directory`, so `setup` must
  // describe the board that is there.
  ScratchDir copy;
  write_setup(copy, setup);
  for (const std::string& path :
       {setup.ascii_path, setup.ansi_path, setup.page_path, setup.feed_path}) {
    if (path.empty()) continue;
    // The parent folder is made even when there is no file to copy, so that the run can create one
    // there.
    std::filesystem::create_directories(std::filesystem::path(copy.file(path)).parent_path());
    if (std::optional<std::string> bytes = directory.read(path)) copy.write(path, *bytes);
  }
  const ProgramResult run = run_kovran(copy.path(), {}, {when});
  // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function that
  // gives one.
  EXPECT_EQ(run.exit_status, 0) << run.output;
  WebFiles made;
  if (!setup.page_path.empty()) made.page = copy.read(setup.page_path);
  if (!setup.feed_path.empty()) made.feed = copy.read(setup.feed_path);
  return made;
}

std::string Article::file() const {
  std::vector<std::string> lines = {headline};
  lines.insert(lines.end(), body.begin(), body.end());
  return dos_lines(lines);
}

namespace {

// The colour sequence in the ANSI bulletin, nothing in the ASCII one.
std::string colored(Kind kind, const std::string& sequence) {
  return kind == Kind::ansi ? sequence : "";
}

}  // namespace

std::string header_block(Kind kind, const BoardSetup& setup) {
  std::string text;
  // The clear-screen code has a line of its own, and is the only part of this block that differs
  // between the two bulletins.
  if (setup.clear_screen) text += kind == Kind::ansi ? "\x1b[2J\n" : "\x0C\n";
  text += setup.header + "\n\n";
  if (setup.extra_info) {
    for (const std::string& line : setup.extra_lines) text += line + "\n";
    text += "\n";
  }
  text += "\n";
  return to_dos(text);
}

std::string bar_line(Kind kind, const BoardSetup& setup, const std::string& typed,
                     const Stamp& posted) {
  const Colors& c = setup.colors;
  const BarPieces& bar = setup.bar;
  // The ASCII bulletin loses the sequences before the headline is cut, so they neither appear nor
  // take up room.
  const std::string headline = kind == Kind::ascii ? without_sequences(typed) : typed;
  const auto [shown, visible] = shown_headline(headline);
  // The fill shrinks as the headline grows, which keeps the date in one column: 10 visible
  // characters leave 36 of fill, 45 leave 1. With the three standard bars the line is 3 + 46 + 1 +
  // 1 + 25 + 3 = 79 characters wide. An empty headline asks for 46 but gets the 45 there are.
  return to_dos(colored(kind, c.bar) + bar.bar_1 + colored(kind, c.headline) +
                (kind == Kind::ansi ? with_colors_after_resets(shown, c.headline) : shown) +
                colored(kind, c.bar) + bar.bar_2 + bar.bar_3.substr(0, 46 - visible) + bar.bar_4 +
                colored(kind, c.datetime) + "POSTED: " + posted.date + " at " + posted.time +
                colored(kind, c.bar) + bar.bar_5);
}

std::string body_line(Kind kind, const BoardSetup& setup, const std::string& line) {
  if (kind == Kind::ascii) return to_dos(without_sequences(line));
  // Chunks of 159, each in the article colours; a sequence that a chunk's
  // end would cut goes whole to the next.
  std::string shown;
  std::string waiting;
  // The test for 0 lets an empty line through once, so that it still gets the article colour. A
  // line of 200 bytes gives chunks of 159 and 41.
  for (std::size_t at = 0; at < line.size() || at == 0; at += 159) {
    // Bytes held back come on top of the 159, so a chunk may be longer than that.
    std::string chunk = waiting + line.substr(at, 159);
    waiting.clear();
    // The last chunk has no next one to pass anything to, so an unfinished sequence stays in it.
    if (at + 159 < line.size()) {
      const std::size_t escape = chunk.rfind('\x1b');
      // A sequence is cut when the chunk ends right after ESC, or when only digits and semicolons
      // follow "ESC [". If "ESC [1;37m" starts at byte 156, the chunk holds "ESC [1"; those three
      // bytes move on and 156 remain. A complete sequence has its final letter, which stops the
      // match.
      if (escape != std::string::npos &&
          (escape + 1 == chunk.size() ||
           (chunk[escape + 1] == '[' &&
            chunk.find_first_not_of("0123456789;", escape + 2) == std::string::npos))) {
        waiting = chunk.substr(escape);
        chunk.resize(escape);
      }
    }
    shown += setup.colors.article + with_colors_after_resets(chunk, setup.colors.article);
  }
  return to_dos(shown);
}

std::string article_block(Kind kind, const BoardSetup& setup, const Article& article) {
  const CutFirstLine first = cut_first_line(article.headline);
  std::string block = bar_line(kind, setup, first.headline, article.posted) + "\r\n\r\n";
  std::vector<std::string> body = article.body;
  // What was cut off the headline becomes the first body line. A headline of 79 bytes or more adds
  // that line even when nothing is left over, so an empty line then appears.
  if (!first.rest.empty() || article.headline.size() >= 79) body.insert(body.begin(), first.rest);
  for (const std::string& line : body) block += body_line(kind, setup, line) + "\r\n";
  return block + "\r\n";
}

std::string notice_block(Kind kind, const BoardSetup& setup) {
  const Colors& c = setup.colors;
  const BarPieces& bar = setup.bar;
  const std::string fill = bar.bar_3.substr(0, 15);
  // The pieces stand the other way round from bar_line(): bar_4 closes the left fill and bar_2
  // opens the right one. With a standard bar this gives 15 + 1 + 47 + 1 + 15 = 79 characters.
  return colored(kind, c.bar) + fill + bar.bar_4 + colored(kind, c.article) +
         "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!" + colored(kind, c.bar) + bar.bar_2 +
         fill + "\r\n\r\n";
}

std::string more_prompt_line(Kind kind, const BoardSetup& setup) {
  return colored(kind, setup.colors.article) + setup.more_prompt_code + "\r\n";
}

// Joins the blocks in the order they have in the file. The notice is not derived from an empty
// `articles`; the caller asks for it.
std::string expected_bulletin(Kind kind, const BoardSetup& setup,
                              const std::vector<Article>& articles, bool notice) {
  std::string text = header_block(kind, setup);
  for (const Article& article : articles) text += article_block(kind, setup, article);
  if (notice) text += notice_block(kind, setup);
  if (setup.more_prompt) text += more_prompt_line(kind, setup);
  return text;
}

// ---------------------------------------------------------------------------
// Comparing bytes

std::string printable(std::string_view bytes, std::size_t from, std::size_t count) {
  std::string shown;
  // Both ends are clamped: a `from` past the end gives an empty string, and the default `count` is
  // cut to what remains before it is added, so the sum cannot wrap round.
  const std::size_t start = std::min(from, bytes.size());
  const std::size_t end = start + std::min(count, bytes.size() - start);
  for (std::size_t i = start; i < end; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // CR and LF get their short forms. A backslash in the data comes out as \x5C, so it cannot be
    // taken for the start of an escape.
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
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
  // This form of std::mismatch stops at the shorter end, so when one string is the start of the
  // other, the difference is reported at the shorter one's length.
  const auto [mismatch, ignored] =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(mismatch - expected.begin());
  constexpr std::size_t kBefore = 60;
  constexpr std::size_t kShown = 180;
  // One starting point serves both strings, so the two excerpts line up. A difference at byte 100
  // shows bytes 40 to 219; one at byte 30 shows from 0.
  const std::size_t from = at < kBefore ? 0 : at - kBefore;
  const auto around = [&](const std::string& bytes) {
    return std::string(from > 0 ? "..." : "") + printable(bytes, from, kShown) +
           (from + kShown < bytes.size() ? "..." : "");
  };
  return ::testing::AssertionFailure()
         << "expected " << expected.size() << " bytes, got " << actual.size()
         << "; first difference at byte " << at << "\n  expected: " << around(expected)
         << "\n  actual:   " << around(actual);
}

::testing::AssertionResult same_bytes(const std::string& expected,
                                      const std::optional<std::string>& actual) {
  // Keeps an unreadable file apart from an empty one, which would match an empty `expected`.
  if (!actual) {
    return ::testing::AssertionFailure()
           << "cannot be read; expected " << expected.size() << " bytes";
  }
  return same_bytes(expected, *actual);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // Moves on by one byte and not by the length of `what`, so "aa" is found twice in "aaa". An
  // empty `what` counts once more than `text` has bytes.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

std::string config_warning(int line, const std::string& field, const std::string& text) {
  return "Warning: KOVRAN.CFG line " + std::to_string(line) + " (" + field + "): " + text + "\n";
}

std::string setting_warning(int line, const std::string& text) {
  return "Warning: KOVRAN.CFG line " + std::to_string(line) + ": " + text + "\n";
}

}  // namespace kovran::testing
