/*
 * Splits the raw bytes of KOVRAN.CFG into lines and words a warning for what looks wrong in them.
 * split_config_lines() comes first, since the other steps work on its ConfigLines.
 * check_config_lines() then goes through the fixed lines, choosing a check by the kind that
 * kConfigFields gives the line, and read_settings_lines() takes the lines after them into a
 * Settings. The checks append to one warnings vector passed by reference and get their format from
 * config_warning(). keeping_days_refusal() speaks for the line on which check_number()
 * deliberately stays silent.
 */
#include "run/config_check.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/path.h"
#include "run/config_table.h"
#include "style/color_name.h"
#include "web/atom_feed.h"

namespace kovran {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bounds the walk over kConfigFields: a file may hold more lines than that table describes.
constexpr std::size_t kFieldCount = kFixedLines;

// The cast matters where plain char is signed: a byte such as 0xC3 of a UTF-8 letter would be
// negative there, so below 0x20, and count as a control character.
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string quoted(std::string_view text) { return quoted_config_text(text); }

std::string warning(std::size_t line_number, std::string_view field, std::string_view text) {
  return config_warning(line_number, field, text);
}

// The folder a path would be created in: "" for a bare name.
std::string folder_of(const std::string& path) {
  // Comparing with the whole path tells a bare name from a file in the root: "/NEWS.ASC" differs
  // from its file name and gives "/", while "NEWS.ASC" equals it and gives "".
  return file_name_of(path) == path ? std::string() : directory_of(path);
}

// A ';' or '#' at the start or after a blank, with text after it: a
// comment, as other programs' configuration files allow.
bool has_comment(std::string_view text) {
  // In "NEWS.ANS\t; ANSI one" the ';' follows a tab and has text after it, so it counts. In
  // "NEWS;1" it follows a letter, and in "NEWS #" nothing comes after the marker, so neither does.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ';' && text[i] != '#') continue;
    if (i > 0 && text[i - 1] != ' ' && text[i - 1] != '\t') continue;
    // A marker in last place needs no bounds test: searching from the end of the text gives npos.
    const std::size_t rest = text.find_first_not_of(" \t", i + 1);
    if (rest != std::string_view::npos) return true;
  }
  return false;
}

// The checks do not exclude each other, so one path can draw up to four warnings, in the order of
// the code. None of them alters the text.
void check_path(std::vector<std::string>& warnings, std::size_t line_number, std::string_view field,
                const std::string& text,
                const std::function<bool(const std::string& folder)>& folder_exists) {
  // This also guards front() and back() below, which need at least one character.
  if (text.empty()) return;
  const std::string shown = quoted(text);
  // Only spaces are looked for here; a tab at either end is reported by the control character
  // check that follows.
  if (text.front() == ' ' || text.back() == ' ') {
    warnings.push_back(warning(line_number, field,
                               shown + " begins or ends with blanks; they are kept as part of "
                                       "the path."));
  }
  for (const char c : text) {
    if (!is_control(c)) continue;
    warnings.push_back(warning(line_number, field,
                               shown + " holds a tab or another control character; it is kept "
                                       "as part of the path."));
    // One warning covers the line, however many control characters it holds.
    break;
  }
  if (has_comment(text)) {
    warnings.push_back(warning(line_number, field,
                               shown + " looks like a path with a comment; there are no "
                                       "comments, so the whole line is the path."));
  }
  const std::string folder = folder_of(text);
  if (!folder_exists(folder)) {
    const std::string where =
        folder.empty() ? std::string("the working directory") : "the folder " + quoted(folder);
    warnings.push_back(
        warning(line_number, field, where + " does not exist; the path is used as it is."));
  }
}

// An empty text is blank too, since the search finds nothing in it.
bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string::npos; }

void check_board_name(std::vector<std::string>& warnings, std::size_t line_number,
                      std::string_view field, const std::string& text) {
  // An empty name passes here, because none_of is true for an empty range.
  if (std::none_of(text.begin(), text.end(), is_control)) return;
  warnings.push_back(warning(line_number, field,
                             quoted(text) + " holds a tab or another control character; it "
                                            "shows as ?."));
}

