#include "platform/windows_system_env.h"

#include <windows.h>

#include "platform/cp437.h"
#include "platform/terminal_safe.h"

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

std::string_view console_block_glyph(unsigned code_page) {
  return code_page == CP_UTF8 ? "\xE2\x96\xA0" : "\xFE";
}

WindowsConsole::WindowsConsole() {
  out_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // A file or a pipe has no console mode.
  console_ = out_ != nullptr && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(out_, &mode) != 0;
  const UINT code_page = GetConsoleOutputCP();
  utf8_ = code_page == CP_UTF8;
  block_ = console_block_glyph(code_page);
}

WindowsConsole::~WindowsConsole() { flush(); }

void WindowsConsole::clear_screen() {
  if (!console_) return;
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

void WindowsConsole::write(std::string_view text) {
  append_terminal_safe(buffer_, text, utf8_);
  if (console_ || buffer_.size() >= kPendingLimit) flush();
}

void WindowsConsole::write_cp437(std::string_view text) {
  if (utf8_) {
    write(cp437_to_utf8(text));
  } else {
    write(text);
  }
}

void WindowsConsole::write_block() {
  buffer_ += block_;
  if (console_) flush();
}

void WindowsConsole::write_progress(std::string_view text) {
  // Gathered as one piece: a big run prints a progress line per article.
  buffer_ += ' ';
  buffer_ += block_;
  buffer_ += ' ';
  append_terminal_safe(buffer_, text, utf8_);
  if (console_ || buffer_.size() >= kPendingLimit) flush();
}

void WindowsConsole::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    DWORD put = 0;
    // Output is a courtesy: a reader that went away loses the rest.
    if (!WriteFile(out_, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) || put == 0) {
      break;
    }
    rest.remove_prefix(put);
  }
  buffer_.clear();
}

}  // namespace kovran
