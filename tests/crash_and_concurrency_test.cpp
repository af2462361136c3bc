// Runs that die and runs that overlap. A run killed at any moment must leave
// each bulletin whole (its old bytes or its complete new bytes) while callers
// keep reading it, and its leftovers must not stop the next run. Runs started
// together in one working directory must wait for each other and leave
// bulletins that hold every article exactly once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::string kWhen = RunOptions().when;
const std::string kWaiting = " \xFE Waiting for another run in this directory to finish.\n";

std::optional<std::string> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Every line ends in CR LF, and nothing but a line end uses CR or LF.
bool is_dos_text(const std::string& bytes) {
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

// Compares files of megabytes without printing them.
::testing::AssertionResult same_bytes(const std::optional<std::string>& got,
                                      const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  if (!got) return ::testing::AssertionFailure() << "cannot be read";
  std::size_t same = 0;
  while (same < got->size() && same < expected.size() && (*got)[same] == expected[same]) ++same;
  return ::testing::AssertionFailure() << got->size() << " bytes where " << expected.size()
                                       << " are expected; they differ from byte " << same;
}

// The end of a long console transcript, enough to show what went wrong.
std::string last_lines(const std::string& output) {
  constexpr std::size_t kShown = 600;
  return output.size() <= kShown ? output : "..." + output.substr(output.size() - kShown);
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// KOVRAN.CFG: bulletin paths, extra information off, clear screen and more
// prompt on, 30 keeping days, the four colours, bar style 1.
std::string config_file(const std::string& ascii_path, const std::string& ansi_path) {
  std::string text;
  for (const std::string& line :
       {ascii_path, ansi_path, std::string("N"), std::string("Y"), std::string("Y"),
        std::string("30"), std::string("14"), std::string("4"), std::string("15"), std::string("4"),
        std::string("11"), std::string("4"), std::string("7"), std::string("0"),
        std::string("1")}) {
    text += line + "\r\n";
  }
  return text;
}

std::string article_file(const std::string& headline, int body_lines) {
  std::string text = headline + "\r\n";
  for (int i = 1; i <= body_lines; ++i) {
    text += "Line " + std::to_string(i) +
            " of the article, long enough to look like the text a sysop writes.\r\n";
  }
  return text;
}

int status_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// A run started through start_kovran(), killed on destruction if it is
// still going, so no test leaves one behind.
class StartedRun {
 public:
  StartedRun(const std::string& directory, const std::vector<std::string>& args,
             const std::string& output_file, const RunOptions& options = {})
      : pid_(start_kovran(directory, args, output_file, options)) {}
  StartedRun(const StartedRun&) = delete;
  StartedRun& operator=(const StartedRun&) = delete;
  ~StartedRun() { (void)kill_now(); }

  // The exit status when the run ends within `limit`; otherwise the run is
  // killed and nothing is given.
  std::optional<int> wait_within(milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!ended_) {
      int status = 0;
      const pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        ended_ = true;
        exit_status_ = status_code(status);
      } else if (Clock::now() >= deadline) {
        (void)kill_now();
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(milliseconds(1));
      }
    }
    return exit_status_;
  }

  // Kills the run (SIGKILL) wherever it is and waits until it is gone, so
  // that it can neither write nor rename anything more. Gives the exit
  // status when the run had already ended by itself.
  std::optional<int> kill_now() {
    if (ended_) return killed_ ? std::nullopt : std::optional<int>(exit_status_);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      killed_ = true;
      return std::nullopt;
    }
    exit_status_ = status_code(status);
    return exit_status_;
  }

 private:
  pid_t pid_;
  bool ended_ = false;
  bool killed_ = false;
  int exit_status_ = -1;
};

// A bulletin and the only two contents a caller may ever read from it.
struct Versions {
  std::string path;
  std::string old_bytes;
  std::string new_bytes;
};

struct ReaderReport {
  long reads = 0;
  std::array<long, 2> saw_old = {0, 0};
  std::array<long, 2> saw_new = {0, 0};
  long bad = 0;
  char first_bad[400] = {};
};

