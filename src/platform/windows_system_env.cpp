#include "platform/windows_system_env.h"

#include <windows.h>

#include <ctime>

// Arguments reach the program as they were typed, as on a DOS or Windows
// command line: "*.TXT" is not expanded to the names it matches.
extern "C" {
int _dowildcard = 0;  // NOLINT(bugprone-reserved-identifier): the C runtime's switch
}

namespace kovran {

LocalTime WindowsClock::now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  LocalTime result;
  result.year = local.wYear;
  result.month = local.wMonth;
  result.day = local.wDay;
  result.hour = local.wHour;
  result.minute = local.wMinute;
  result.second = local.wSecond;
  return result;
}

int WindowsClock::utc_offset(const LocalTime& local) {
  return zone_offset(local, [](const std::time_t& seconds, std::tm& utc) {
    return gmtime_s(&utc, &seconds) == 0;
  });
}

std::string_view console_block_glyph(unsigned code_page) {
  return code_page == CP_UTF8 ? "\xE2\x96\xA0" : "\xFE";
}

WindowsConsole::WindowsConsole() {
  out_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // A file or a pipe has no console mode. In UTF-8 where the console's
  // output code page is 65001.
  const bool console =
      out_ != nullptr && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(out_, &mode) != 0;
  const UINT code_page = GetConsoleOutputCP();
  set_up(console_block_glyph(code_page), code_page == CP_UTF8, console);
}

WindowsConsole::~WindowsConsole() { flush(); }

void WindowsConsole::clear_screen() {
  if (!screen()) return;
  flush();
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(out_, &screen)) return;
  const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterA(out_, ' ', cells, home, &done);
  FillConsoleOutputAttribute(out_, screen.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(out_, home);
}

void WindowsConsole::put(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // Output is a courtesy: a reader that went away loses the rest.
    if (!WriteFile(out_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      break;
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace kovran
