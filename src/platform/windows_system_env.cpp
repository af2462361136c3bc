#include "platform/windows_system_env.h"

#include <windows.h>

#include <chrono>
#include <ctime>

#include "platform/cp437.h"

// Arguments reach the program as they were typed, as on a DOS or Windows
// command line: "*.TXT" is not expanded to the names it matches.
extern "C" {
int _dowildcard = 0;  // NOLINT(bugprone-reserved-identifier): the C runtime's switch
}

namespace kovran {

namespace {

// Minutes between two broken-down times.
long minutes_between(const std::tm& later, const std::tm& earlier) {
  namespace chrono = std::chrono;
  const auto days = [](const std::tm& t) {
    return chrono::sys_days(chrono::year(t.tm_year + 1900) /
                            chrono::month(static_cast<unsigned>(t.tm_mon + 1)) /
                            chrono::day(static_cast<unsigned>(t.tm_mday)))
        .time_since_epoch()
        .count();
  };
  return (days(later) - days(earlier)) * 1440L + (later.tm_hour - earlier.tm_hour) * 60L +
         (later.tm_min - earlier.tm_min);
}

}  // namespace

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
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_isdst = -1;  // the zone's rules tell whether summer time was in force
  const std::time_t seconds = std::mktime(&fields);
  std::tm utc{};
  if (seconds == static_cast<std::time_t>(-1) || gmtime_s(&utc, &seconds) != 0) return 0;
  return static_cast<int>(minutes_between(fields, utc));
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
  buffer_ += text;
  if (console_ || buffer_.size() >= kPendingLimit) flush();
}

void WindowsConsole::write_cp437(std::string_view text) {
  if (utf8_) {
    write(cp437_to_utf8(text));
  } else {
    write(text);
  }
}

void WindowsConsole::write_block() { write(block_); }

void WindowsConsole::write_progress(std::string_view text) {
  // Gathered as one piece: a big run prints a progress line per article.
  buffer_ += ' ';
  buffer_ += block_;
  buffer_ += ' ';
  buffer_ += text;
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