std::string describe_read(const Versions& v, const std::optional<std::string>& got) {
  if (!got) return v.path + " could not be read";
  const auto common = [&](const std::string& other) {
    std::size_t n = 0;
    while (n < got->size() && n < other.size() && (*got)[n] == other[n]) ++n;
    return n;
  };
  return v.path + ": " + std::to_string(got->size()) + " bytes, neither old (" +
         std::to_string(v.old_bytes.size()) + " bytes, same first " +
         std::to_string(common(v.old_bytes)) + ") nor new (" + std::to_string(v.new_bytes.size()) +
         " bytes, same first " + std::to_string(common(v.new_bytes)) + ")";
}

std::optional<std::string> read_whole(const std::string& path, std::vector<char>& buffer) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(fd);
      if (got < 0) return std::nullopt;
      return bytes;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool read_all_within(int fd, void* data, std::size_t size, milliseconds limit) {
  char* bytes = static_cast<char*>(data);
  const Clock::time_point deadline = Clock::now() + limit;
  while (size > 0) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// A caller in a process of its own that opens and reads both bulletins over
// and over and checks every read against the two versions it may see.
class BulletinReader {
 public:
  explicit BulletinReader(const std::array<Versions, 2>& versions) {
    int stop[2];
    int report[2];
    if (pipe2(stop, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      close(stop[1]);
      close(report[0]);
      read_until_stopped(versions, stop[0], report[1]);
    }
    close(stop[0]);
    close(report[1]);
    stop_fd_ = stop[1];
    report_fd_ = report[0];
  }
  BulletinReader(const BulletinReader&) = delete;
  BulletinReader& operator=(const BulletinReader&) = delete;
  ~BulletinReader() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stop_fd_);
    close(report_fd_);
  }

  // True once both bulletins have been read at least once.
  bool wait_until_reading(milliseconds limit) {
    char ready = 0;
    return read_all_within(report_fd_, &ready, 1, limit) && ready == 'r';
  }

  // Asks for one more read of both bulletins, then the report.
  std::optional<ReaderReport> finish(milliseconds limit) {
    ReaderReport report;
    const bool got =
        write_all(stop_fd_, "s", 1) && read_all_within(report_fd_, &report, sizeof report, limit);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (!got) return std::nullopt;
    return report;
  }

 private:
  [[noreturn]] static void read_until_stopped(const std::array<Versions, 2>& versions, int stop_fd,
                                              int report_fd) {
    ReaderReport report;
    std::vector<char> buffer(std::size_t{1} << 20);
    bool stopping = false;
    for (bool first = true;; first = false) {
      const bool last = stopping;
      for (std::size_t i = 0; i < versions.size(); ++i) {
        const Versions& v = versions[i];
        const std::optional<std::string> got = read_whole(v.path, buffer);
        ++report.reads;
        if (got && *got == v.old_bytes) {
          ++report.saw_old[i];
        } else if (got && *got == v.new_bytes) {
          ++report.saw_new[i];
        } else if (report.bad++ == 0) {
          const std::string text = describe_read(v, got);
          std::strncpy(report.first_bad, text.c_str(), sizeof report.first_bad - 1);
        }
      }
      if (first && !write_all(report_fd, "r", 1)) _exit(1);
      if (last) break;
      pollfd asked = {stop_fd, POLLIN, 0};
      if (poll(&asked, 1, 0) > 0) stopping = true;
    }
    _exit(write_all(report_fd, &report, sizeof report) ? 0 : 1);
  }

  pid_t pid_ = -1;
  int stop_fd_ = -1;
  int report_fd_ = -1;
};

// Splits a bulletin that holds one article into what comes before its
// marker line, the article, and the more-prompt line at the end.
struct BulletinParts {
  std::string head, article, tail;
};

BulletinParts split_single(const std::string& bulletin) {
  const std::size_t marker = bulletin.find("POSTED:");
  const std::size_t prompt = bulletin.rfind("\x05\x10");
  if (marker == std::string::npos || prompt == std::string::npos || prompt < marker) {
    throw std::runtime_error("bulletin without article or more prompt");
  }
  const std::size_t article_start = bulletin.rfind('\n', marker) + 1;
  const std::size_t tail_start = bulletin.rfind('\n', prompt) + 1;
  return {bulletin.substr(0, article_start),
          bulletin.substr(article_start, tail_start - article_start), bulletin.substr(tail_start)};
}

