// The platform the program is built for: its file system, clock and console.
#pragma once

#ifdef _WIN32
#include "platform/windows_file_system.h"
#include "platform/windows_system_env.h"

namespace kovran {
using NativeFileSystem = WindowsFileSystem;
using NativeClock = WindowsClock;
using NativeConsole = WindowsConsole;
}  // namespace kovran
#else
#include "platform/posix_file_system.h"
#include "platform/system_env.h"

namespace kovran {
using NativeFileSystem = PosixFileSystem;
using NativeClock = SystemClock;
using NativeConsole = StdoutConsole;
}  // namespace kovran
#endif