// Line numbers count from 1 and table rows from 0, hence each - 1. The assertion below stops the
// build when a row moves in kConfigFields and these numbers no longer point at the feed and the
// board name.
constexpr std::size_t kFeedLine = 17;
constexpr std::size_t kBoardNameLine = 18;
static_assert(kConfigFields[kFeedLine - 1].kind == FieldKind::web_file &&
              kConfigFields[kBoardNameLine - 1].kind == FieldKind::board_name);

// The feed's title and author are the board's name.
void check_feed_title(std::vector<std::string>& warnings, const ConfigLines& config) {
  const auto line = [&](std::size_t number) {
    return number <= config.lines.size() ? config.lines[number - 1] : std::string();
  };
  if (is_blank(line(kFeedLine)) || !is_blank(line(kBoardNameLine))) return;
  warnings.push_back(warning(kBoardNameLine, kConfigFields[kBoardNameLine - 1].name,
                             "the feed of line 17 needs the board's name for its title; \"News\" "
                             "is used."));
}

void check_web_address(std::vector<std::string>& warnings, std::size_t line_number,
                       std::string_view field, const std::string& text) {
  // A blank line means that no address is given, which is allowed.
  if (is_blank(text) || is_web_address(text)) return;
  warnings.push_back(warning(line_number, field,
                             quoted(text) + " is not an absolute http or https address; the "
                                            "feed has no links."));
}

// A setting in one of lines 1 to 19 is that line's field: settings begin
// at line 20, whatever the lines before them hold.
void check_not_a_setting(std::vector<std::string>& warnings, const ConfigField& field,
                         const std::string& text) {
  // Both tests are needed: "news=today.asc" has the form of a setting, but no setting is called
  // "news", so it stays an ordinary path without a warning.
  const SettingLine line = split_setting_line(text);
  if (line.form != SettingLine::Form::setting || find_setting(line.name) == nullptr) return;
  warnings.push_back(warning(field.line, field.name,
                             quoted(text) +
                                 " looks like a setting, but settings begin at line "
                                 "20; it is taken as the " +
                                 std::string(field.name) + "."));
}

void check_flag(std::vector<std::string>& warnings, std::size_t line_number, std::string_view field,
                const std::string& text) {
  if (text.empty()) return;  // an empty flag is off, as intended
  const char first = text.front();
  // Only the first character decides, so "y" and "no" pass while " Yes" is reported for its
  // leading blank.
  if (first == 'Y' || first == 'y' || first == 'N' || first == 'n') return;
  warnings.push_back(warning(line_number, field,
                             quoted(text) + " does not begin with Y, y, N or n; off is used."));
}

