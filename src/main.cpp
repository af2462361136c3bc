#include <csignal>
#include <string>
#include <vector>

#include "platform/native.h"
#include "run/driver.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that goes away must not stop a run halfway; console output is
  // a courtesy, the bulletins are the job.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  kovran::NativeFileSystem files;
  kovran::NativeClock clock;
  kovran::NativeConsole console;
  return kovran::run_driver(std::vector<std::string>(argv + 1, argv + argc), files, clock, console);
}
