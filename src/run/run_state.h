// Everything one run knows, in one place. The driver owns it and hands
// each step the parts that step uses; nothing is kept between runs but the
// bulletins.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/newspaper.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "run/config.h"
#include "run/options.h"

namespace kovran {

struct RunState {
  RunState(FileSystem& fs, Console& out, Clock& time) : files(fs), console(out), clock(time) {}

  FileSystem& files;
  Console& console;
  Clock& clock;

  // How long the run waits, in all, for locks that other runs hold
  // (--wait), and since when it has waited, by the clock's steady time.
  std::chrono::seconds lock_wait = kDefaultWait;
  std::optional<std::chrono::milliseconds> waiting_since;

  // Command line.
  bool posting = false;      // a posting run
  std::string article_path;  // the article file

  PostingStamp stamp;

  // KOVRAN.CFG as read; the bulletin paths, the colour sequences and the
  // bar style are handed to the newspaper they shape.
  Configuration config;

  // Files.
  std::unique_ptr<FileLock> lock;                         // KOVRAN.LCK
  std::vector<std::unique_ptr<FileLock>> bulletin_locks;  // the bulletins' folders
  std::unique_ptr<ReadableFile> article_file;
  std::vector<std::string> extra_info;  // the chunks of XTRAINFO.TXT shown under the header
  Newspaper newspaper;
};

}  // namespace kovran
