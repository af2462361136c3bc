// The newspaper: the pair of bulletins a run rebuilds, and what every step
// that writes them shares.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/place.h"
#include "platform/version.h"
#include "style/bar_style.h"
#include "style/color.h"

namespace kovran {

inline constexpr std::string_view kVersionInfo = "Kovran Version " KOVRAN_VERSION;

// " -=- Kovran Version 1.10 =-=  -=- " in version 1.10: the header line
// both bulletins open with when KOVRAN.CFG sets none.
inline std::string kovran_header() {
  std::string header(" -=- ");
  header += kVersionInfo;
  header += " =-=  -=- ";
  return header;
}

enum class Kind { ascii, ansi };

// The host's more-prompt code when KOVRAN.CFG sets none: 05 10.
inline constexpr std::string_view kDefaultMorePromptCode = "\x05\x10";

// "ASCII" or "ANSI", as the console names a bulletin.
inline std::string_view kind_name(Kind kind) { return kind == Kind::ascii ? "ASCII" : "ANSI"; }

// One bulletin of the pair and the files that make its new version.
struct Bulletin {
  explicit Bulletin(Kind k) : kind(k) {}

  Kind kind;
  std::string pathname;               // from the configuration
  Place place;                        // where pathname led when the run began
  Status unresolved;                  // why there is no place: a folder on the way is missing
  std::optional<FileInfo> old_info;   // the previous bulletin as it was opened
  std::string temp_name;              // NEWSTEMP.ASC or NEWSTEMP.ANS
  std::unique_ptr<ReadableFile> old;  // the previous bulletin, when there is one
  // When there is none but its twin is there: the twin's previous bulletin,
  // read once more through the twin's `old`, that this one's articles are
  // rebuilt from.
  std::unique_ptr<ReadableFile> rebuild_from;
  std::unique_ptr<DosTextWriter> temp;  // the new bulletin being written
  bool temp_on_disk = false;            // this run made temp_name and has not removed it
  int number_copied = 0;                // articles carried over
  bool publishable = true;              // false once its new version is known to be wrong
};

// A file of the web edition, published beside its path like a bulletin.
struct WebFile {
  std::string pathname;  // from the configuration; empty or blanks alone: none is made
  Place place;           // where pathname led when the run began
  Status unresolved;     // why there is no place: a folder on the way is missing

  bool made() const { return pathname.find_first_not_of(" \t") != std::string::npos; }
};

// The news on the web: a page made from the new ANSI bulletin and a feed
// made from the new ASCII bulletin.
struct WebEdition {
  WebFile page;
  WebFile feed;
  std::string board_name;   // as KOVRAN.CFG has it
  std::string web_address;  // under which both are served; empty: not said
  LocalTime run_time;       // the run's moment: today, and the feed's time when it has no article
  std::function<int(const LocalTime&)> utc_offset;  // of the machine's clock, in minutes
};

// Both bulletins and how they look.
struct Newspaper {
  Bulletin ascii{Kind::ascii};
  Bulletin ansi{Kind::ansi};
  ColorSequences colors;
  ColorCodes color_codes = ColorCodes::ansi;  // how a posted article asks for colours
  BarStyle bar;
  std::string header = kovran_header();  // code page 437, at most 79 characters
  // The host's more-prompt code: 1 to 16 bytes, none of them a line end or Ctrl-Z.
  std::string more_prompt_code{kDefaultMorePromptCode};
  WebEdition web;
};

// The moment a run takes once: the posting stamp of a new article, and
// today for the age of old ones.
struct PostingStamp {
  LocalTime today;           // with its full year
  std::string current_date;  // MM/DD/YY
  std::string current_time;  // HH:MM
};

}  // namespace kovran
