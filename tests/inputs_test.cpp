// What a run reads from the sysop, KOVRAN.CFG, XTRAINFO.TXT and the
// article, is read only from a file or a pipe: a device, a folder or a
// socket stops the run before anything is written, and so does an article
// longer than 1 MiB or a KOVRAN.CFG longer than 64 KiB; of XTRAINFO.TXT no
// more than 1 MiB is read. `kovran -` posts what standard input holds.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

namespace fs = std::filesystem;

const Article kNews{"Board news", {"The board moves.", "See you there."}, stamp_of(kWhen)};

// Binds a socket at `path`, which stays as a file of that kind.
void make_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// Writes `bytes` into the named pipe `path` once a reader has opened it,
// on a thread of its own; a reader that goes away early ends it.
class PipeWriter {
 public:
  PipeWriter(std::string path, std::string bytes)
      : thread_([path = std::move(path), bytes = std::move(bytes)] {
          const int fd = open(path.c_str(), O_WRONLY);
          if (fd < 0) return;
          std::size_t done = 0;
          while (done < bytes.size()) {
            const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
          }
          close(fd);
        }) {}
  ~PipeWriter() { thread_.join(); }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

 private:
  std::thread thread_;
};

// A process that writes `line` into the named pipe `path` over and over
// once a reader has opened it, for as long as one reads: a pipe that never
// ends. It is killed when the object goes, wherever it is.
class EndlessWriter {
 public:
  EndlessWriter(const std::string& path, const std::string& line) {
    std::string block;
    while (block.size() < 65536) block += line;
    pid_ = fork();
    if (pid_ != 0) return;
    // Only calls that are safe after a fork: the reader that goes away
    // ends it (SIGPIPE is ignored, so write fails).
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    for (std::size_t at = 0;;) {
      const ssize_t put = write(fd, block.data() + at, block.size() - at);
      if (put <= 0) _exit(0);
      at = (at + static_cast<std::size_t>(put)) % block.size();
    }
  }
  ~EndlessWriter() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  EndlessWriter(const EndlessWriter&) = delete;
  EndlessWriter& operator=(const EndlessWriter&) = delete;

 private:
  pid_t pid_ = -1;
};

// What a run that reads only the first bytes of a huge input may take,
// beyond what an emulator adds.
constexpr long kBoundedRunKb = 64L * 1024;

// Under AddressSanitizer the shadow memory says nothing about what the
// program itself needs: the bound is not checked there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

// The peak resident memory of `run`, which has ended, is within the bound.
void expect_bounded_memory(const StartedRun& run) {
  if (!kMemoryMeasured) return;
  EXPECT_LT(run.peak_kb() - emulator_peak_kb(), kBoundedRunKb) << "peak resident memory in kB";
}

class Inputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (program_on_windows()) GTEST_SKIP() << "devices, named pipes and sockets of Linux";
    // A writer whose reader went away gets an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    write_setup(dir_, setup_);
    dir_.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup_, {}, true));
    dir_.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup_, {}, true));
  }

  // The run stops with the failure and its reason, having written nothing.
  void expect_refused(const std::vector<std::string>& args, const std::string& failure,
                      const RunOptions& options = {}) {
    const auto before = snapshot(dir_.path());
    const ProgramResult result = run_kovran(dir_.path(), args, options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, failure), result.output));
    std::map<std::string, std::string> after = snapshot(dir_.path());
    for (const char* lock : {"KOVRAN.LCK", ".kovran-lock"}) {
      if (before.count(lock) == 0) after.erase(lock);
    }
    EXPECT_EQ(after, before) << "something was written";
  }

  // The same for a run that is watched: it must end within seconds and
  // bounded memory. Only names are compared and the bulletins' bytes, so
  // that neither a named pipe nor a file of hundreds of megabytes is read
  // here.
  void expect_refused_within_bounds(const std::vector<std::string>& args,
                                    const std::string& output) {
    const std::set<std::string> names = names_in(dir_.path());
    ScratchDir outputs;
    StartedRun run(dir_.path(), args, outputs.file("out"));
    const std::optional<int> status = run.wait_within(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "no end after 20 s";
    EXPECT_EQ(*status, 1);
    expect_bounded_memory(run);
    EXPECT_TRUE(same_bytes(output, outputs.read("out")));
    std::set<std::string> after = names_in(dir_.path());
    if (names.count("KOVRAN.LCK") == 0) after.erase("KOVRAN.LCK");
    EXPECT_EQ(after, names) << "something was written";
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ascii, setup_, {}, true), dir_.read("NEWS.ASC")));
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup_, {}, true), dir_.read("NEWS.ANS")));
  }

  BoardSetup setup_;
  ScratchDir dir_;
  // Named pipes stay out of dir_, whose snapshots would read them.
  ScratchDir pipes_;
};

