// Runs the built kovran executable as a sysop would: in a working
// directory of its own, at a fixed date and time, with a fixed locale.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kovran::testing {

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
  void write(const std::string& name, const std::string& bytes) const;
  // The file's bytes, or nothing when it cannot be read.
  std::optional<std::string> read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names in the directory, sorted.
  std::vector<std::string> list() const;

 private:
  std::string path_;
};

struct RunOptions {
  std::string when = "2026-12-21 10:07:00";  // local time, TZ=UTC
  std::map<std::string, std::string> environment = {{"LC_ALL", "C"}};
};

struct ProgramResult {
  int exit_status = -1;  // the exit status, or 128 + signal
  std::string output;    // standard output
};

// Runs kovran with `args` in `directory` and waits for it.
ProgramResult run_kovran(const std::string& directory, const std::vector<std::string>& args,
                         const RunOptions& options = {});

// Starts kovran without waiting; its standard output goes to `output_file`.
pid_t start_kovran(const std::string& directory, const std::vector<std::string>& args,
                   const std::string& output_file, const RunOptions& options = {});

// Waits for a process started by start_kovran(); gives its exit status as
// run_kovran() does.
int wait_for(pid_t pid);

// Writes `lines` as DOS text: each followed by CR LF.
std::string dos_lines(const std::vector<std::string>& lines);

}  // namespace kovran::testing
