// Everything one run knows, in one place. The driver owns it and hands
// each step the parts that step uses; nothing is kept between runs but the
// bulletins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bulletin/newspaper.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/config_check.h"

namespace kovran {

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

struct RunState {
  RunState(FileSystem& fs, Console& out) : files(fs), console(out) {}

  FileSystem& files;
  Console& console;

  // Command line.
  bool adding = false;   // a posting run
  std::string filename;  // the article file

  PostingStamp stamp;

  // Configuration and what is derived from it; the colour sequences and
  // the bar style live with the newspaper they shape.
  Configuration config;
  ConfigLines config_lines;  // KOVRAN.CFG as read, for its warnings
  std::int16_t keepdays = 0;
  std::int16_t bar_type = 0;
  bool extra_lines = false;
  bool clear_scrn = false;
  bool more_prmpt = false;

  // Files.
  std::unique_ptr<FileLock> lock;                         // KOVRAN.LCK
  std::vector<std::unique_ptr<FileLock>> bulletin_locks;  // the bulletins' folders
  std::unique_ptr<ReadableFile> newarticle;
  std::vector<std::string> extra_info;  // the chunks of XTRAINFO.TXT shown under the header
  Newspaper newspaper;
};

}  // namespace kovran