TEST_F(Inputs, AnArticleThatIsNoFileStopsTheRun) {
  fs::create_directory(dir_.file("FOLDER"));
  make_socket(dir_.file("SOCKET"));
  const struct {
    std::string article;
    std::string reason;
  } cases[] = {
      {"/dev/zero", "is a character device, not a file"},
      {"/dev/null", "is a character device, not a file"},
      {"FOLDER", "is a folder, not a file"},
      {"SOCKET", "is a socket, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.article);
    expect_refused({c.article}, open_error(c.article) + reason_line(c.reason));
  }
  // A block device, where the machine lets the test make one.
  if (mknod(dir_.file("DISK").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) {
    expect_refused({"DISK"}, open_error("DISK") + reason_line("is a block device, not a file"));
    fs::remove(dir_.file("DISK"));
  }
  // Standard input that is no pipe or file: /dev/null.
  expect_refused({"-"},
                 open_error("standard input") + reason_line("is a character device, not a file"));
}

TEST_F(Inputs, KovranCfgAndXtrainfoThatAreNoFilesStopTheRun) {
  const std::string cfg = *dir_.read("KOVRAN.CFG");
  fs::remove(dir_.file("KOVRAN.CFG"));
  fs::create_symlink("/dev/zero", dir_.file("KOVRAN.CFG"));
  expect_refused({}, open_error("KOVRAN.CFG") + reason_line("is a character device, not a file"));
  fs::remove(dir_.file("KOVRAN.CFG"));
  fs::create_directory(dir_.file("KOVRAN.CFG"));
  expect_refused({}, open_error("KOVRAN.CFG") + reason_line("is a folder, not a file"));
  fs::remove(dir_.file("KOVRAN.CFG"));
  make_socket(dir_.file("KOVRAN.CFG"));
  expect_refused({}, open_error("KOVRAN.CFG") + reason_line("is a socket, not a file"));
  fs::remove(dir_.file("KOVRAN.CFG"));

  BoardSetup extra = setup_;
  extra.extra_info = true;
  write_setup(dir_, extra);
  fs::remove(dir_.file("XTRAINFO.TXT"));
  fs::create_symlink("/dev/zero", dir_.file("XTRAINFO.TXT"));
  expect_refused({}, open_error("XTRAINFO.TXT") + reason_line("is a character device, not a file"));
  // --check names it too.
  const ProgramResult check = run_kovran(dir_.path(), {"--check"});
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_NE(check.output.find(open_error("XTRAINFO.TXT") +
                              reason_line("is a character device, not a file")),
            std::string::npos)
      << check.output;
}

TEST_F(Inputs, AnArticleLongerThanOneMebibyteIsRefusedAlsoFromAPipe) {
  const std::string big = kNews.file() + std::string((std::size_t{1} << 20), 'x');
  dir_.write("BIG.TXT", big);
  expect_refused({"BIG.TXT"}, open_error("BIG.TXT") + reason_line("larger than 1 MiB"));

  ASSERT_EQ(mkfifo(pipes_.file("PIPE").c_str(), 0600), 0);
  {
    PipeWriter writer(pipes_.file("PIPE"), big);
    expect_refused({pipes_.file("PIPE")},
                   open_error(pipes_.file("PIPE")) + reason_line("larger than 1 MiB"));
  }
  {
    PipeWriter writer(pipes_.file("PIPE"), big);
    RunOptions piped;
    piped.standard_input = pipes_.file("PIPE");
    expect_refused({"-"}, open_error("standard input") + reason_line("larger than 1 MiB"), piped);
  }
}

TEST_F(Inputs, AnArticleFromAPipeOrStandardInputIsPosted) {
  ASSERT_EQ(mkfifo(pipes_.file("PIPE").c_str(), 0600), 0);
  for (const bool standard_input : {false, true}) {
    SCOPED_TRACE(standard_input ? "kovran -" : "kovran PIPE");
    write_setup(dir_, setup_);
    dir_.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup_, {}, true));
    dir_.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup_, {}, true));
    RunOptions options;
    if (standard_input) options.standard_input = pipes_.file("PIPE");
    ProgramResult result;
    {
      // The run waits for the writer, who comes a little later.
      std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PipeWriter writer(pipes_.file("PIPE"), kNews.file());
      });
      result = run_kovran(dir_.path(), {standard_input ? "-" : pipes_.file("PIPE")}, options);
      late.join();
    }
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(same_bytes(posting_transcript(), result.output));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ascii, setup_, {kNews}, false), dir_.read("NEWS.ASC")));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ansi, setup_, {kNews}, false), dir_.read("NEWS.ANS")));
  }
}

