// Taking back an article posted by mistake: --list shows what the
// bulletins hold, each article once, --remove N takes article N out of
// whichever bulletins hold it, also when the two are out of step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

// Runs happen on 12/21/26; keeping days 3.
const Article kMenu{"Caf\x82 menu", {"Soup of the day."}, stamp_of("2026-12-21 08:30:00")};
const Article kFiles{
    "New files in area 3", {"Games and utilities."}, stamp_of("2026-12-20 19:05:00")};
const Article kWrong{"Wrong news", {"Posted by mistake."}, stamp_of("2026-12-19 07:00:00")};
const Article kOld{"Welcome back", {"The board is open again."}, stamp_of("2026-12-18 12:00:00")};

// Both previous bulletins, written as runs of `setup` write them.
void write_pair(const ScratchDir& dir, const BoardSetup& setup, const std::vector<Article>& ascii,
                const std::vector<Article>& ansi) {
  write_setup(dir, setup);
  dir.write("NEWS.ASC", expected_bulletin(Flavour::ascii, setup, ascii, false));
  dir.write("NEWS.ANS", expected_bulletin(Flavour::ansi, setup, ansi, false));
}

// Both bulletins, one list: each article once, and where they differ a
// column says which articles only one of them holds.
TEST(ListOption, ShowsTheArticlesOfBothBulletinsAndWritesNothing) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kFiles, kWrong, kOld}, {kMenu, kOld});
  const auto before = snapshot(dir.path());
  const ProgramResult result = run_kovran(dir.path(), {"--list"});
  EXPECT_EQ(result.exit_status, 0);
  // The console is not UTF-8 here, so the 8-bit control byte 82 (an e
  // with an acute accent in code page 437) is shown as '?'.
  EXPECT_TRUE(
      same_bytes("Articles in NEWS.ASC and NEWS.ANS, newest first:\n"
                 "    1  12/21/26 at 08:30       0 days              Caf? menu\n"
                 "    2  12/20/26 at 19:05       1 day   ASCII only  New files in area 3\n"
                 "    3  12/19/26 at 07:00       2 days  ASCII only  Wrong news\n"
                 "    4  12/18/26 at 12:00       3 days              Welcome back\n",
                 result.output));
  EXPECT_EQ(snapshot(dir.path()), before) << "--list writes nothing, not even a lock file";

  // On a UTF-8 console the headline is shown in UTF-8; without an ASCII
  // bulletin the ANSI one is listed.
  if (program_on_windows()) {
    GTEST_SKIP() << "the rest needs a UTF-8 console, which Windows takes from its code page, "
                    "not LANG or LC_*";
  }
  std::filesystem::remove(dir.file("NEWS.ASC"));
  const ProgramResult utf8 = run_kovran(dir.path(), {"--list"}, {kWhen, {{"LC_ALL", "C.UTF-8"}}});
  EXPECT_EQ(utf8.exit_status, 0);
  EXPECT_TRUE(
      same_bytes("Articles in NEWS.ANS, newest first:\n"
                 "    1  12/21/26 at 08:30       0 days  Caf\xC3\xA9 menu\n"
                 "    2  12/18/26 at 12:00       3 days  Welcome back\n",
                 utf8.output));
}

// The ANSI bulletin lacks the article on top of the ASCII one: article 3
// of the ASCII bulletin is article 2 of the ANSI one, and goes from both.
TEST(RemoveOption, TakesTheArticleOutOfBothBulletinsOutOfStep) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kFiles, kWrong, kOld}, {kFiles, kWrong, kOld});
  const ProgramResult result = run_kovran(dir.path(), {"--remove", "3"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(
      transcript(kWhen,
                 progress_line("Removing article 3 of NEWS.ASC, posted 12/19/26 at 07:00: Wrong "
                               "news\n") +
                     progress_line(kept_report(Flavour::ascii, 0, 3)) +
                     progress_line(kept_report(Flavour::ascii, 1, 2)) +
                     progress_line("ASCII Article removed.\n") +
                     progress_line(kept_report(Flavour::ascii, 3, 0)) +
                     progress_line(kept_report(Flavour::ansi, 1, 2)) +
                     progress_line("ANSI Article removed.\n") +
                     progress_line(kept_report(Flavour::ansi, 3, 0)) + progress_line(kCopying)),
      result.output));
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ascii, setup, {kMenu, kFiles, kOld}, false),
                         dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ansi, setup, {kFiles, kOld}, false),
                         dir.read("NEWS.ANS")));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ANS"));
}