// Works in two steps: how the text reads as a number, then whether the value suits the kind of
// field. A line can fail both: "-40000 x" as a foreground gets one warning for its text and its
// size, and another because -32768 is no colour.
void check_number(std::vector<std::string>& warnings, std::size_t line_number,
                  std::string_view field, FieldKind kind, const std::string& text) {
  const NumberReading reading = read_number(text);
  // A run stops on such a line 6 rather than use 0: keeping_days_refusal().
  if (kind == FieldKind::days && reading.start != NumberReading::Start::number) return;
  const std::string shown = quoted(text);
  switch (reading.start) {
    // This form covers an empty line and one of blanks alone; the text itself tells which wording
    // fits.
    case NumberReading::Start::empty:
      warnings.push_back(warning(line_number, field,
                                 text.empty() ? std::string("the line is empty; 0 is used.")
                                              : shown + " holds only blanks; 0 is used."));
      break;
    case NumberReading::Start::no_digits:
      warnings.push_back(warning(line_number, field, shown + " has no number; 0 is used."));
      break;
    case NumberReading::Start::not_first:
      warnings.push_back(
          warning(line_number, field, shown + " does not begin with a number; 0 is used."));
      break;
    case NumberReading::Start::number:
      // Both faults go into one sentence, joined by "and", so that the value used is named once. A
      // number with neither draws nothing.
      if (reading.text_after || reading.beyond) {
        std::string problem = shown;
        if (reading.text_after) problem += " has text after the number";
        if (reading.text_after && reading.beyond) problem += " and";
        if (reading.beyond) problem += " is beyond -32768..32767";
        problem += "; " + std::to_string(reading.value) + " is used.";
        warnings.push_back(warning(line_number, field, problem));
      }
      break;
  }

  const int value = reading.value;
  const std::string number = std::to_string(value);
  switch (kind) {
    case FieldKind::days:
      // Zero passes without a warning; only values below it are reported.
      if (value < 0) {
        warnings.push_back(warning(line_number, field,
                                   number + " is below 0; every article of earlier runs is "
                                            "deleted."));
      }
      break;
    case FieldKind::foreground:
      // The test of reading.start keeps this hint off lines that hold no number: those were
      // already told that 0 is used.
      if (value == 0 && reading.start == NumberReading::Start::number) {
        warnings.push_back(warning(line_number, field,
                                   "colour 0 is shown as white, as 15 is: black text cannot be "
                                   "chosen."));
      }
      if (value < 0 || value > 15) {
        // The colour name comes from the out-of-range value itself, so the message follows
        // foreground_name(): 16 gives "white is used".
        std::string text_of = "colour " + number + " is not one of 0-15; ";
        text_of += foreground_name(value);
        warnings.push_back(warning(line_number, field, text_of + " is used."));
      }
      break;
    case FieldKind::background:
      // Backgrounds stop at 7 and have no hint for 0, which is an ordinary choice here.
      if (value < 0 || value > 7) {
        std::string text_of = "colour " + number + " is not one of 0-7; ";
        text_of += background_name(value);
        warnings.push_back(warning(line_number, field, text_of + " is used."));
      }
      break;
    case FieldKind::bar_style:
      if (value < 0 || value > 7) {
        warnings.push_back(
            warning(line_number, field,
                    "style " + number + " is not one of 0-7; the double-line default is used."));
      }
      break;
    // These kinds have no numeric range to test. Naming them instead of writing a default lets a
    // compiler that checks enum switches point out a kind added later.
    case FieldKind::path:
    case FieldKind::flag:
    case FieldKind::web_file:
    case FieldKind::board_name:
    case FieldKind::web_address:
    case FieldKind::color_codes:
    case FieldKind::more_prompt_code:
    case FieldKind::header:
      break;
  }
}

}  // namespace

// Gives at most one note. Its text ends with a line end, as the warnings do, so a caller can print
// either as it stands.
std::vector<std::string> config_form_notes(const ConfigLines& config) {
  switch (config.form) {
    case ConfigLines::Form::plain:
      break;
    case ConfigLines::Form::utf8_marked:
      return {
          "Note: KOVRAN.CFG begins with a UTF-8 byte order mark, which is no part of line 1.\n"};
    case ConfigLines::Form::utf16:
      return {
          "Note: KOVRAN.CFG is UTF-16, with a byte order mark; it is read as the text it "
          "holds.\n"};
  }
  return {};
}

std::string config_warning(std::size_t line_number, std::string_view field, std::string_view text) {
  std::string message = "Warning: KOVRAN.CFG line " + std::to_string(line_number);
  if (!field.empty()) {
    message += " (";
    message += field;
    message += ")";
  }
  message += ": ";
  message += text;
  message += "\n";
  return message;
}

namespace {

// UTF-16 after its byte order mark, as UTF-8; a lone surrogate gives
// U+FFFD, an odd last byte is dropped.
std::string utf16_to_utf8(std::string_view bytes, bool little_endian) {
  // Reads two bytes, so the caller must make sure that at + 1 is inside the text. Going through
  // unsigned char keeps a byte such as 0xD8 from becoming negative before the shift.
  const auto unit = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return little_endian ? char32_t(first | (second << 8)) : char32_t((first << 8) | second);
  };
  std::string text;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    char32_t c = unit(at);
    // A high half is joined only if a whole second unit follows, which needs bytes up to at + 3.
    if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        // Together with the loop's own step this passes over four bytes; otherwise the low half
        // would be read again as a lone one.
        at += 2;
      }
    }
    text += utf8_of(c);  // a lone surrogate becomes U+FFFD
  }
  return text;
}

}  // namespace

