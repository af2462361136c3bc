#include "run/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovran {
namespace {

using Command = Options::Command;

std::string join(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

TEST(ParseOptions, ReadsEveryGoodCommandLine) {
  const struct {
    std::vector<std::string> args;
    Command command;
    std::optional<std::string> article;
    int remove_number;
    bool quiet;
  } cases[] = {
      {{}, Command::run, std::nullopt, 0, false},
      {{"ARTICLE.TXT"}, Command::run, "ARTICLE.TXT", 0, false},
      {{"--quiet"}, Command::run, std::nullopt, 0, true},
      {{"-q", "ARTICLE.TXT"}, Command::run, "ARTICLE.TXT", 0, true},
      {{"ARTICLE.TXT", "--quiet"}, Command::run, "ARTICLE.TXT", 0, true},
      {{"-q", "-q"}, Command::run, std::nullopt, 0, true},
      {{"--", "-news.txt"}, Command::run, "-news.txt", 0, false},
      {{"-q", "--", "--help"}, Command::run, "--help", 0, true},
      {{"--", "--"}, Command::run, "--", 0, false},
      {{"--"}, Command::run, std::nullopt, 0, false},
      {{"news/-x"}, Command::run, "news/-x", 0, false},
      {{""}, Command::run, "", 0, false},
      {{"--help"}, Command::help, std::nullopt, 0, false},
      {{"-h"}, Command::help, std::nullopt, 0, false},
      {{"--version"}, Command::version, std::nullopt, 0, false},
      {{"--check"}, Command::check, std::nullopt, 0, false},
      {{"--check", "-q"}, Command::check, std::nullopt, 0, true},
      {{"--list"}, Command::list, std::nullopt, 0, false},
      {{"--remove", "3"}, Command::remove, std::nullopt, 3, false},
      {{"-q", "--remove", "12"}, Command::remove, std::nullopt, 12, true},
      {{"--remove", "007"}, Command::remove, std::nullopt, 7, false},
      {{"--undo"}, Command::undo, std::nullopt, 0, false},
      {{"--undo", "--quiet"}, Command::undo, std::nullopt, 0, true},
      {{"-"}, Command::run, "-", 0, false},
      {{"-q", "-"}, Command::run, "-", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(join(c.args));
    Result<Options> parsed = parse_options(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.status().message();
    const Options& options = parsed.value();
    EXPECT_EQ(options.command, c.command);
    EXPECT_EQ(options.article, c.article);
    EXPECT_EQ(options.remove_number, c.remove_number);
    EXPECT_EQ(options.quiet, c.quiet);
  }
}

TEST(ParseOptions, RefusesWrongCommandLinesWithTheUsageMessage) {
  const std::vector<std::vector<std::string>> cases = {
      {"ARTICLE.TXT", "MORE.TXT"},
      {"--", "a", "b"},
      {"a", "--", "b"},
      {"-x"},
      {"-", "-"},
      {"--Help"},
      {"-qh"},
      {"--quiet=yes"},
      {"--remove"},
      {"--remove", "0"},
      {"--remove", "-1"},
      {"--remove", "+1"},
      {"--remove", "1x"},
      {"--remove", ""},
      {"--remove", "9999999999"},
      {"--remove=1"},
      {"--remove", "1", "ARTICLE.TXT"},
      {"--remove", "1", "--remove", "2"},
      {"--help", "--version"},
      {"--check", "--list"},
      {"--list", "--remove", "1"},
      {"--help", "ARTICLE.TXT"},
      {"--version", "--", "x"},
      {"--check", "ARTICLE.TXT"},
      {"--list", "ARTICLE.TXT"},
      {"--help", "-q"},
      {"-q", "--version"},
      {"--list", "--quiet"},
      {"--undo", "ARTICLE.TXT"},
      {"--undo", "-"},
      {"--undo", "--check"},
      {"--remove", "1", "--undo"},
      {"--undo", "--undo"},
  };
  for (const auto& args : cases) {
    Result<Options> parsed = parse_options(args);
    EXPECT_FALSE(parsed.ok()) << join(args);
    EXPECT_EQ(parsed.status().message(), kUsageError) << join(args);
  }
}

TEST(ParseOptions, HelpNamesEveryOption) {
  for (const char* option : {"--quiet", "-q", "--check", "--list", "--remove N", "--undo", "--help",
                             "-h", "--version", "--"}) {
    EXPECT_NE(kHelpText.find(option), std::string_view::npos) << option;
  }
}

}  // namespace
}  // namespace kovran
