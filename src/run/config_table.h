// KOVRAN.CFG, line by line: what each line holds and where its value goes.
// Lines 1 to 19 hold one field each, in a fixed order; from line 20 on,
// settings are written `name = value`. The loader, the warnings and --check
// all walk this one table, so a new line or setting is one more row (and a
// field of Settings for its value).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/layout.h"
#include "style/color.h"

namespace kovran {

// What a run takes from KOVRAN.CFG.
struct Settings {
  std::string ascii_pathname;
  std::string ansi_pathname;
  bool extra_lines = false;  // XTRAINFO.TXT under the header
  bool clear_screen = false;
  bool more_prompt_line = false;
  std::int16_t keeping_days = 0;
  std::int16_t bar_foreground = 0;
  std::int16_t bar_background = 0;
  std::int16_t headline_foreground = 0;
  std::int16_t headline_background = 0;
  std::int16_t datetime_foreground = 0;
  std::int16_t datetime_background = 0;
  std::int16_t article_foreground = 0;
  std::int16_t article_background = 0;
  std::int16_t bar_style = 0;
  // The web edition; each may be left out.
  std::string page_pathname;
  std::string feed_pathname;
  std::string board_name;
  std::string web_address;
  // The settings of lines 20 on; each stays at today's behaviour unless
  // given.
  ColorCodes color_codes = ColorCodes::ansi;
  std::string more_prompt_code{kDefaultMorePromptCode};  // bytes, caret notation decoded
  std::string header = kovran_header();                  // code page 437, at most 79 characters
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
  // Settings, from line 20 on:
  color_codes,       // ansi or pipe
  more_prompt_code,  // bytes in caret notation, 1 to 16 of them
  header,            // text, at most 79 characters of code page 437
};

// One line of KOVRAN.CFG, or one setting. Its value goes to `text` for a
// path, a text or bytes, to `flag` for a flag, to `codes` for the colour
// codes, and to `number` for every other kind.
struct ConfigField {
  int line = 0;           // 0 for a setting, which may stand on any line from 20 on
  std::string_view name;  // as the README and the warnings name it; a setting's as written
  FieldKind kind = FieldKind::path;
  std::string Settings::*text = nullptr;
  bool Settings::*flag = nullptr;
  std::int16_t Settings::*number = nullptr;
  ColorCodes Settings::*codes = nullptr;