ConfigLines split_config_lines(std::string_view bytes) {
  ConfigLines config;
  // Must live until the end of the function: for UTF-16, bytes becomes a view into it.
  std::string decoded;
  // substr() stops at the end of the text, so a file shorter than the mark simply does not match.
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
    config.form = ConfigLines::Form::utf8_marked;
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    decoded = utf16_to_utf8(bytes.substr(2), bytes[0] == '\xFF');
    bytes = decoded;
    config.form = ConfigLines::Form::utf16;
  }
  // Searched after decoding, because in UTF-16 a byte 0x1A can be half of some other character.
  if (const std::size_t end = bytes.find('\x1a'); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
  }
  std::string line;
  for (const char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      config.lines.push_back(std::move(line));
      // A moved-from string has no guaranteed content, so it is emptied before the next line is
      // gathered.
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // A last line without LF counts only if it holds something: "a\nb" gives two lines, "a\n" gives
  // one and no empty second.
  if (!line.empty()) config.lines.push_back(std::move(line));
  return config;
}

std::optional<std::string> keeping_days_refusal(const ConfigLines& config) {
  constexpr std::size_t kDaysLine = 6;
  static_assert(kConfigFields[kDaysLine - 1].kind == FieldKind::days);
  // This guards the index below and leaves a short file to the warning of check_config_lines().
  if (config.lines.size() < kDaysLine) return std::nullopt;
  const std::string& text = config.lines[kDaysLine - 1];
  if (read_number(text).start == NumberReading::Start::number) return std::nullopt;
  return "KOVRAN.CFG line 6 (" + std::string(kConfigFields[kDaysLine - 1].name) +
         ") must begin with a number: " + quoted(text) +
         "; the run stops before it writes anything.\n";
}

std::vector<std::string> check_config_lines(
    const ConfigLines& config,
    const std::function<bool(const std::string& folder)>& folder_exists) {
  std::vector<std::string> warnings;
  // Lines beyond the fixed ones are not looked at here, and a short file ends the loop early.
  const std::size_t present = std::min(config.lines.size(), kFieldCount);
  for (std::size_t i = 0; i < present; ++i) {
    const ConfigField& field = kConfigFields[i];
    const std::string& text = config.lines[i];
    switch (field.kind) {
      case FieldKind::path:
        check_path(warnings, field.line, field.name, text, folder_exists);
        break;
      case FieldKind::web_file:
        // Only blanks: that file is not made, as when the line is empty.
        if (!is_blank(text)) check_path(warnings, field.line, field.name, text, folder_exists);
        break;
      case FieldKind::board_name:
        check_board_name(warnings, field.line, field.name, text);
        check_feed_title(warnings, config);
        break;
      case FieldKind::web_address:
        check_web_address(warnings, field.line, field.name, text);
        break;
      case FieldKind::flag:
        check_flag(warnings, field.line, field.name, text);
        break;
      case FieldKind::days:
      case FieldKind::foreground:
      case FieldKind::background:
      case FieldKind::bar_style:
        check_number(warnings, field.line, field.name, field.kind, text);
        break;
      case FieldKind::color_codes:
      case FieldKind::more_prompt_code:
      case FieldKind::header:
        break;  // no row of lines 1 to 19
    }
    // Runs for each fixed line whatever its kind, after the kind's own check, so its warning
    // stands last for that line.
    check_not_a_setting(warnings, field, text);
  }
  // Only the required lines are missed; the fixed lines after them may be absent. With 12 lines
  // present, first_missing is 13 and its name is in row 12 of the table.
  if (present < kRequiredLines) {
    const std::size_t first_missing = present + 1;
    warnings.push_back(warning(first_missing, kConfigFields[present].name,
                               first_missing == kRequiredLines
                                   ? "the file ends before this line; this field is empty."
                                   : "the file ends before this line; this field and the ones "
                                     "after it are empty."));
  }
  // A feed in a file that ends before the board's name.
  if (present == kBoardNameLine - 1) check_feed_title(warnings, config);
  return warnings;
}

