// The command line: what a run is asked to do.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kovran {

// How long a run waits for another run's locks unless --wait says.
inline constexpr std::chrono::seconds kDefaultWait{600};

struct Options {
  enum class Command {
    run,      // a posting run with `article`, else a maintenance run
    help,     // --help, -h
    version,  // --version
    check,    // --check: report on KOVRAN.CFG, write nothing
    list,     // --list: the articles of a bulletin, write nothing
    remove,   // --remove N: a maintenance run that also drops article N
    replace,  // --replace N FILE: a run that puts `article` in article N's place
    preview,  // --preview: show `article` as it would be posted, write nothing
    undo,     // --undo: put back the bulletins that the last run replaced
  };
  Command command = Command::run;
  std::optional<std::string> article;  // "-" for standard input
  int remove_number = 0;               // N of --remove, from 1
  // N of --replace as given: what names no article is told once the
  // articles are counted, as a number beyond the last one is.
  std::string replace_number;
  bool quiet = false;  // --quiet, -q: only warnings and failure lines
  // -C DIR, --directory=DIR: the folders to change to before anything
  // else, in order, each from the one before.
  std::vector<std::string> directories;
  // --wait=SECONDS: how long a run waits, in all, for the locks that
  // another run holds before it gives up; 0 gives up at once.
  std::chrono::seconds wait = kDefaultWait;
};

// What a wrong command line prints: the message, one line that names the
// argument and what is wrong with it, and a pointer to --help.
inline constexpr std::string_view kUsageHeading =
    "\n\n Too Many Parameters or Incorrect Command Line Entry!\n";
inline constexpr std::string_view kUsageHint =
    "Type kovran --help for the usage and every option.\n";

// The text of --help.
extern const std::string_view kHelpText;

// Reads the arguments (without the program name). Options may stand before
// or after the article; "--" ends them, so that what follows is the article
// even when it starts with '-'. Fails on an unknown option, a second
// article, --remove without a number from 1, --replace without its
// number or its file or with standard input as the file, an option
// without its folder, or options that do not go together; the failure's message is
// the whole text a wrong command line prints, the line that names the
// problem included.
Result<Options> parse_options(const std::vector<std::string>& args);

}  // namespace kovran
