#include <csignal>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/system_env.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  // A reader that goes away must not stop a run halfway; console output is
  // a courtesy, the bulletins are the job.
  std::signal(SIGPIPE, SIG_IGN);
  kovran::PosixFileSystem files;
  kovran::SystemClock clock;
  kovran::StdoutConsole console;
  return kovran::run_driver(std::vector<std::string>(argv + 1, argv + argc), files, clock, console);
}