SettingsRead read_settings_lines(const ConfigLines& config, Settings& settings) {
  SettingsRead read;
  // 0 means not named yet, which no real line number can be. Unlike read.taken, this is set even
  // if the value is refused, so a later line with the same name is ignored either way.
  std::array<std::size_t, kSettingCount> given{};  // the first line that names each
  // Warnings by line, so that those of a setting taken late stand at its line.
  std::vector<std::pair<std::size_t, std::string>> warnings;
  // The header is judged by the more-prompt code that a run blanks when it
  // reads the header back, wherever the two lines stand: it is taken last.
  struct Late {
    const ConfigField* field = nullptr;
    std::size_t row = 0;
    std::size_t line_number = 0;
    std::string value;
  };
  std::optional<Late> header;
  const auto take = [&](const ConfigField& field, std::size_t row, std::size_t line_number,
                        std::string_view value) {
    // Being taken and having problems are handled apart, so a value can be used and still draw
    // warnings.
    const SettingTaken taken = take_setting(field, value, settings);
    if (taken.taken) read.taken[row] = line_number;
    for (const std::string& problem : taken.problems) {
      warnings.emplace_back(line_number, config_warning(line_number, "", problem));
    }
  };
  // Index kFixedLines is the line right after the fixed ones; a shorter file gives no turns and
  // leaves settings untouched.
  for (std::size_t i = kFixedLines; i < config.lines.size(); ++i) {
    const std::size_t line_number = i + 1;
    const std::string& text = config.lines[i];
    const SettingLine line = split_setting_line(text);
    const auto warn = [&](const std::string& problem) {
      warnings.emplace_back(line_number, config_warning(line_number, "", problem));
    };
    // Each continue goes on to the next line of the file; only the setting form reaches the code
    // below the switch.
    switch (line.form) {
      case SettingLine::Form::ignored:
        continue;
      case SettingLine::Form::no_equals:
        warn(quoted(text) + " is not a setting (name = value); it is ignored.");
        continue;
      case SettingLine::Form::no_name:
        warn(quoted(text) + " has no setting name before the =; it is ignored.");
        continue;
      case SettingLine::Form::setting:
        break;
    }
    const ConfigField* field = find_setting(line.name);
    if (field == nullptr) {
      std::string problem = "unknown setting " + quoted_config_text(line.name, '\'');
      if (const ConfigField* meant = nearest_setting(line.name); meant != nullptr) {
        problem += "; did you mean '" + std::string(meant->name) + "'?";
      } else {
        problem += "; the settings are";
        // Gives 'a', 'b' and 'c': a comma before the names in between, "and" before the last.
        for (std::size_t k = 0; k < kSettingCount; ++k) {
          problem += k == 0 ? " '" : k + 1 == kSettingCount ? " and '" : ", '";
          problem += kSettingFields[k].name;
          problem += "'";
        }
        problem += ".";
      }
      warn(problem);
      continue;
    }
    // Relies on find_setting() returning a pointer into kSettingFields; the distance from its
    // start is the row that given and read.taken share.
    const auto row = static_cast<std::size_t>(field - kSettingFields.data());
    if (given[row] != 0) {
      const std::string first = std::to_string(given[row]);
      warn("'" + std::string(field->name) + "' is given twice, on lines " + first + " and " +
           std::to_string(line_number) + "; line " + first + " counts, this one is ignored.");
      continue;
    }
    // Noted before the value is looked at, so a second header line is also caught as a repeat
    // while the first one still waits.
    given[row] = line_number;
    if (field->kind == FieldKind::header) {
      // The value is copied because `line` ends with this turn of the loop.
      header = Late{field, row, line_number, std::string(line.value)};
      continue;
    }
    take(*field, row, line_number, line.value);
  }
  if (header) take(*header->field, header->row, header->line_number, header->value);
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line_number, text] : warnings) read.warnings.push_back(std::move(text));
  return read;
}

}  // namespace kovran
