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
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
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

const std::string kWaiting =
    progress_line("Waiting for another run in this directory to finish.\n");

// Every line ends in CR LF, and nothing but a line end uses CR or LF.
bool is_dos_text(const std::string& bytes) {
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

// The end of a long console transcript, enough to show what went wrong.
std::string last_lines(const std::string& output) {
  constexpr std::size_t kShown = 600;
  return output.size() <= kShown ? output : "..." + output.substr(output.size() - kShown);
}

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// Extra information off, clear screen and more prompt on, 30 keeping days,
// the four colours, bar style 1.
BoardSetup month_long_setup(const std::string& ascii_path, const std::string& ansi_path) {
  BoardSetup setup = all_on();
  setup.ascii_path = ascii_path;
  setup.ansi_path = ansi_path;
  setup.extra_info = false;
  setup.keeping_days = 30;
  return setup;
}

// An article file of `body_lines` lines under `headline`.
std::string article_file(const std::string& headline, int body_lines) {
  Article article{headline, {}, {}};
  for (int i = 1; i <= body_lines; ++i) {
    article.body.push_back("Line " + std::to_string(i) +
                           " of the article, long enough to look like the text a sysop writes.");
  }
  return article.file();
}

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

const std::array<std::string, 2> kBulletins = {"NEWS.ASC", "NEWS.ANS"};
// What the working directory and the bulletins' folder hold between runs,
// and what a killed run may add to them.
const std::set<std::string> kOwnFiles = {"KOVRAN.CFG", "ARTICLE.TXT", "KOVRAN.LCK", "board",
                                         "kept"};
// Each bulletin, the version that the last run replaced, and the lock file
// of the folder.
const std::set<std::string> kBulletinSet = {"NEWS.ASC", "NEWS.ANS", "NEWS.ASC.kovran-old",
                                            "NEWS.ANS.kovran-old", ".kovran-lock"};
const std::set<std::string> kWorkLeftovers = {"NEWSTEMP.ASC", "NEWSTEMP.ANS"};
const std::set<std::string> kBoardLeftovers = {"NEWS.ASC.kovran-new", "NEWS.ANS.kovran-new",
                                               "NEWS.ASC.kovran-old.kovran-new",
                                               "NEWS.ANS.kovran-old.kovran-new"};

bool only_these(const std::set<std::string>& names, std::set<std::string> allowed,
                const std::set<std::string>& leftovers) {
  allowed.insert(leftovers.begin(), leftovers.end());
  return std::includes(allowed.begin(), allowed.end(), names.begin(), names.end());
}

// A working directory whose bulletins, in board/, hold a few thousand
// articles, and the one posting run that every killed run attempts over
// them. Each step below is one stage of the test; the old bulletins are
// put back after every run.
class KilledRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(board_);
    fs::create_directory(kept_);
    write_setup(work_, month_long_setup("board/NEWS.ASC", "board/NEWS.ANS"));
  }

  std::string bulletin(std::size_t i) const { return board_ + "/" + kBulletins[i]; }

  std::array<Versions, 2> versions() const {
    return {Versions{bulletin(0), old_bytes_[0], new_bytes_[0]},
            Versions{bulletin(1), old_bytes_[1], new_bytes_[1]}};
  }

  // Previous bulletins of kKeptArticles articles: one article as the
  // program posts it, repeated. A hard link to each in kept/ lets
  // restore_old() put them back.
  void seed_bulletins() {
    work_.write("SEED.TXT", article_file("Seed article", 10));
    ASSERT_EQ(run_kovran(work_.path(), {"SEED.TXT"}, {"2026-12-20 09:15:00"}).exit_status, 0);
    fs::remove(work_.file("SEED.TXT"));
    for (std::size_t i = 0; i < kBulletins.size(); ++i) {
      const BulletinParts parts = split_single(read_file(bulletin(i)).value());
      std::string repeated = parts.head;
      for (int n = 0; n < kKeptArticles; ++n) repeated += parts.article;
      repeated += parts.tail;
      write_file(bulletin(i), repeated);
      old_bytes_[i] = repeated;
    }
    // A maintenance run carries every article over unchanged: the repeated
    // layout is exactly the program's own.
    ASSERT_EQ(run_kovran(work_.path(), {}).exit_status, 0);
    for (std::size_t i = 0; i < kBulletins.size(); ++i) {
      ASSERT_TRUE(same_bytes(old_bytes_[i], read_file(bulletin(i)))) << kBulletins[i];
      ASSERT_EQ(link(bulletin(i).c_str(), (kept_ + "/" + kBulletins[i]).c_str()), 0);
    }
  }

  void restore_old() const {
    for (std::size_t i = 0; i < kBulletins.size(); ++i) {
      restore(kept_ + "/" + kBulletins[i], bulletin(i));
    }
  }

  // The complete run, three times over the old bulletins: what it prints
  // and writes, and how long it takes, to spread the kills over its whole
  // length.
  void run_to_completion() {
    work_.write("ARTICLE.TXT", article_file("Killed runs news", 10));
    std::vector<double> seconds;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const Clock::time_point start = Clock::now();
      StartedRun run(work_.path(), {"ARTICLE.TXT"}, out_);
      ASSERT_EQ(run.wait_within(milliseconds(60000)), 0);
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      const std::string output = read_file(out_).value();
      for (std::size_t i = 0; i < kBulletins.size(); ++i) {
        const std::string written = read_file(bulletin(i)).value();
        if (attempt == 0) new_bytes_[i] = written;
        ASSERT_TRUE(same_bytes(new_bytes_[i], written)) << kBulletins[i];
      }
      if (attempt == 0) complete_output_ = output;
      ASSERT_TRUE(same_bytes(complete_output_, output));
      restore_old();
    }
    // The new article on top, every old one carried over below it.
    for (std::size_t i = 0; i < kBulletins.size(); ++i) {
      const std::string head = split_single(old_bytes_[i]).head;
      ASSERT_EQ(new_bytes_[i].substr(0, head.size()), head) << kBulletins[i];
      const std::string carried = old_bytes_[i].substr(head.size());
      ASSERT_GT(new_bytes_[i].size(), old_bytes_[i].size());
      ASSERT_TRUE(same_bytes(carried, new_bytes_[i].substr(new_bytes_[i].size() - carried.size())))
          << kBulletins[i];
      ASSERT_EQ(count_of(new_bytes_[i], "POSTED:"), std::size_t{kKeptArticles + 1})
          << kBulletins[i];
      ASSERT_EQ(count_of(new_bytes_[i], "Killed runs news"), 1u) << kBulletins[i];
    }
    std::sort(seconds.begin(), seconds.end());
    run_seconds_ = seconds[1];
  }

  // Run `n`, killed `delay` microseconds after its start: each bulletin is
  // its old or its new version, and nothing but the run's own temporaries
  // is left beside them.
  void kill_once(int n, long delay) {
    std::optional<int> ended;
    {
      StartedRun run(work_.path(), {"ARTICLE.TXT"}, out_);
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      ended = run.kill_now();
    }
    const std::string when =
        "run " + std::to_string(n) + ", kill due after " + std::to_string(delay) + " us";
    for (std::size_t i = 0; i < kBulletins.size(); ++i) {
      const std::optional<std::string> now = read_file(bulletin(i));
      if (now == old_bytes_[i]) {
        ++outcomes_[i][0];
      } else if (now == new_bytes_[i]) {
        ++outcomes_[i][1];
      } else {
        FAIL() << when << ": " << describe_read(versions()[i], now);
      }
      // Every run replaces the old bulletin, so the version kept for an
      // undo, while there is one, is that one whole.
      const std::optional<std::string> kept = read_file(bulletin(i) + ".kovran-old");
      if (kept) {
        ASSERT_TRUE(same_bytes(old_bytes_[i], *kept)) << when << ": kept version";
      }
    }
    const std::set<std::string> in_work = names_in(work_.path());
    const std::set<std::string> in_board = names_in(board_);
    ASSERT_TRUE(only_these(in_work, kOwnFiles, kWorkLeftovers)) << when << ": " << joined(in_work);
    ASSERT_TRUE(only_these(in_board, kBulletinSet, kBoardLeftovers))
        << when << ": board holds " << joined(in_board);
    for (const std::string& name : in_work) leftovers_seen_[name] += kOwnFiles.count(name) == 0;
    for (const std::string& name : in_board) leftovers_seen_[name] += kBulletinSet.count(name) == 0;
    if (ended) {
      // Ended before the kill, over whatever the runs before it left.
      ++ended_by_itself_;
      ASSERT_EQ(*ended, 0) << when << ":\n" << last_lines(read_file(out_).value_or(""));
      ASSERT_TRUE(same_bytes(complete_output_, read_file(out_))) << when;
      ASSERT_EQ(in_work, kOwnFiles) << when;
      ASSERT_EQ(in_board, kBulletinSet) << when;
    }
    restore_old();
  }

  void print_tally() const {
    std::cout << "[ killed   ] " << ended_by_itself_
              << " runs ended before their kill; NEWS.ASC left"
              << " old " << outcomes_[0][0] << ", new " << outcomes_[0][1]
              << " times; NEWS.ANS old " << outcomes_[1][0] << ", new " << outcomes_[1][1]
              << " times; leftovers seen:";
    for (const auto& [name, times] : leftovers_seen_) {
      if (times > 0) std::cout << " " << name << " " << times;
    }
    std::cout << "\n";
  }

  // The next run meets every kind of leftover: where the last kill left
  // none, a part of one is put in its place. It must end as the complete
  // run did and leave nothing behind.
  void expect_clean_next_run() {
    for (const auto& [folder, name] :
         std::vector<std::pair<std::string, std::string>>{{work_.path(), "NEWSTEMP.ASC"},
                                                          {work_.path(), "NEWSTEMP.ANS"},
                                                          {board_, "NEWS.ASC.kovran-new"},
                                                          {board_, "NEWS.ANS.kovran-new"}}) {
      const std::string path = folder + "/" + name;
      if (!fs::exists(path)) {
        write_file(path,
                   new_bytes_[name.find("ANS") == std::string::npos ? 0 : 1].substr(0, 100000));
      }
    }
    StartedRun next(work_.path(), {"ARTICLE.TXT"}, out_);
    ASSERT_EQ(next.wait_within(milliseconds(60000)), 0) << last_lines(read_file(out_).value_or(""));
    EXPECT_TRUE(same_bytes(complete_output_, read_file(out_)));
    for (std::size_t i = 0; i < kBulletins.size(); ++i) {
      const std::optional<std::string> written = read_file(bulletin(i));
      EXPECT_TRUE(same_bytes(new_bytes_[i], written)) << kBulletins[i];
      EXPECT_TRUE(written && is_dos_text(*written)) << kBulletins[i];
    }
    EXPECT_EQ(names_in(work_.path()), kOwnFiles);
    EXPECT_EQ(names_in(board_), kBulletinSet);
  }

  ScratchDir work_;
  ScratchDir outputs_;
  const std::string board_ = work_.file("board");
  const std::string kept_ = work_.file("kept");
  const std::string out_ = outputs_.file("run.txt");

  std::array<std::string, 2> old_bytes_;
  std::array<std::string, 2> new_bytes_;
  std::string complete_output_;
  double run_seconds_ = 0;

  std::array<std::array<int, 2>, 2> outcomes_ = {};  // [bulletin][old, new]
  std::map<std::string, int> leftovers_seen_;
  int ended_by_itself_ = 0;
};

