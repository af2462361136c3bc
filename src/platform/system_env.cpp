/*
 * Takes the time and zone from the C library and writes console output to stdout. The console's
 * constructor asks the environment's locale for its character set, picks the block glyph from it
 * and hands the outcome to set_up(); later output leaves through put().
 */
#include "platform/system_env.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace kovran {

LocalTime SystemClock::now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  LocalTime result;
  // tm_year counts from 1900 and tm_mon from 0: 126 and 11 become 2026 and 12.
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  return result;
}

int SystemClock::utc_offset(const LocalTime& local) {
  return zone_offset(local, [](const std::time_t& seconds, std::tm& utc) {
    return gmtime_r(&seconds, &utc) != nullptr;
  });
}

std::string_view block_glyph(std::string_view codeset) {
  if (codeset == "UTF-8" || codeset == "utf-8" || codeset == "utf8" || codeset == "UTF8") {
    return "\xE2\x96\xA0";
  }
  return "\xFE";
}

StdoutConsole::StdoutConsole() {
  // Only the character type matters; the rest of the program stays in the
  // "C" locale, so nothing else depends on the machine's settings.
  const char* previous = std::setlocale(LC_CTYPE, "");
  // The character set must be read before the locale goes back to "C". The glyph is a view of a
  // literal, so it outlives whatever setlocale() does to nl_langinfo()'s string.
  const std::string_view block = block_glyph(previous != nullptr ? nl_langinfo(CODESET) : "");
  std::setlocale(LC_CTYPE, "C");
  set_up(block, block != "\xFE", isatty(STDOUT_FILENO) != 0);
}

// Flushed here because a virtual call from the base class's destructor would no longer reach this
// put().
StdoutConsole::~StdoutConsole() { flush(); }

void StdoutConsole::clear_screen() {
  if (screen()) write_own("\x1b[2J\x1b[H");
}

void StdoutConsole::put(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace kovran
