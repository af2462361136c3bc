// Every way a run can stop before publishing: what it prints, its exit
// status, and that it leaves the sysop's files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

const std::string kOldAscii = to_dos("old ascii bulletin\n");
const std::string kOldAnsi = to_dos("\x1b[0;37;40mold ansi bulletin\n");

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  // Turns the ordinary working directory into the one of this case.
  std::function<void(const ScratchDir&)> prepare;
  // The console output, banner excepted.
  std::string after_banner;
  int exit_status;
  // Entries the run adds to the directory; everything else stays as it was.
  std::map<std::string, std::string> added;
};

// A directory ready for a posting run, with previous bulletins and every
// optional part switched on.
void prepare_ordinary(const ScratchDir& dir) {
  write_setup(dir, all_on());
  dir.write("ARTICLE.TXT", to_dos("Board news\nThe file areas moved.\n"));
  dir.write("NEWS.ASC", kOldAscii);
  dir.write("NEWS.ANS", kOldAnsi);
}

std::string stopped(const std::string& message) { return date_line(kWhen) + message; }

const std::vector<FailureCase>& failure_cases() {
  static const std::vector<FailureCase> cases = {
      {"TwoArguments",
       {"ARTICLE.TXT", "MORE.TXT"},
       [](const ScratchDir&) {},
       usage_error("a second article 'MORE.TXT'"),
       2,
       {}},
      {"ThreeArguments",
       {"a", "b", "c"},
       [](const ScratchDir&) {},
       usage_error("a second article 'b'"),
       2,
       {}},
      {"ConfigurationMissing",
       {"ARTICLE.TXT"},
       [](const ScratchDir& dir) { std::filesystem::remove(dir.file("KOVRAN.CFG")); },
       stopped(open_error("KOVRAN.CFG") + kNoSuchFile),
       1,
       {}},
      {"ArticleMissing",
       {"no such folder/ARTICLE 2.TXT"},
       [](const ScratchDir&) {},
       stopped(open_error("no such folder/ARTICLE 2.TXT") + kNoSuchFile),
       1,
       {{"KOVRAN.LCK", ""}, {".kovran-lock", ""}}},
      {"ExtraInfoSelectedButMissing",
       {},
       [](const ScratchDir& dir) { std::filesystem::remove(dir.file("XTRAINFO.TXT")); },
       stopped("XTRAINFO.TXT is selected in CFG file, but not found in directory!\n"),
       1,
       {{"KOVRAN.LCK", ""}, {".kovran-lock", ""}}},
      {"AsciiTemporaryCannotBeCreated",
       {"ARTICLE.TXT"},
       [](const ScratchDir& dir) { std::filesystem::create_directory(dir.file("NEWSTEMP.ASC")); },
       stopped(open_error("ASCII temporary file") + reason_line("Is a directory")),
       1,
       {{"KOVRAN.LCK", ""}, {".kovran-lock", ""}}},
      {"AnsiTemporaryCannotBeCreated",
       {"ARTICLE.TXT"},
       [](const ScratchDir& dir) { std::filesystem::create_directory(dir.file("NEWSTEMP.ANS")); },
       stopped(open_error("ANSI temporary file") + reason_line("Is a directory")),
       1,
       // The ASCII one was already made; a stopping run removes it.
       {{"KOVRAN.LCK", ""}, {".kovran-lock", ""}}},
      {"BulletinPathNamesTheConfiguration",
       {"ARTICLE.TXT"},
       [](const ScratchDir& dir) {
         BoardSetup setup = all_on();
         setup.ansi_path = "./KOVRAN.CFG";  // the same file under another spelling
         write_setup(dir, setup);
       },
       stopped("File Error: bulletin path ./KOVRAN.CFG names another file of this run!\n"),
       1,
       {}},
  };
  return cases;
}

class FailurePath : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailurePath, PrintsItsMessageAndLeavesTheFilesAlone) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  prepare_ordinary(dir);
  c.prepare(dir);
  const std::map<std::string, std::string> before = snapshot(dir.path());

  const ProgramResult result = run_kovran(dir.path(), c.args);

  EXPECT_TRUE(same_bytes(kBanner + c.after_banner + completion(), result.output));
  EXPECT_EQ(result.exit_status, c.exit_status);
  std::map<std::string, std::string> expected = before;
  for (const auto& [name, bytes] : c.added) expected[name] = bytes;
  EXPECT_EQ(snapshot(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Driver, FailurePath, ::testing::ValuesIn(failure_cases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kovran::testing
