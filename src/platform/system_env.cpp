#include "platform/system_env.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <ctime>

#include "platform/cp437.h"
#include "platform/terminal_safe.h"

namespace kovran {

LocalTime SystemClock::now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  LocalTime result;
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  return result;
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
  block_ = block_glyph(previous != nullptr ? nl_langinfo(CODESET) : "");
  utf8_ = block_ != "\xFE";
  std::setlocale(LC_CTYPE, "C");
  terminal_ = isatty(STDOUT_FILENO) != 0;
}

StdoutConsole::~StdoutConsole() { flush(); }

void StdoutConsole::clear_screen() {
  if (!terminal_) return;
  // The one control sequence the console writes itself.
  pending_ += "\x1b[2J\x1b[H";
  flush();
}

void StdoutConsole::write(std::string_view text) {
  // Gathered here rather than by stdio: a big run writes a few hundred
  // thousand short pieces, and each call into stdio costs more than the
  // bytes.
  // A long text, such as a path of megabytes, goes out in pieces rather
  // than through a copy of its own size; no piece ends inside a character.
  while (text.size() > kPendingLimit) {
    std::size_t cut = kPendingLimit;
    while (cut > kPendingLimit - 4 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
      --cut;
    }
    append_terminal_safe(pending_, text.substr(0, cut), utf8_);
    text.remove_prefix(cut);
    flush();
  }
  append_terminal_safe(pending_, text, utf8_);
  if (terminal_ || pending_.size() >= kPendingLimit) flush();
}

void StdoutConsole::write_cp437(std::string_view text) {
  if (utf8_) {
    write(cp437_to_utf8(text));
  } else {
    write(text);
  }
}

void StdoutConsole::flush() {
  std::fwrite(pending_.data(), 1, pending_.size(), stdout);
  pending_.clear();
  std::fflush(stdout);
}

void StdoutConsole::write_block() {
  pending_ += block_;
  if (terminal_) flush();
}

void StdoutConsole::write_progress(std::string_view text) {
  // Gathered as one piece: a big run prints a progress line per article.
  if (text.size() >= kPendingLimit) {
    Console::write_progress(text);
    return;
  }
  pending_ += ' ';
  pending_ += block_;
  pending_ += ' ';
  append_terminal_safe(pending_, text, utf8_);
  if (terminal_ || pending_.size() >= kPendingLimit) flush();
}

}  // namespace kovran
