/*
 * Gives a test a throwaway directory and runs the kovran executable in it as a child process, with
 * clock, time zone and locale set through environment variables. run_kovran() chains the steps: it
 * reserves an output file, start_kovran() forks and execs with standard output sent there,
 * wait_for() collects the status, and the file is read back and removed. Whoever calls
 * start_kovran() directly must pass the pid to wait_for() once, or the ended child stays a zombie.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace kovran::testing {
namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "kovran-test-XXXXXX").string();
  // mkdtemp() replaces the X characters in place, so the buffer must be writable and holds the
  // real path only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; open them up first.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::optional<std::string> ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status() does not follow links, so a link whose target is gone still counts as
  // existing.
  return fs::symlink_status(file(name), ignored).type() != fs::file_type::not_found;
}

std::vector<std::string> ScratchDir::list() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

pid_t start_kovran(const std::string& directory, const std::vector<std::string>& args,
                   const std::string& output_file, const RunOptions& options) {
  std::vector<std::string> argv = {KOVRAN_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before chdir(), so a relative output_file is taken from the caller's directory and
    // not from the run's.
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(in, STDIN_FILENO) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    setenv("LD_PRELOAD", KOVRAN_LIBFAKETIME, 1);
    setenv("FAKETIME", ("@" + options.when).c_str(), 1);
    setenv("TZ", "UTC", 1);
    unsetenv("LANG");
    unsetenv("LC_CTYPE");
    unsetenv("LC_ALL");
    // Comes after the settings above, so an entry here wins: the default options put LC_ALL=C back
    // just after it was unset.
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // Reached only when execv() fails. _exit() skips the exit handlers and the buffered output
    // that fork() copied from the test process.
    _exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A run ended by SIGKILL, signal 9, gives 137.
  return 128 + WTERMSIG(status);
}

ProgramResult run_kovran(const std::string& directory, const std::vector<std::string>& args,
                         const RunOptions& options) {
  char pattern[] = "/tmp/kovran-output-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  ProgramResult result;
  result.exit_status = wait_for(start_kovran(directory, args, pattern, options));
  std::ifstream in(pattern, std::ios::binary);
  result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  unlink(pattern);
  return result;
}

std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace kovran::testing