  constexpr bool is_setting() const { return line == 0; }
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

constexpr ConfigField setting_field(std::string_view name, FieldKind kind,
                                    std::string Settings::*to) {
  return {.name = name, .kind = kind, .text = to};
}
constexpr ConfigField setting_field(std::string_view name, ColorCodes Settings::*to) {
  return {.name = name, .kind = FieldKind::color_codes, .codes = to};
}

// Lines after these may be left out: a file of fifteen lines has all it needs.
inline constexpr std::size_t kRequiredLines = 15;
// The lines that hold one field each; settings begin after them.
inline constexpr std::size_t kFixedLines = 19;

// Line 1 first; each of the first kFixedLines rows' line is its place in
// the table. The settings follow, in the order --check shows them.
// clang-format off
inline constexpr std::array<ConfigField, kFixedLines + 3> kConfigFields = {
    path_field(1, "ASCII bulletin", &Settings::ascii_pathname),
    path_field(2, "ANSI bulletin", &Settings::ansi_pathname),
    flag_field(3, "extra information", &Settings::extra_lines),
    flag_field(4, "clear screen", &Settings::clear_screen),
    flag_field(5, "more prompt", &Settings::more_prompt_line),
    number_field(6, "keeping days", FieldKind::days, &Settings::keeping_days),
    number_field(7, "bar foreground", FieldKind::foreground, &Settings::bar_foreground),
    number_field(8, "bar background", FieldKind::background, &Settings::bar_background),
    number_field(9, "headline foreground", FieldKind::foreground, &Settings::headline_foreground),
    number_field(10, "headline background", FieldKind::background, &Settings::headline_background),
    number_field(11, "posting date foreground", FieldKind::foreground, &Settings::datetime_foreground),
    number_field(12, "posting date background", FieldKind::background, &Settings::datetime_background),
    number_field(13, "article foreground", FieldKind::foreground, &Settings::article_foreground),
    number_field(14, "article background", FieldKind::background, &Settings::article_background),
    number_field(15, "bar style", FieldKind::bar_style, &Settings::bar_style),
    text_field(16, "web page", FieldKind::web_file, &Settings::page_pathname),
    text_field(17, "feed", FieldKind::web_file, &Settings::feed_pathname),
    text_field(18, "board name", FieldKind::board_name, &Settings::board_name),
    text_field(19, "web address", FieldKind::web_address, &Settings::web_address),
    setting_field("colour codes", &Settings::color_codes),
    setting_field("more prompt", FieldKind::more_prompt_code, &Settings::more_prompt_code),
    setting_field("header", FieldKind::header, &Settings::header),
};
// clang-format on

inline constexpr std::size_t kSettingCount = kConfigFields.size() - kFixedLines;

// The rows of lines 1 to 19, and those of the settings.
inline constexpr std::span<const ConfigField> kLineFields{kConfigFields.data(), kFixedLines};
inline constexpr std::span<const ConfigField> kSettingFields{kConfigFields.data() + kFixedLines,
                                                             kSettingCount};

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

// A line's text for a message: in quotes, control bytes written as \t or
// \xNN so the console shows them, and cut when very long.
std::string quoted_config_text(std::string_view text, char quote = '"');

// On for a line that begins with Y or y.
bool read_flag(std::string_view text);

// Puts what `text`, the line of `field` (one of lines 1 to 19), says into
// `settings`.
void take_field(const ConfigField& field, std::string_view text, Settings& settings);

// A line from line 20 on, split where it holds a setting.
struct SettingLine {
  enum class Form {
    ignored,    // blank, or a comment: its first character other than blanks is ;
    setting,    // name = value
    no_equals,  // text without =
    no_name,    // nothing but blanks before the =
  };
  Form form = Form::ignored;
  std::string_view name;   // blanks at both ends removed
  std::string_view value;  // blanks at both ends removed
};

// Blanks are spaces and tabs; the first = splits the line.
SettingLine split_setting_line(std::string_view line);

// The setting a name written in any case stands for, inner blanks as the
// table has them; null for none.
const ConfigField* find_setting(std::string_view name);

// The setting an unknown name was probably meant to be: one whose name is
// at most two edits (a letter added, left out or changed) from it, in any
// case, or which begins with it or which it begins with (three letters at
// least); the closest, the first in the table among equals. Null when none.
const ConfigField* nearest_setting(std::string_view name);

// What take_setting() made of a value.
struct SettingTaken {
  bool taken = true;  // false: the value could not be taken, and the default stands
  // Why not, or, for a header that was taken cut or with characters
  // replaced, what became of it: each the rest of a warning after its
  // opening, such as "'colour codes' has no value; the default, ansi, is
  // used.".
  std::vector<std::string> problems;
};

// Takes the value of a setting line, blanks at its ends removed, into
// `settings` (the row's member). A value that cannot be taken leaves the
// default, so that a mistyped setting changes nothing of today's
// bulletins.
SettingTaken take_setting(const ConfigField& field, std::string_view value, Settings& settings);

// The bytes of a more-prompt code written in caret notation: ^@ is 00,
// ^A to ^Z (a letter in either case) 01 to 1A, ^[ 1B, ^\ 1C, ^] 1D, ^_ 1F,
// ^? 7F, ^^ a caret; every other byte is itself. Null when a ^ is followed
// by anything else or by nothing.
std::optional<std::string> decode_caret_notation(std::string_view text);

// The caret notation of `bytes`, as decode_caret_notation() reads it back;
// 1E, which it has no notation for, and every other byte stand for
// themselves.
std::string caret_notation(std::string_view bytes);

// The bytes in hexadecimal, two digits each, blank between: "05 10".
std::string hex_bytes(std::string_view bytes);

// The value a setting has in `settings`, as --check and the warnings show
// it: ansi or pipe, a more-prompt code in caret notation, the header as it
// is (code page 437).
std::string setting_text(const ConfigField& field, const Settings& settings);

}  // namespace kovran
