// KOVRAN.CFG, line by line: what each line holds and where its value goes.
// The loader, the warnings and --check all walk this one table, so a new
// line is one more row (and a field of Settings for its value).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovran {

// What a run takes from KOVRAN.CFG.
struct Settings {
  std::string ascii_pathname;
  std::string ansi_pathname;
  bool extra_lines = false;  // XTRAINFO.TXT under the header
  bool clear_scrn = false;
  bool more_prmpt = false;
  std::int16_t keepdays = 0;
  std::int16_t bar_foreground = 0;
  std::int16_t bar_background = 0;
  std::int16_t headline_foreground = 0;
  std::int16_t headline_background = 0;
  std::int16_t datetime_foreground = 0;
  std::int16_t datetime_background = 0;
  std::int16_t article_foreground = 0;
  std::int16_t article_background = 0;
  std::int16_t bar_type = 0;
  // The web edition; each may be left out.
  std::string page_pathname;
  std::string feed_pathname;
  std::string board_name;
  std::string web_address;
};

// How a line is read, checked and shown.
enum class FieldKind {
  path,         // taken as it stands
  flag,         // on when it begins with Y or y
  days,         // a number of days
  foreground,   // a colour number, 0-15
  background,   // a colour number, 0-7
  bar_style,    // a bar style number, 0-7
  web_file,     // a path that may be empty: then that file is not made
  board_name,   // text, the title of the web page and the feed
  web_address,  // an absolute http or https address
};

// One line of KOVRAN.CFG. Its value goes to `text` for a path, to `flag`
// for a flag, and to `number` for every other kind.
struct ConfigField {
  int line = 0;
  std::string_view name;  // as the README and the warnings name it
  FieldKind kind = FieldKind::path;
  std::string Settings::*text = nullptr;
  bool Settings::*flag = nullptr;
  std::int16_t Settings::*number = nullptr;
};

constexpr ConfigField path_field(int line, std::string_view name, std::string Settings::*to) {
  return {.line = line, .name = name, .kind = FieldKind::path, .text = to};
}
constexpr ConfigField text_field(int line, std::string_view name, FieldKind kind,
                                 std::string Settings::*to) {
  return {.line = line, .name = name, .kind = kind, .text = to};
}
constexpr ConfigField flag_field(int line, std::string_view name, bool Settings::*to) {
  return {.line = line, .name = name, .kind = FieldKind::flag, .flag = to};
}
constexpr ConfigField number_field(int line, std::string_view name, FieldKind kind,
                                   std::int16_t Settings::*to) {
  return {.line = line, .name = name, .kind = kind, .number = to};
}

// Lines after these may be left out: a file of fifteen lines has all it needs.
inline constexpr std::size_t kRequiredLines = 15;

// Line 1 first; each row's line is its place in the table.
// clang-format off
inline constexpr std::array<ConfigField, 19> kConfigFields = {
    path_field(1, "ASCII bulletin", &Settings::ascii_pathname),
    path_field(2, "ANSI bulletin", &Settings::ansi_pathname),
    flag_field(3, "extra information", &Settings::extra_lines),
    flag_field(4, "clear screen", &Settings::clear_scrn),
    flag_field(5, "more prompt", &Settings::more_prmpt),
    number_field(6, "keeping days", FieldKind::days, &Settings::keepdays),
    number_field(7, "bar foreground", FieldKind::foreground, &Settings::bar_foreground),
    number_field(8, "bar background", FieldKind::background, &Settings::bar_background),
    number_field(9, "headline foreground", FieldKind::foreground, &Settings::headline_foreground),
    number_field(10, "headline background", FieldKind::background, &Settings::headline_background),
    number_field(11, "posting date foreground", FieldKind::foreground, &Settings::datetime_foreground),
    number_field(12, "posting date background", FieldKind::background, &Settings::datetime_background),
    number_field(13, "article foreground", FieldKind::foreground, &Settings::article_foreground),
    number_field(14, "article background", FieldKind::background, &Settings::article_background),
    number_field(15, "bar style", FieldKind::bar_style, &Settings::bar_type),
    text_field(16, "web page", FieldKind::web_file, &Settings::page_pathname),
    text_field(17, "feed", FieldKind::web_file, &Settings::feed_pathname),
    text_field(18, "board name", FieldKind::board_name, &Settings::board_name),
    text_field(19, "web address", FieldKind::web_address, &Settings::web_address),
};
// clang-format on

// How a number line reads, and what of it the reading ignores.
struct NumberReading {
  enum class Start { number, empty, no_digits, not_first };
  std::int16_t value = 0;
  Start start = Start::number;
  bool text_after = false;  // something other than blanks after the digits
  bool beyond = false;      // outside the 16-bit range, so stopped at its nearer end
};

// Leading white space, an optional sign, then decimal digits up to the first
// other character; no digits give 0. Values beyond the 16-bit range stop at
// its nearer end, so a huge keeping period stays huge rather than wrapping.
NumberReading read_number(std::string_view text);

// On for a line that begins with Y or y.
bool read_flag(std::string_view text);

// Puts what `text`, the line of `field`, says into `settings`.
void take_field(const ConfigField& field, std::string_view text, Settings& settings);

}  // namespace kovran