// Makes `target` the old version again: a new name for the kept copy,
// renamed over the bulletin, so a reader never sees a partial file.
void restore(const std::string& kept, const std::string& target) {
  const std::string staged = kept + ".staged";
  unlink(staged.c_str());
  if (link(kept.c_str(), staged.c_str()) != 0 || rename(staged.c_str(), target.c_str()) != 0) {
    throw std::runtime_error("cannot restore " + target);
  }
}

constexpr int kKeptArticles = 3000;
constexpr int kKilledRuns = 200;
constexpr unsigned kSeed = 20261221;

TEST(KilledRuns, LeaveEachBulletinWholeAndTheNextRunClean) {
  const Clock::time_point test_start = Clock::now();
  ScratchDir work;
  ScratchDir outputs;
  const std::string board = work.file("board");
  const std::string kept = work.file("kept");
  fs::create_directory(board);
  fs::create_directory(kept);
  const std::array<std::string, 2> names = {"NEWS.ASC", "NEWS.ANS"};
  work.write("KOVRAN.CFG", config_file("board/NEWS.ASC", "board/NEWS.ANS"));
  const std::string out = outputs.file("run.txt");

  // Previous bulletins of a few thousand articles: one article as the
  // program posts it, repeated.
  work.write("SEED.TXT", article_file("Seed article", 10));
  RunOptions yesterday;
  yesterday.when = "2026-12-20 09:15:00";
  ASSERT_EQ(run_kovran(work.path(), {"SEED.TXT"}, yesterday).exit_status, 0);
  fs::remove(work.file("SEED.TXT"));
  std::array<std::string, 2> old_bytes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string path = board + "/" + names[i];
    const BulletinParts parts = split_single(file_bytes(path).value());
    std::string bulletin = parts.head;
    for (int n = 0; n < kKeptArticles; ++n) bulletin += parts.article;
    bulletin += parts.tail;
    put_file(path, bulletin);
    old_bytes[i] = bulletin;
  }
  // A maintenance run carries every article over unchanged: the repeated
  // layout is exactly the program's own.
  ASSERT_EQ(run_kovran(work.path(), {}).exit_status, 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(same_bytes(file_bytes(board + "/" + names[i]), old_bytes[i])) << names[i];
    ASSERT_EQ(link((board + "/" + names[i]).c_str(), (kept + "/" + names[i]).c_str()), 0);
  }
  const auto restore_old = [&] {
    for (const std::string& name : names) restore(kept + "/" + name, board + "/" + name);
  };

  // The complete run that every killed run attempts; timed to spread the
  // kills over its whole length.
  work.write("ARTICLE.TXT", article_file("Killed runs news", 10));
  std::array<std::string, 2> new_bytes;
  std::string complete_output;
  std::vector<double> seconds;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Clock::time_point start = Clock::now();
    StartedRun run(work.path(), {"ARTICLE.TXT"}, out);
    ASSERT_EQ(run.wait_within(milliseconds(60000)), 0);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    const std::string output = file_bytes(out).value();
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string bulletin = file_bytes(board + "/" + names[i]).value();
      if (attempt == 0) new_bytes[i] = bulletin;
      ASSERT_TRUE(same_bytes(bulletin, new_bytes[i])) << names[i];
    }
    if (attempt == 0) complete_output = output;
    ASSERT_TRUE(output == complete_output) << last_lines(output);
    restore_old();
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string head = split_single(old_bytes[i]).head;
    ASSERT_EQ(new_bytes[i].substr(0, head.size()), head) << names[i];
    const std::string carried = old_bytes[i].substr(head.size());
    ASSERT_GT(new_bytes[i].size(), old_bytes[i].size());
    ASSERT_TRUE(same_bytes(new_bytes[i].substr(new_bytes[i].size() - carried.size()), carried))
        << names[i];
    ASSERT_EQ(count_of(new_bytes[i], "POSTED:"), std::size_t{kKeptArticles + 1}) << names[i];
    ASSERT_EQ(count_of(new_bytes[i], "Killed runs news"), 1u) << names[i];
  }
  std::sort(seconds.begin(), seconds.end());
  const double run_seconds = seconds[1];
  const auto longest_delay = static_cast<long>(run_seconds * 1.25e6);

  std::array<Versions, 2> versions;
  for (std::size_t i = 0; i < names.size(); ++i) {
    versions[i] = {board + "/" + names[i], old_bytes[i], new_bytes[i]};
  }
  BulletinReader reader(versions);
  ASSERT_TRUE(reader.wait_until_reading(milliseconds(10000)));

  const std::set<std::string> own_files = {"KOVRAN.CFG", "ARTICLE.TXT", "KOVRAN.LCK", "board",
                                           "kept"};
  const std::set<std::string> bulletins = {"NEWS.ASC", "NEWS.ANS"};
  std::set<std::string> work_allowed = own_files;
  work_allowed.insert({"NEWSTEMP.ASC", "NEWSTEMP.ANS"});
  std::set<std::string> board_allowed = bulletins;
  board_allowed.insert({"NEWS.ASC.kovran-new", "NEWS.ANS.kovran-new"});

  std::cout << "[ killed   ] seed " << kSeed << ", " << kKilledRuns << " runs, each killed within "
            << longest_delay / 1000 << " ms; a complete run takes " << run_seconds * 1000
            << " ms; bulletins of " << old_bytes[0].size() << " and " << old_bytes[1].size()
            << " bytes\n";
  RecordProperty("seed", static_cast<int>(kSeed));
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<long> delay_us(0, longest_delay);
  std::array<std::array<int, 2>, 2> outcomes = {};  // [bulletin][old, new]
  std::map<std::string, int> leftovers_seen;
  int ended_by_itself = 0;
  for (int n = 0; n < kKilledRuns; ++n) {
    const long delay = delay_us(random);
    std::optional<int> ended;
    {
      StartedRun run(work.path(), {"ARTICLE.TXT"}, out);
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      ended = run.kill_now();
    }
    const std::string when =
        "run " + std::to_string(n) + ", kill due after " + std::to_string(delay) + " us";
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::optional<std::string> now = file_bytes(versions[i].path);
      if (now == old_bytes[i]) {
        ++outcomes[i][0];
      } else if (now == new_bytes[i]) {
        ++outcomes[i][1];
      } else {
        FAIL() << when << ": " << describe_read(versions[i], now);
      }
    }
    const std::set<std::string> in_work = names_in(work.path());
    const std::set<std::string> in_board = names_in(board);
    ASSERT_TRUE(
        std::includes(work_allowed.begin(), work_allowed.end(), in_work.begin(), in_work.end()))
        << when << ": " << joined(in_work);
    ASSERT_TRUE(
        std::includes(board_allowed.begin(), board_allowed.end(), in_board.begin(), in_board.end()))
        << when << ": board holds " << joined(in_board);
    for (const std::string& name : in_work) leftovers_seen[name] += own_files.count(name) == 0;
    for (const std::string& name : in_board) leftovers_seen[name] += bulletins.count(name) == 0;
    if (ended) {
      // Ended before the kill, over whatever the runs before it left.
      ++ended_by_itself;
      ASSERT_EQ(*ended, 0) << when << ":\n" << last_lines(file_bytes(out).value_or(""));
      ASSERT_TRUE(file_bytes(out) == complete_output) << when;
      ASSERT_EQ(in_work, own_files) << when;
      ASSERT_EQ(in_board, bulletins) << when;
    }
    restore_old();
  }
  std::cout << "[ killed   ] " << ended_by_itself << " runs ended before their kill; NEWS.ASC left"
            << " old " << outcomes[0][0] << ", new " << outcomes[0][1] << " times; NEWS.ANS old "
            << outcomes[1][0] << ", new " << outcomes[1][1] << " times; leftovers seen:";
  for (const auto& [name, times] : leftovers_seen) {
    if (times > 0) std::cout << " " << name << " " << times;
  }
  std::cout << "\n";

  // The next run meets every kind of leftover: where the last kill left
  // none, a part of one is put in its place.
  for (const auto& [folder, name] :
       std::vector<std::pair<std::string, std::string>>{{work.path(), "NEWSTEMP.ASC"},
                                                        {work.path(), "NEWSTEMP.ANS"},
                                                        {board, "NEWS.ASC.kovran-new"},
                                                        {board, "NEWS.ANS.kovran-new"}}) {
    const std::string path = folder + "/" + name;
    if (!fs::exists(path)) {
      put_file(path, new_bytes[name.find("ANS") == std::string::npos ? 0 : 1].substr(0, 100000));
    }
  }
  StartedRun next(work.path(), {"ARTICLE.TXT"}, out);
  ASSERT_EQ(next.wait_within(milliseconds(60000)), 0) << last_lines(file_bytes(out).value_or(""));
  EXPECT_TRUE(file_bytes(out) == complete_output) << last_lines(file_bytes(out).value_or(""));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<std::string> bulletin = file_bytes(versions[i].path);
    EXPECT_TRUE(same_bytes(bulletin, new_bytes[i])) << names[i];
    EXPECT_TRUE(bulletin && is_dos_text(*bulletin)) << names[i];
  }
  EXPECT_EQ(names_in(work.path()), own_files);
  EXPECT_EQ(names_in(board), bulletins);

  const std::optional<ReaderReport> report = reader.finish(milliseconds(30000));
  ASSERT_TRUE(report) << "the reader did not report";
  std::cout << "[ killed   ] the reader made " << report->reads << " reads; whole test took "
            << std::chrono::duration<double>(Clock::now() - test_start).count() << " s\n";
  EXPECT_EQ(report->bad, 0) << report->first_bad;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_GT(report->saw_old[i], 0) << names[i];
    EXPECT_GT(report->saw_new[i], 0) << names[i];
  }
}

