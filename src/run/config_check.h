// Warnings about a KOVRAN.CFG that is probably not what its sysop meant:
// lines 1 to 19 have no keys and no comments, so a stray blank, a word
// where a number belongs or a missing line silently changes a setting; the
// settings of lines 20 on may be misspelt, given twice or given a value
// they cannot take. Each warning says what is wrong and which value the
// run uses instead.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/config_table.h"

namespace kovran {

struct ConfigLines {
  enum class Form {
    plain,        // bytes as they are
    utf8_marked,  // began with a UTF-8 byte order mark, which is no part of line 1
    utf16,        // UTF-16 with its byte order mark, as Notepad's "Unicode" saves it
  };
  std::vector<std::string> lines;
  Form form = Form::plain;
};

// Splits the raw bytes of KOVRAN.CFG as the program reads DOS text: CR
// bytes dropped, a Ctrl-Z ends the file, each line is one field whatever
// its length, only its line end removed; a UTF-8 byte order mark (EF BB BF)
// at the very start is removed and noted. A file that begins with the byte
// order mark of UTF-16 (FF FE or FE FF) is taken as the text it holds, in
// UTF-8. Keeps every line (also past 15) so the check can count them.
ConfigLines split_config_lines(std::string_view bytes);

// What --check notes about the file's form, which is no finding: nothing
// for plain bytes.
std::vector<std::string> config_form_notes(const ConfigLines& config);

// "Warning: KOVRAN.CFG line %d (%s): %s\n" for a line that holds one field,
// named by `field`; "Warning: KOVRAN.CFG line %d: %s\n" for a settings
// line, whose warning names the setting itself (`field` empty).
std::string config_warning(std::size_t line_number, std::string_view field, std::string_view text);

// One warning for each probable mistake in lines 1 to 19, in line order.
// folder_exists tells whether the folder a path would be created in exists
// ("" = the working directory). An empty path line is left to the caller.
// Lines 20 on are read_settings_lines()'s.
std::vector<std::string> check_config_lines(
    const ConfigLines& config, const std::function<bool(const std::string& folder)>& folder_exists);

// The line that stops a run when line 6 is there but does not begin with a
// number, such as "l4" for 14 or a blank line: read as 0 keeping days, it
// would drop every article of earlier runs. Nothing when line 6 begins
// with a number or is missing. check_config_lines() gives no warning for
// that line then: this takes its place.
std::optional<std::string> keeping_days_refusal(const ConfigLines& config);

// The settings of lines 20 on, as a run takes them.
struct SettingsRead {
  std::vector<std::string> warnings;  // in line order
  // For each row of kSettingFields, the line its value was taken from; 0
  // when the default stands: not given, or given a value it cannot take.
  std::array<std::size_t, kSettingCount> taken{};
};

// Takes each setting of lines 20 on into `settings` and warns about every
// line that is not one: a line without =, an unknown name (with the name
// probably meant), a setting given again (the first line that gives it
// counts, the later ones are ignored) and a value it cannot take (the
// default stands). Blank lines and comments (; first) are passed over.
SettingsRead read_settings_lines(const ConfigLines& config, Settings& settings);

}  // namespace kovran
