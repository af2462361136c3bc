#include "run/options.h"

namespace kovran {

const std::string_view kHelpText =
    "Usage: kovran [--quiet] [ARTICLE]\n"
    "       kovran [--quiet] --remove N\n"
    "       kovran [--quiet] --check\n"
    "       kovran [--quiet] --undo\n"
    "       kovran --list | --help | --version\n"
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
    "  --undo          put back the bulletins that the last run replaced, kept\n"
    "                  beside them as .kovran-old; a second --undo redoes it\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "  --              end of options: what follows is the ARTICLE, even if it\n"
    "                  starts with -\n"
    "\n"
    "Exit status: 0 done, 1 something failed or --check found something,\n"
    "2 wrong command line.\n";

namespace {

// A number from 1 written in plain decimal digits.
std::optional<int> article_number(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

Status usage_error() { return Status::error(std::string(kUsageError)); }

}  // namespace

Result<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  bool command_given = false;
  const auto set_command = [&](Options::Command command) {
    if (command_given) return false;  // one thing at a time
    command_given = true;
    options.command = command;
    return true;
  };
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-" alone is the article on standard input.
    if (options_ended || arg.empty() || arg.front() != '-' || arg == "-") {
      if (options.article) return usage_error();
      options.article = arg;
      continue;
    }
    bool known = true;
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      known = set_command(Options::Command::help);
    } else if (arg == "--version") {
      known = set_command(Options::Command::version);
    } else if (arg == "--check") {
      known = set_command(Options::Command::check);
    } else if (arg == "--list") {
      known = set_command(Options::Command::list);
    } else if (arg == "--undo") {
      known = set_command(Options::Command::undo);
    } else if (arg == "--remove") {
      const std::optional<int> number =
          i + 1 < args.size() ? article_number(args[i + 1]) : std::nullopt;
      if (!number) return usage_error();
      ++i;
      options.remove_number = *number;
      known = set_command(Options::Command::remove);
    } else {
      known = false;
    }
    if (!known) return usage_error();
  }
  // Only a run takes an article; only what prints progress can be quiet.
  const bool runs = options.command == Options::Command::run;
  if (options.article && !runs) return usage_error();
  if (options.quiet && !runs && options.command != Options::Command::remove &&
      options.command != Options::Command::check && options.command != Options::Command::undo) {
    return usage_error();
  }
  return options;
}

}  // namespace kovran