TEST_F(KilledRuns, LeaveEachBulletinWholeAndTheNextRunClean) {
  const Clock::time_point test_start = Clock::now();
  ASSERT_NO_FATAL_FAILURE(seed_bulletins());
  ASSERT_NO_FATAL_FAILURE(run_to_completion());
  BulletinReader reader(versions());
  ASSERT_TRUE(reader.wait_until_reading(milliseconds(10000)));

  const auto longest_delay = static_cast<long>(run_seconds_ * 1.25e6);
  std::cout << "[ killed   ] seed " << kSeed << ", " << kKilledRuns << " runs, each killed within "
            << longest_delay / 1000 << " ms; a complete run takes " << run_seconds_ * 1000
            << " ms; bulletins of " << old_bytes_[0].size() << " and " << old_bytes_[1].size()
            << " bytes\n";
  RecordProperty("seed", static_cast<int>(kSeed));
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<long> delay_us(0, longest_delay);
  for (int n = 0; n < kKilledRuns; ++n) ASSERT_NO_FATAL_FAILURE(kill_once(n, delay_us(random)));
  print_tally();

  ASSERT_NO_FATAL_FAILURE(expect_clean_next_run());

  const std::optional<ReaderReport> report = reader.finish(milliseconds(30000));
  ASSERT_TRUE(report) << "the reader did not report";
  std::cout << "[ killed   ] the reader made " << report->reads << " reads; whole test took "
            << std::chrono::duration<double>(Clock::now() - test_start).count() << " s\n";
  EXPECT_EQ(report->bad, 0) << report->first_bad;
  for (std::size_t i = 0; i < kBulletins.size(); ++i) {
    EXPECT_GT(report->saw_old[i], 0) << kBulletins[i];
    EXPECT_GT(report->saw_new[i], 0) << kBulletins[i];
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
  write_setup(dir, month_long_setup("NEWS.ASC", "NEWS.ANS"));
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
  const int holder = open(work.file("KOVRAN.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
      someone_waits = read_file(output_of(n)).value_or("").find(kWaiting) != std::string::npos;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  close(holder);
  EXPECT_TRUE(someone_waits) << "no run said it waits for the lock";
  for (int n = 1; n <= kConcurrentRuns; ++n) {
    EXPECT_EQ(runs[n - 1]->wait_within(milliseconds(30000)), 0)
        << "run " << n << ":\n"
        << read_file(output_of(n)).value_or("");
  }

  const std::optional<std::string> ascii = work.read("NEWS.ASC");
  const std::optional<std::string> ansi = work.read("NEWS.ANS");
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
    const std::string output = read_file(output_of(n)).value_or("");
    std::string with_wait = alone.output;
    const std::size_t date = with_wait.find("POSTING DATE & TIME: ");
    ASSERT_NE(date, std::string::npos) << alone.output;
    with_wait.insert(with_wait.find("\n\n", date) + 2, kWaiting);
    if (output == with_wait) {
      ++waited;
    } else {
      EXPECT_TRUE(same_bytes(alone.output, output)) << "run " << n;
    }
  }
  EXPECT_GE(waited, 1);
  std::cout << "[ waited   ] " << waited << " of " << kConcurrentRuns << " runs waited\n";
  EXPECT_TRUE(same_bytes(*ascii, serial.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(*ansi, serial.read("NEWS.ANS")));
  EXPECT_TRUE(work.exists("KOVRAN.LCK"));
  EXPECT_FALSE(work.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(work.exists("NEWSTEMP.ANS"));
}

TEST(ConcurrentRuns, KilledLockHolderDoesNotBlockTheNextRun) {
  if (program_on_windows()) GTEST_SKIP() << "the holder blocks on a FIFO, which Windows has not";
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
  const std::string output = outputs.read("next.txt").value_or("");
  ASSERT_TRUE(exit_status.has_value()) << "still waiting after 5 s:\n" << output;
  EXPECT_EQ(*exit_status, 0) << output;
  EXPECT_EQ(output.find(kWaiting), std::string::npos) << output;
  EXPECT_LT(seconds, 5.0);

  ScratchDir alone;
  write_concurrent_setup(alone);
  const ProgramResult expected = run_kovran(alone.path(), {article_name(1)});
  ASSERT_EQ(expected.exit_status, 0);
  EXPECT_TRUE(same_bytes(expected.output, output));
  EXPECT_TRUE(same_bytes(alone.read("NEWS.ASC").value(), work.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(alone.read("NEWS.ANS").value(), work.read("NEWS.ANS")));
  EXPECT_FALSE(work.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(work.exists("NEWSTEMP.ANS"));
}

}  // namespace
}  // namespace kovran::testing