// --check and --list only look: a named pipe as KOVRAN.CFG is not read,
// so they neither wait for a writer nor take what it writes from a run.
// A run reads it as it comes.
TEST_F(Inputs, ANamedPipeAsKovranCfgIsReadOnlyByARun) {
  const std::string cfg = *dir_.read("KOVRAN.CFG");
  fs::remove(dir_.file("KOVRAN.CFG"));
  ASSERT_EQ(mkfifo(dir_.file("KOVRAN.CFG").c_str(), 0600), 0);
  for (const char* option : {"--check", "--list"}) {
    SCOPED_TRACE(option);
    ScratchDir outputs;
    StartedRun looking(dir_.path(), {option}, outputs.file("out"));
    const std::optional<int> status = looking.wait_within(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << option << " waits for a writer";
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(
        same_bytes(open_error("KOVRAN.CFG") + reason_line("is a pipe, which only a run reads"),
                   outputs.read("out")));
  }
  PipeWriter writer(dir_.file("KOVRAN.CFG"), cfg);
  const ProgramResult run = run_kovran(dir_.path(), {});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(same_bytes(notice_transcript(), run.output));
}

// KOVRAN.CFG is read no further than 64 KiB: a file of 200 MB (a sparse
// one, made at once) and a pipe that never ends both stop the run, and
// --check, with the read failure, before anything is written.
TEST_F(Inputs, AKovranCfgLongerThan64KiBStopsTheRunHavingReadNoMore) {
  const std::string refusal = read_error("KOVRAN.CFG") + reason_line("larger than 64 KiB");
  fs::resize_file(dir_.file("KOVRAN.CFG"), std::uintmax_t{200} << 20);
  {
    SCOPED_TRACE("200 MB");
    expect_refused_within_bounds({}, transcript(kWhen, refusal));
  }
  {
    SCOPED_TRACE("200 MB, --check");
    expect_refused_within_bounds({"--check"}, refusal);
  }
  const std::string cfg = setup_.config_file();
  fs::remove(dir_.file("KOVRAN.CFG"));
  ASSERT_EQ(mkfifo(dir_.file("KOVRAN.CFG").c_str(), 0600), 0);
  {
    SCOPED_TRACE("a pipe that never ends");
    EndlessWriter writer(dir_.file("KOVRAN.CFG"), cfg);
    expect_refused_within_bounds({}, transcript(kWhen, refusal));
  }
}

// XTRAINFO.TXT as a pipe that never ends: the run reads its first 1 MiB,
// shows four lines, says the file has at least as many lines as that much
// holds, and goes on to publish.
TEST_F(Inputs, AnXtrainfoPipeThatNeverEndsIsReadNoFurtherThanOneMebibyte) {
  const std::string line = "Welcome, caller";
  BoardSetup setup = setup_;
  setup.extra_info = true;
  setup.extra_lines.assign(4, line);
  write_setup(dir_, setup);
  fs::remove(dir_.file("XTRAINFO.TXT"));
  ASSERT_EQ(mkfifo(dir_.file("XTRAINFO.TXT").c_str(), 0600), 0);
  EndlessWriter writer(dir_.file("XTRAINFO.TXT"), line + "\r\n");

  ScratchDir outputs;
  StartedRun run(dir_.path(), {}, outputs.file("out"));
  const std::optional<int> status = run.wait_within(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "no end after 20 s";
  EXPECT_EQ(*status, 0);
  expect_bounded_memory(run);
  // The lines that 1 MiB and the byte that tells a longer file hold.
  const std::size_t line_bytes = line.size() + 2;
  const std::size_t lines = ((std::size_t{1} << 20) + 1 + line_bytes - 1) / line_bytes;
  EXPECT_TRUE(same_bytes(
      transcript(kWhen, "Warning: XTRAINFO.TXT has at least " + std::to_string(lines) +
                            " lines; the bulletins show the first four, lines 5 on are not "
                            "shown; no more than 1 MiB of it is read.\n" +
                            progress_line(kNothingCopied) + progress_line(kCopying)),
      outputs.read("out")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {}, true), dir_.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {}, true), dir_.read("NEWS.ANS")));
}

}  // namespace
}  // namespace kovran::testing
