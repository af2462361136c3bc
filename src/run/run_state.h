// Everything one run knows, in one place. Each operation of the run takes
// it by reference; nothing is kept between runs but the bulletins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "style/bar_style.h"

namespace kovran {

inline constexpr std::string_view kVersionInfo = "Kovran Version 1.10";
inline constexpr std::string_view kConfigName = "KOVRAN.CFG";
inline constexpr std::string_view kExtraInfoName = "XTRAINFO.TXT";
inline constexpr std::string_view kLockName = "KOVRAN.LCK";
inline constexpr std::string_view kAsciiTempName = "NEWSTEMP.ASC";
inline constexpr std::string_view kAnsiTempName = "NEWSTEMP.ANS";

// The fifteen lines of KOVRAN.CFG, as written there.
struct Configuration {
  std::string ascii_pathname;
  std::string ansi_pathname;
  std::string extra_info;
  std::string clear_screen;
  std::string more_prompt;
  std::string keeping_days;
  std::string bar_foreground;
  std::string bar_background;
  std::string headline_foreground;
  std::string headline_background;
  std::string datetime_foreground;
  std::string datetime_background;
  std::string article_foreground;
  std::string article_background;
  std::string bar_t;
};

struct ColorSequences {
  std::string bar_colors;
  std::string headline_colors;
  std::string datetime_colors;
  std::string article_colors;  // also the notice text and the more-prompt line
};

enum class Kind { ascii, ansi };

// One bulletin of the pair and the files that make its new version.
struct Bulletin {
  explicit Bulletin(Kind k) : kind(k) {}

  Kind kind;
  std::string pathname;                 // from the configuration
  std::string temp_name;                // NEWSTEMP.ASC or NEWSTEMP.ANS
  std::unique_ptr<ReadableFile> old;    // the previous bulletin, when there is one
  std::unique_ptr<DosTextWriter> temp;  // the new bulletin being written
  int number_copied = 0;                // articles carried over
  bool publishable = true;              // false once its new version is known to be wrong
};

struct RunState {
  RunState(FileSystem& fs, Console& out) : files(fs), console(out) {}

  FileSystem& files;
  Console& console;

  // Command line.
  bool adding = false;   // a posting run
  std::string filename;  // the article file

  // The posting stamp; `today` is the same moment with its full year.
  LocalTime today;
  std::string current_date;  // MM/DD/YY
  std::string current_time;  // HH:MM

  // Configuration and what is derived from it.
  Configuration config;
  std::int16_t keepdays = 0;
  std::int16_t bar_type = 0;
  bool extra_lines = false;
  bool clear_scrn = false;
  bool more_prmpt = false;
  ColorSequences colors;
  BarStyle bar;

  // Files.
  std::unique_ptr<FileLock> lock;
  std::unique_ptr<ReadableFile> newarticle;
  std::vector<std::string> extra_info;  // the chunks of XTRAINFO.TXT shown under the header
  Bulletin ascii{Kind::ascii};
  Bulletin ansi{Kind::ansi};
};

}  // namespace kovran
