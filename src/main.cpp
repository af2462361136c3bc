#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/system_env.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  kovran::PosixFileSystem files;
  kovran::SystemClock clock;
  kovran::StdoutConsole console;
  return kovran::run_driver(std::vector<std::string>(argv + 1, argv + argc), files, clock, console);
}
