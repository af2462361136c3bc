// KOVRAN.CFG: fifteen lines in a fixed order, no keys, no comments, four
// more for the web edition that may be left out, and from line 20 on
// settings by name.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulletin/newspaper.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/config_table.h"
#include "style/color.h"

namespace kovran {

// KOVRAN.CFG as a run takes it.
struct Configuration {
  Settings settings;
  // For each row of kSettingFields, the line its value came from; 0 where
  // the default stands.
  std::array<std::size_t, kSettingCount> setting_lines{};
  std::vector<std::string> warnings;  // each a whole console line, in line order
  std::vector<std::string> notes;     // for --check only: how the file was read
  Status failure;                     // a folder the warnings could not look at
  Status refusal;                     // a line a run cannot go on with (keeping_days_refusal())
};

// Tells whether the folder a path would be created in exists ("" = the
// working directory).
using FolderExists = std::function<bool(const std::string& folder)>;

// The settings and the warnings that the bytes of KOVRAN.CFG give. A line
// that is missing leaves its field empty. Each line is one field whatever
// its length; only its line end is removed, and a UTF-8 byte order mark at
// the very start, which is noted; UTF-16 with its byte order mark is read
// as the text it holds, also noted.
Configuration read_configuration(std::string_view bytes, const FolderExists& folder_exists);

// The bytes of KOVRAN.CFG in the working directory. Only a file, or a pipe
// where `pipes` allows one, is read.
Result<std::string> read_config_file(FileSystem& files, bool pipes = true);

// Reads KOVRAN.CFG from the working directory, as read_config_file() does;
// its warnings look at the folders the bulletins would be written in.
Result<Configuration> load_configuration(FileSystem& files, bool pipes = true);

// The colour sequences of the four elements of the ANSI bulletin.
ColorSequences color_sequences(const Settings& settings);

// Hands `paper` what the settings say of it: the paths of the bulletins,
// the web page and the feed, the colours, how an article asks for colours,
// the bar style, the board's name and address. The one place where a setting reaches the newspaper,
// for a run, a preview and --check alike.
void configure_newspaper(const Settings& settings, Newspaper& paper);

// XTRAINFO.TXT as the header block shows it.
struct ExtraInfo {
  std::vector<std::string> chunks;     // at most four, each as read
  std::optional<std::string> warning;  // when the file holds more than they show
};

// Reads XTRAINFO.TXT from the working directory, converted from UTF-8 when
// it is, which `console`, if given, is told, and counts what the four
// chunks leave out. Only a file, or a pipe where `pipes` allows one, is
// read. A line that would read back as an article's first line, once the
// more-prompt code `more_prompt_code` in it is blanked, gets a blank at its end.
Result<ExtraInfo> read_extra_info(FileSystem& files, Console* console,
                                  std::string_view more_prompt_code, bool pipes = true);

// XTRAINFO.TXT could not be opened while line 3 asks for it. The message
// says what "not found" would; any other cause is shown as its reason.
Status extra_info_missing(const Status& cause);

}  // namespace kovran