// True when some process holds the lock on `path`. The probe takes the lock
// itself for a moment when it is free.
bool lock_is_held(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

constexpr int kConcurrentRuns = 20;

std::string concurrent_headline(int n) {
  return "Concurrent article " + std::string(n < 10 ? "0" : "") + std::to_string(n);
}

std::string article_name(int n) { return "ART" + std::to_string(n) + ".TXT"; }

void write_concurrent_setup(const ScratchDir& dir) {
  dir.write("KOVRAN.CFG", config_file("NEWS.ASC", "NEWS.ANS"));
  for (int n = 1; n <= kConcurrentRuns; ++n) {
    dir.write(article_name(n), article_file(concurrent_headline(n), 2));
  }
}

TEST(ConcurrentRuns, WaitForEachOtherAndKeepEveryArticleOnce) {
  ScratchDir work;
  ScratchDir outputs;
  write_concurrent_setup(work);
  const auto output_of = [&](int n) { return outputs.file("run" + std::to_string(n) + ".txt"); };

  // Another run holds the lock while all of them start, so some must wait.
  const int holder = open(work.file("KOVRAN.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::vector<std::unique_ptr<StartedRun>> runs;
  for (int n = 1; n <= kConcurrentRuns; ++n) {
    runs.push_back(
        std::make_unique<StartedRun>(work.path(), std::vector{article_name(n)}, output_of(n)));
  }
  bool someone_waits = false;
  for (const Clock::time_point deadline = Clock::now() + milliseconds(10000);
       !someone_waits && Clock::now() < deadline;) {
    for (int n = 1; n <= kConcurrentRuns && !someone_waits; ++n) {
      someone_waits = file_bytes(output_of(n)).value_or("").find(kWaiting) != std::string::npos;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  close(holder);
  EXPECT_TRUE(someone_waits) << "no run said it waits for the lock";
  for (int n = 1; n <= kConcurrentRuns; ++n) {
    EXPECT_EQ(runs[n - 1]->wait_within(milliseconds(30000)), 0)
        << "run " << n << ":\n"
        << file_bytes(output_of(n)).value_or("");
  }

  const std::optional<std::string> ascii = file_bytes(work.file("NEWS.ASC"));
  const std::optional<std::string> ansi = file_bytes(work.file("NEWS.ANS"));
  ASSERT_TRUE(ascii && ansi);
  EXPECT_TRUE(is_dos_text(*ascii));
  EXPECT_TRUE(is_dos_text(*ansi));
  EXPECT_EQ(count_of(*ascii, "POSTED:"), std::size_t{kConcurrentRuns});
  EXPECT_EQ(count_of(*ansi, "POSTED:"), std::size_t{kConcurrentRuns});
  // The order the runs took the lock in, newest article first.
  std::vector<std::pair<std::size_t, int>> order;
  for (int n = 1; n <= kConcurrentRuns; ++n) {
    for (const std::string* bulletin : {&*ascii, &*ansi}) {
      ASSERT_EQ(count_of(*bulletin, concurrent_headline(n)), 1u)
          << concurrent_headline(n) << " in " << (bulletin == &*ascii ? "NEWS.ASC" : "NEWS.ANS");
    }
    order.emplace_back(ascii->find(concurrent_headline(n)), n);
  }
  std::sort(order.begin(), order.end());
  std::reverse(order.begin(), order.end());

  // The same runs one after the other in that order must give the same
  // bulletins and, but for the waiting line, the same console output.
  ScratchDir serial;
  write_concurrent_setup(serial);
  int waited = 0;
  for (const auto& [position, n] : order) {
    const ProgramResult alone = run_kovran(serial.path(), {article_name(n)});
    ASSERT_EQ(alone.exit_status, 0) << alone.output;
    const std::string output = file_bytes(output_of(n)).value_or("");
    std::string with_wait = alone.output;
    const std::size_t date = with_wait.find("POSTING DATE & TIME: ");
    ASSERT_NE(date, std::string::npos) << alone.output;
    with_wait.insert(with_wait.find("\n\n", date) + 2, kWaiting);
    if (output == with_wait) {
      ++waited;
    } else {
      EXPECT_EQ(output, alone.output) << "run " << n;
    }
  }
  EXPECT_GE(waited, 1);
  std::cout << "[ waited   ] " << waited << " of " << kConcurrentRuns << " runs waited\n";
  EXPECT_EQ(ascii, serial.read("NEWS.ASC"));
  EXPECT_EQ(ansi, serial.read("NEWS.ANS"));
  EXPECT_TRUE(work.exists("KOVRAN.LCK"));
  EXPECT_FALSE(work.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(work.exists("NEWSTEMP.ANS"));
}

TEST(ConcurrentRuns, KilledLockHolderDoesNotBlockTheNextRun) {
  ScratchDir work;
  ScratchDir outputs;
  write_concurrent_setup(work);
  // Its article is a pipe nobody writes to: the run takes the lock, then
  // blocks opening the article.
  ASSERT_EQ(mkfifo(work.file("HOLD.FIFO").c_str(), 0644), 0);
  {
    StartedRun holder(work.path(), {"HOLD.FIFO"}, outputs.file("holder.txt"));
    bool held = false;
    for (const Clock::time_point deadline = Clock::now() + milliseconds(10000);
         !held && Clock::now() < deadline;) {
      held = lock_is_held(work.file("KOVRAN.LCK"));
      if (!held) std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_TRUE(held) << "the run never took the lock";
    EXPECT_FALSE(holder.kill_now().has_value()) << "the run ended before it was killed";
  }

  const Clock::time_point start = Clock::now();
  StartedRun next(work.path(), {article_name(1)}, outputs.file("next.txt"));
  const std::optional<int> exit_status = next.wait_within(milliseconds(5000));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string output = file_bytes(outputs.file("next.txt")).value_or("");
  ASSERT_TRUE(exit_status.has_value()) << "still waiting after 5 s:\n" << output;
  EXPECT_EQ(*exit_status, 0) << output;
  EXPECT_EQ(output.find(kWaiting), std::string::npos) << output;
  EXPECT_LT(seconds, 5.0);

  ScratchDir alone;
  write_concurrent_setup(alone);
  const ProgramResult expected = run_kovran(alone.path(), {article_name(1)});
  ASSERT_EQ(expected.exit_status, 0);
  EXPECT_EQ(output, expected.output);
  EXPECT_EQ(work.read("NEWS.ASC"), alone.read("NEWS.ASC"));
  EXPECT_EQ(work.read("NEWS.ANS"), alone.read("NEWS.ANS"));
  EXPECT_FALSE(work.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(work.exists("NEWSTEMP.ANS"));
}

}  // namespace
}  // namespace kovran::testing
