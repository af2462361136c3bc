// Taking back an article posted by mistake: --list shows what the
// bulletins hold, each article once, --remove N takes article N out of
// whichever bulletins hold it, also when the two are out of step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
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
  dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, ascii, false));
  dir.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup, ansi, false));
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

// A --remove run that takes an article out, and what it says of it: for
// each bulletin the kept_report() of each {days, articles left} pair, with
// that bulletin's "Article removed." after the first `removed_after` of
// them, or -1 where the bulletin lacks the article and a warning says so;
// and what the bulletins hold after.
struct Removal {
  std::string number;
  std::string file;  // the bulletin whose numbering the article is named by
  std::string posted;
  std::string headline;
  struct Report {
    std::vector<std::pair<int, int>> kept;
    int removed_after = -1;
  };
  Report ascii;
  Report ansi;
  std::vector<Article> ascii_after;
  std::vector<Article> ansi_after;
};

void expect_removal(const ScratchDir& dir, const BoardSetup& setup, const Removal& removal) {
  SCOPED_TRACE("--remove " + removal.number);
  const ProgramResult result = run_kovran(dir.path(), {"--remove", removal.number});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  std::string said = progress_line("Removing article " + removal.number + " of " + removal.file +
                                   ", posted " + removal.posted + ": " + removal.headline + "\n");
  std::string warnings;
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    const Removal::Report& report = kind == Kind::ascii ? removal.ascii : removal.ansi;
    const std::string name = kind == Kind::ascii ? "ASCII" : "ANSI";
    for (std::size_t i = 0; i <= report.kept.size(); ++i) {
      if (static_cast<int>(i) == report.removed_after) {
        said += progress_line(name + " Article removed.\n");
      }
      if (i < report.kept.size()) {
        said += progress_line(kept_report(kind, report.kept[i].first, report.kept[i].second));
      }
    }
    if (report.removed_after < 0) {
      warnings += "Warning: the " + name + " bulletin holds no article posted " + removal.posted +
                  " under that headline; nothing was removed from it.\n";
    }
  }
  EXPECT_TRUE(
      same_bytes(transcript(kWhen, said + warnings + progress_line(kCopying)), result.output));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, removal.ascii_after, false),
                         dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, removal.ansi_after, false),
                         dir.read("NEWS.ANS")));
}

// The ANSI bulletin lacks the article on top of the ASCII one: article 3
// of the ASCII bulletin is article 2 of the ANSI one, and goes from both.
TEST(RemoveOption, TakesTheArticleOutOfBothBulletinsOutOfStep) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kFiles, kWrong, kOld}, {kFiles, kWrong, kOld});
  expect_removal(dir, setup,
                 {.number = "3",
                  .file = "NEWS.ASC",
                  .posted = "12/19/26 at 07:00",
                  .headline = "Wrong news",
                  .ascii = {{{0, 3}, {1, 2}, {3, 0}}, 2},
                  .ansi = {{{1, 2}, {3, 0}}, 1},
                  .ascii_after = {kMenu, kFiles, kOld},
                  .ansi_after = {kFiles, kOld}});
  EXPECT_FALSE(dir.exists("NEWSTEMP.ASC"));
  EXPECT_FALSE(dir.exists("NEWSTEMP.ANS"));
}

// The page and the feed lose the article too: they are what a run that
// changes nothing makes of the bulletins the removal leaves.
TEST(RemoveOption, TakesTheArticleOffThePageAndTheFeed) {
  BoardSetup setup = all_on();
  setup.page_path = "pub/news.html";
  setup.feed_path = "pub/news.atom";
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kFiles, kWrong, kOld}, {kFiles, kWrong, kOld});
  std::filesystem::create_directory(dir.file("pub"));
  ASSERT_EQ(run_kovran(dir.path(), {}).exit_status, 0);
  for (const char* file : {"pub/news.html", "pub/news.atom"}) {
    ASSERT_GT(count_of(dir.read(file).value_or(""), kWrong.headline), 0u) << file;
  }
  const ProgramResult result = run_kovran(dir.path(), {"--remove", "3"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  const WebFiles made = web_made_by_a_run(dir, setup);
  ASSERT_TRUE(made.page && made.feed);
  EXPECT_TRUE(same_bytes(*made.page, dir.read("pub/news.html")));
  EXPECT_TRUE(same_bytes(*made.feed, dir.read("pub/news.atom")));
  for (const char* file : {"pub/news.html", "pub/news.atom"}) {
    EXPECT_EQ(count_of(dir.read(file).value_or(""), kWrong.headline), 0u) << file;
    EXPECT_GT(count_of(dir.read(file).value_or(""), kFiles.headline), 0u) << file;
  }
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

  expect_removal(dir, setup,
                 {.number = "3",
                  .file = "NEWS.ASC",
                  .posted = "12/19/26 at 07:00",
                  .headline = "Wrong news",
                  .ascii = {{{1, 2}, {3, 0}}, 1},
                  .ansi = {{{0, 3}, {1, 2}, {3, 0}}, 2},
                  .ascii_after = {kFiles, kOld},
                  .ansi_after = {kMenu, kFiles, kOld}});
  expect_removal(dir, setup,
                 {.number = "1",
                  .file = "NEWS.ANS",
                  .posted = "12/21/26 at 08:30",
                  .headline = "Caf? menu",
                  .ascii = {{{1, 2}, {3, 0}}, -1},
                  .ansi = {{{1, 2}, {3, 0}}, 0},
                  .ascii_after = {kFiles, kOld},
                  .ansi_after = {kFiles, kOld}});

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
  expect_removal(dir, setup,
                 {.number = "2",
                  .file = "NEWS.ASC",
                  .posted = "12/19/26 at 07:00",
                  .headline = "Wrong news",
                  .ascii = {{{0, 3}}, 1},
                  .ansi = {{{0, 3}}, -1},
                  .ascii_after = {kMenu},
                  .ansi_after = {kMenu}});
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
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {}, true), dir.read("NEWS.ASC")));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, {}, true), dir.read("NEWS.ANS")));
  EXPECT_NE(result.output.find(progress_line(kNothingCopied)), std::string::npos) << result.output;
}

}  // namespace
}  // namespace kovran::testing