// An article that only the ANSI bulletin holds has its number in the list
// and goes from that bulletin alone; the numbers of the others follow it.
TEST(RemoveOption, TakesAnArticleOutOfWhicheverBulletinsHoldIt) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kFiles, kWrong, kOld}, {kMenu, kFiles, kWrong, kOld});
  const ProgramResult list = run_kovran(dir.path(), {"--list"});
  EXPECT_EQ(list.exit_status, 0);
  EXPECT_TRUE(
      same_bytes("Articles in NEWS.ASC and NEWS.ANS, newest first:\n"
                 "    1  12/21/26 at 08:30       0 days  ANSI only   Caf? menu\n"
                 "    2  12/20/26 at 19:05       1 day               New files in area 3\n"
                 "    3  12/19/26 at 07:00       2 days              Wrong news\n"
                 "    4  12/18/26 at 12:00       3 days              Welcome back\n",
                 list.output));

  const ProgramResult both = run_kovran(dir.path(), {"--remove", "3"});
  EXPECT_EQ(both.exit_status, 0) << both.output;
  EXPECT_TRUE(same_bytes(
      transcript(kWhen,
                 progress_line("Removing article 3 of NEWS.ASC, posted 12/19/26 at 07:00: Wrong "
                               "news\n") +
                     progress_line(kept_report(Flavour::ascii, 1, 2)) +
                     progress_line("ASCII Article removed.\n") +
                     progress_line(kept_report(Flavour::ascii, 3, 0)) +
                     progress_line(kept_report(Flavour::ansi, 0, 3)) +
                     progress_line(kept_report(Flavour::ansi, 1, 2)) +
                     progress_line("ANSI Article removed.\n") +
                     progress_line(kept_report(Flavour::ansi, 3, 0)) + progress_line(kCopying)),
      both.output));
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ascii, setup, {kFiles, kOld}, false),
                         dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ansi, setup, {kMenu, kFiles, kOld}, false),
                         dir.read("NEWS.ANS")));

  const ProgramResult ansi_only = run_kovran(dir.path(), {"--remove", "1"});
  EXPECT_EQ(ansi_only.exit_status, 0) << ansi_only.output;
  EXPECT_TRUE(same_bytes(
      transcript(kWhen,
                 progress_line("Removing article 1 of NEWS.ANS, posted 12/21/26 at 08:30: Caf? "
                               "menu\n") +
                     progress_line(kept_report(Flavour::ascii, 1, 2)) +
                     progress_line(kept_report(Flavour::ascii, 3, 0)) +
                     progress_line("ANSI Article removed.\n") +
                     progress_line(kept_report(Flavour::ansi, 1, 2)) +
                     progress_line(kept_report(Flavour::ansi, 3, 0)) +
                     "Warning: the ASCII bulletin holds no article posted 12/21/26 at 08:30 under "
                     "that headline; nothing was removed from it.\n" +
                     progress_line(kCopying)),
      ansi_only.output));
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ascii, setup, {kFiles, kOld}, false),
                         dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ansi, setup, {kFiles, kOld}, false),
                         dir.read("NEWS.ANS")));

  // In step again: the list looks as it always did.
  const ProgramResult again = run_kovran(dir.path(), {"--list"});
  EXPECT_TRUE(
      same_bytes("Articles in NEWS.ASC, newest first:\n"
                 "    1  12/20/26 at 19:05       1 day   New files in area 3\n"
                 "    2  12/18/26 at 12:00       3 days  Welcome back\n",
                 again.output));
}

TEST(RemoveOption, SaysWhenABulletinLacksTheArticle) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kWrong}, {kMenu});
  const ProgramResult result = run_kovran(dir.path(), {"--remove", "2"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(
      transcript(kWhen,
                 progress_line("Removing article 2 of NEWS.ASC, posted 12/19/26 at 07:00: Wrong "
                               "news\n") +
                     progress_line(kept_report(Flavour::ascii, 0, 3)) +
                     progress_line("ASCII Article removed.\n") +
                     progress_line(kept_report(Flavour::ansi, 0, 3)) +
                     "Warning: the ANSI bulletin holds no article posted 12/19/26 at 07:00 under "
                     "that headline; nothing was removed from it.\n" +
                     progress_line(kCopying)),
      result.output));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Flavour::ascii, setup, {kMenu}, false), dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Flavour::ansi, setup, {kMenu}, false), dir.read("NEWS.ANS")));
}

TEST(RemoveOption, ANumberBeyondTheLastArticleChangesNothing) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kWrong}, {kMenu, kWrong});
  const auto before = snapshot(dir.path());
  const ProgramResult result = run_kovran(dir.path(), {"--remove", "3"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(
      same_bytes(transcript(kWhen, "There is no article 3 in NEWS.ASC: it holds 2 articles.\n"),
                 result.output));
  auto after = snapshot(dir.path());
  after.erase("KOVRAN.LCK");
  after.erase(".kovran-lock");
  EXPECT_EQ(after, before);
}

// Taking out the only article leaves the notice, as a maintenance run
// that carries nothing over does.
TEST(RemoveOption, RemovingTheOnlyArticleLeavesTheNotice) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kWrong}, {kWrong});
  const ProgramResult result = run_kovran(dir.path(), {"--remove", "1"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ascii, setup, {}, true), dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Flavour::ansi, setup, {}, true), dir.read("NEWS.ANS")));
  EXPECT_NE(result.output.find(progress_line(kNothingCopied)), std::string::npos) << result.output;
}

}  // namespace
}  // namespace kovran::testing
