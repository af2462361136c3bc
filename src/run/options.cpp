/*
 * Turns the command line into Options or a single usage error, and holds the help text.
 * parse_options() goes through the arguments once, from left to right, and stops at the first
 * problem. What depends on the whole line, such as a command without its article, is checked after
 * the loop, because --quiet or the article may stand before the command. One table of flags serves
 * both to recognise a command and to name it in messages. No file is looked at here, so an article
 * that does not exist still parses.
 */
#include "run/options.h"

#include <utility>

#include "bulletin/article_index.h"

namespace kovran {

// Written by hand and not built from kCommandFlags: a new option, or a changed rule about what
// goes with what, has to be entered here as well as in parse_options().
const std::string_view kHelpText =
    "Usage: kovran [--quiet] [ARTICLE]\n"
    "       kovran [--quiet] --remove N\n"
    "       kovran [--quiet] --replace N ARTICLE\n"
    "       kovran [--quiet] --check\n"
    "       kovran [--quiet] --undo\n"
    "       kovran --list | --help | --version\n"
    "       kovran --preview ARTICLE\n"
    "Each may begin with -C DIR, to run in the folder DIR.\n"
    "\n"
    "Rebuilds the ASCII and the ANSI bulletin named in KOVRAN.CFG, in the\n"
    "working directory. With ARTICLE, a text file whose first line is the\n"
    "headline, the article is posted on top of both; without, the run only\n"
    "carries the earlier articles over and drops those past the keeping days.\n"
    "ARTICLE - reads the article from standard input (fortune | kovran -).\n"
    "\n"
    "Options:\n"
    "  -q, --quiet     print only warnings and failure lines, as for cron\n"
    "  --check         show how KOVRAN.CFG is read and what is probably wrong\n"
    "                  in it; exit 0 when nothing is, 1 otherwise; writes nothing\n"
    "  --list          list the articles of the bulletin, newest first, with\n"
    "                  their numbers; writes nothing\n"
    "  --remove N      a run without a new article that also takes article N,\n"
    "                  as --list numbers it, out of both bulletins\n"
    "  --replace N ARTICLE\n"
    "                  put the file ARTICLE in the place of article N in both\n"
    "                  bulletins, under its posting date and time; every other\n"
    "                  article stays as it is, expired or not\n"
    "  --undo          put back the bulletins that the last run replaced, kept\n"
    "                  beside them as .kovran-old; a second --undo redoes it\n"
    "  --preview       show ARTICLE as the ANSI bulletin would have it, with\n"
    "                  every warning posting it gives; writes nothing\n"
    "  --wait=SECONDS  wait at most SECONDS in all (600 unless given) for the\n"
    "                  locks that another run holds, then give up with exit 1;\n"
    "                  0 gives up at once\n"
    "  -C DIR, --directory=DIR\n"
    "                  run in the folder DIR, as if started there: KOVRAN.CFG,\n"
    "                  the lock and every relative path are DIR's\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "  --              end of options: what follows is the ARTICLE, even if it\n"
    "                  starts with -\n"
    "\n"
    "Exit status: 0 done, 1 something failed or --check found something,\n"
    "2 wrong command line.\n"
    "With --preview, 1 is also an article it cannot read.\n";

namespace {

// A number from 0 written in plain decimal digits, at most nine of them.
std::optional<int> whole_number(const std::string& text) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot overflow.
  // Leading zeros count as digits: "007" gives 7, but ten zeros are refused.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A number from 1 written in plain decimal digits.
std::optional<int> article_number(const std::string& text) {
  const std::optional<int> value = whole_number(text);
  // whole_number() lets 0 through because --wait=0 is valid, so articles, which count from 1, need
  // this test of their own.
  if (!value || *value < 1) return std::nullopt;
  return value;
}

// An argument as a message quotes it: control bytes shown as '?', so that
// nothing typed acts on the terminal.
std::string quoted(std::string_view arg) { return "'" + printable(arg) + "'"; }

// Adds the "kovran: " prefix and the line end, so `problem` comes without them. Whatever the user
// typed must already have gone through quoted() or printable(), as nothing is cleaned here.
Status usage_error(const std::string& problem) {
  return Status::error(std::string(kUsageHeading) + "kovran: " + problem + "\n" +
                       std::string(kUsageHint));
}

// The commands as they are spelt on the command line.
constexpr std::pair<std::string_view, Options::Command> kCommandFlags[] = {
    {"--help", Options::Command::help},       {"--version", Options::Command::version},
    {"--check", Options::Command::check},     {"--list", Options::Command::list},
    {"--remove", Options::Command::remove},   {"--replace", Options::Command::replace},
    {"--preview", Options::Command::preview}, {"--undo", Options::Command::undo},
};

// Command::run has no flag and would give an empty name; the messages below ask only for the other
// commands.
std::string_view command_name(Options::Command command) {
  for (const auto& [flag, named] : kCommandFlags) {
    if (named == command) return flag;
  }
  return "";
}

// The command that a flag taking no value names, if any.
std::optional<Options::Command> plain_command(std::string_view arg) {
  // Handled outside the table so that command_name() knows a single spelling: "-h --help" is
  // answered with "--help is given twice".
  if (arg == "-h") return Options::Command::help;
  if (arg == "--remove" || arg == "--replace") return std::nullopt;  // takes a number
  for (const auto& [flag, command] : kCommandFlags) {
    if (flag == arg) return command;
  }
  return std::nullopt;
}

}  // namespace

Result<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  bool command_given = false;
  // One thing at a time: the problem with a second command, if any.
  const auto set_command = [&](Options::Command command) -> std::optional<std::string> {
    // Tested before anything is stored, so options.command still holds the first command: "--list
    // --check" gives "--check does not go with --list".
    if (command_given) {
      if (options.command == command) return std::string(command_name(command)) + " is given twice";
      return std::string(command_name(command)) + " does not go with " +
             std::string(command_name(options.command));
    }
    command_given = true;
    options.command = command;
    return std::nullopt;
  };
  bool options_ended = false;
  bool wait_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-" alone is the article on standard input.
    if (options_ended || arg.empty() || arg.front() != '-' || arg == "-") {
      // An empty argument also comes here, as the condition tests empty() before front(), which
      // needs a character. After "--" everything does, so "-- --list" names an article called
      // "--list".
      if (options.article) return usage_error("a second article " + quoted(arg));
      options.article = arg;
      continue;
    }
    std::optional<std::string> problem;
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (const std::optional<Options::Command> command = plain_command(arg)) {
      problem = set_command(*command);
    } else if (arg == "--remove") {
      const std::optional<int> number =
          i + 1 < args.size() ? article_number(args[i + 1]) : std::nullopt;
      // Returns at once, before i moves: the next argument is missing or is no number, and may be
      // an option of its own.
      if (!number) return usage_error("--remove needs an article number from 1");
      // Steps over the number, which the next round would otherwise take for the article.
      ++i;
      options.remove_number = *number;
      problem = set_command(Options::Command::remove);
    } else if (arg == "--remove=") {
      problem = "--remove needs an article number from 1";
    } else if (arg.rfind("--remove=", 0) == 0) {
      // "--remove=" has 9 characters, so "--remove=5" is answered with "--remove 5". The bare
      // "--remove=" was caught in the branch before, where there is no number to repeat.
      problem =
          "--remove takes its number as the next argument: --remove " + printable(arg.substr(9));
    } else if (arg == "--replace") {
      if (i + 1 >= args.size()) {
        return usage_error("--replace needs an article number and a file: --replace N ARTICLE");
      }
      // Whatever follows is the number: one that names no article is told
      // once the articles are counted.
      options.replace_number = args[++i];
      problem = set_command(Options::Command::replace);
    } else if (arg == "--replace=") {
      problem = "--replace needs an article number and a file: --replace N ARTICLE";
    } else if (arg.rfind("--replace=", 0) == 0) {
      problem = "--replace takes its number as the next argument: --replace " +
                printable(arg.substr(10)) + " ARTICLE";
    } else if (arg == "--wait" || arg.rfind("--wait=", 0) == 0) {
      // "--wait=" has 7 characters. The size test gives "--wait" and "--wait=" the same message,
      // and keeps substr(7) from throwing on the 6 characters of "--wait". When the option is
      // repeated, the last value holds.
      const std::optional<int> seconds =
          arg.size() > 7 ? whole_number(arg.substr(7)) : std::nullopt;
      if (!seconds) {
        problem = "--wait needs a number of seconds from 0: --wait=SECONDS";
      } else {
        options.wait = std::chrono::seconds(*seconds);
        // Remembered apart from the value, since a wait equal to the default would not show that
        // the option was given.
        wait_given = true;
      }
    } else if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return usage_error(arg + " needs a folder");
      }
      // Every folder given is kept, in the order of the command line; they are not joined here.
      options.directories.push_back(args[++i]);
    } else if (arg.rfind("--directory=", 0) == 0 && arg.size() > 12) {
      // "--directory=" has 12 characters; the size test leaves the bare form to the next branch.
      options.directories.push_back(arg.substr(12));
    } else if (arg == "--directory=") {
      problem = "--directory= needs a folder";
    } else {
      // Short options cannot be run together with each other or with a value: "-qh" and "-Cnews"
      // both end here.
      problem = "unknown option " + quoted(arg);
    }
    if (problem) return usage_error(*problem);
  }
  // Only a run, a replacement and a preview take an article; the last two
  // need one; only what prints progress can be quiet. A replacement is
  // read from a file: it mends what the sysop edited.
  const Options::Command command = options.command;
  const bool runs = command == Options::Command::run || command == Options::Command::replace;
  if (command == Options::Command::preview && !options.article) {
    return usage_error("--preview needs an article");
  }
  if (command == Options::Command::replace && !options.article) {
    return usage_error("--replace needs the article file: --replace N ARTICLE");
  }
  // The test before has made sure that there is an article to look at. Only the exact text "-"
  // means standard input, so a file of that name can be given as "./-".
  if (command == Options::Command::replace && *options.article == "-") {
    return usage_error("--replace takes the article from a file, not from standard input");
  }
  if (options.article && !runs && command != Options::Command::preview) {
    return usage_error(std::string(command_name(command)) + " does not go with the article " +
                       quoted(*options.article));
  }
  // Refuses --quiet for --list, --preview, --help and --version, whose output is all they are run
  // for. --check may be quiet, yet is missing from the --wait test below because it takes no
  // locks.
  if (options.quiet && !runs && command != Options::Command::remove &&
      command != Options::Command::check && command != Options::Command::undo) {
    return usage_error("--quiet does not go with " + std::string(command_name(command)));
  }
  // Only what takes the locks waits for them.
  if (wait_given && !runs && command != Options::Command::remove &&
      command != Options::Command::undo) {
    return usage_error("--wait does not go with " + std::string(command_name(command)));
  }
  return options;
}

}  // namespace kovran
