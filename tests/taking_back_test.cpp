// Taking back an article posted by mistake: --list shows what the
// bulletins hold, each article once, --remove N takes article N out of
// whichever bulletins hold it, also when the two are out of step, and
// --replace N FILE puts a mended article in its place under its stamp.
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

// ---------------------------------------------------------------------------
// --replace N FILE

// The mended version of `article`: what FIXED.TXT holds.
Article mended(const Article& article) {
  return {article.headline + " (mended)", {"Mended text.", "", "Second line."}, {}};
}

// The carry-over reports of a --replace run over `ages` (days, newest
// first) with keeping days 3, the `replaced`th (from 1) being replaced.
std::string replace_reports(Kind kind, const std::vector<int>& ages, int replaced) {
  std::string said;
  for (std::size_t i = 0; i < ages.size(); ++i) {
    if (static_cast<int>(i) + 1 == replaced) {
      said += progress_line(name_of(kind) + " Article replaced.\n");
    } else if (ages[i] > 3) {
      said += progress_line(name_of(kind) + " Article posted " + std::to_string(ages[i]) +
                            " days, past the keeping days: left for the next run.\n");
    } else {
      said += progress_line(kept_report(kind, ages[i], 3 - ages[i]));
    }
  }
  return said;
}

// `after` is `before` with `old_block` (found once in it) made `new_block`,
// every other byte as it was.
::testing::AssertionResult only_block_changed(const std::string& before, const std::string& after,
                                              const std::string& old_block,
                                              const std::string& new_block) {
  const std::size_t at = before.find(old_block);
  if (at == std::string::npos || before.find(old_block, at + 1) != std::string::npos) {
    return ::testing::AssertionFailure() << "the old article is not once in the old bulletin";
  }
  if (after.size() < at + new_block.size() ||
      after.size() - new_block.size() != before.size() - old_block.size()) {
    return ::testing::AssertionFailure() << "the rest of the bulletin is not as long as it was";
  }
  const std::size_t tail = before.size() - at - old_block.size();
  if (::testing::AssertionResult head = same_bytes(before.substr(0, at), after.substr(0, at));
      !head) {
    return head << " (before the article)";
  }
  if (::testing::AssertionResult rest =
          same_bytes(before.substr(at + old_block.size()), after.substr(after.size() - tail));
      !rest) {
    return rest << " (after the article)";
  }
  return same_bytes(new_block, after.substr(at, new_block.size()));
}

// The first, a middle and the last article mended, each in a board of its
// own with the web edition on; then --undo puts the article back. After
// each run the page and the feed are what a run makes of the bulletins.
TEST(ReplaceOption, PutsTheMendedArticleInItsPlaceUnderItsStampThenUndoTakesItBack) {
  BoardSetup setup = all_on();
  setup.page_path = "pub/news.html";
  setup.feed_path = "pub/news.atom";
  const std::vector<Article> articles = {kMenu, kFiles, kWrong, kOld};
  const struct {
    int number;
    std::string posted;
    std::string headline;  // as the console shows it
  } cases[] = {
      {1, "12/21/26 at 08:30", "Caf? menu"},
      {2, "12/20/26 at 19:05", "New files in area 3"},
      {4, "12/18/26 at 12:00", "Welcome back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("--replace " + std::to_string(c.number));
    ScratchDir dir;
    write_pair(dir, setup, articles, articles);
    std::filesystem::create_directory(dir.file("pub"));
    ASSERT_EQ(run_kovran(dir.path(), {}).exit_status, 0);
    const Article& old = articles[c.number - 1];
    Article fixed = mended(old);
    dir.write("FIXED.TXT", fixed.file());
    fixed.posted = old.posted;
    const std::string before[] = {*dir.read("NEWS.ASC"), *dir.read("NEWS.ANS")};
    const std::string web_before[] = {*dir.read("pub/news.html"), *dir.read("pub/news.atom")};

    const ProgramResult result =
        run_kovran(dir.path(), {"--replace", std::to_string(c.number), "FIXED.TXT"});

    EXPECT_EQ(result.exit_status, 0) << result.output;
    const std::string number = std::to_string(c.number);
    EXPECT_TRUE(same_bytes(
        transcript(
            kWhen,
            progress_line("Replacing article " + number + " of NEWS.ASC, posted " + c.posted +
                          ": " + c.headline + "\n") +
                replace_reports(Kind::ascii, {0, 1, 2, 3}, c.number) +
                replace_reports(Kind::ansi, {0, 1, 2, 3}, c.number) + progress_line(kCopying) +
                progress_line("Replaced article " + number + ", posted " + c.posted + ".\n")),
        result.output));
    std::vector<Article> after = articles;
    after[c.number - 1] = fixed;
    for (const Kind kind : {Kind::ascii, Kind::ansi}) {
      SCOPED_TRACE(name_of(kind));
      const std::string path = kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS";
      const std::string& old_bytes = before[kind == Kind::ascii ? 0 : 1];
      const std::string now = dir.read(path).value_or("");
      EXPECT_TRUE(same_bytes(expected_bulletin(kind, setup, after, false), now));
      EXPECT_TRUE(only_block_changed(old_bytes, now, article_block(kind, setup, old),
                                     article_block(kind, setup, fixed)));
      // Kept for --undo.
      EXPECT_TRUE(same_bytes(old_bytes, dir.read(path + ".kovran-old")));
    }
    const WebFiles made = web_made_by_a_run(dir, setup);
    ASSERT_TRUE(made.page && made.feed);
    EXPECT_TRUE(same_bytes(*made.page, dir.read("pub/news.html")));
    EXPECT_TRUE(same_bytes(*made.feed, dir.read("pub/news.atom")));
    for (const char* file : {"pub/news.html", "pub/news.atom"}) {
      EXPECT_GT(count_of(dir.read(file).value_or(""), "Mended text."), 0u) << file;
    }

    const ProgramResult undo = run_kovran(dir.path(), {"--undo"});
    EXPECT_EQ(undo.exit_status, 0) << undo.output;
    EXPECT_TRUE(same_bytes(before[0], dir.read("NEWS.ASC")));
    EXPECT_TRUE(same_bytes(before[1], dir.read("NEWS.ANS")));
    EXPECT_TRUE(same_bytes(web_before[0], dir.read("pub/news.html")));
    EXPECT_TRUE(same_bytes(web_before[1], dir.read("pub/news.atom")));
  }
}

// Bulletins written under another bar style and other colours, with an
// article past its keeping days: the mended article is written in today's
// style with every posting warning, the others stay as they were, byte for
// byte, expired or not. The header block and the more prompt are written
// as by every run.
TEST(ReplaceOption, WritesTheArticleAsPostingWouldAndLetsNoOtherArticleExpire) {
  BoardSetup earlier;  // style 0, bright white
  earlier.clear_screen = true;
  earlier.extra_info = true;
  earlier.more_prompt = true;
  const BoardSetup today = all_on();
  earlier.extra_lines = today.extra_lines;
  const Article stale{"Autumn meeting", {"Held in the library."}, stamp_of("2026-12-10 18:00:00")};
  const std::vector<Article> articles = {kMenu, kFiles, kWrong, kOld, stale};
  ScratchDir dir;
  write_setup(dir, today);
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    dir.write(kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS",
              expected_bulletin(kind, earlier, articles, false));
  }
  const Article fixed{"Wrong news, now with a headline longer than the bar",
                      {"Posted by mistake, mended."},
                      kWrong.posted};
  dir.write("FIXED.TXT", fixed.file());

  const ProgramResult result = run_kovran(dir.path(), {"--replace", "3", "FIXED.TXT"});

  EXPECT_EQ(result.exit_status, 0) << result.output;
  const std::vector<int> ages = {0, 1, 2, 3, 11};
  EXPECT_TRUE(same_bytes(
      transcript(
          kWhen,
          progress_line("Replacing article 3 of NEWS.ASC, posted 12/19/26 at 07:00: Wrong news\n") +
              "Warning: the headline has 51 characters; the bar shows the first 45.\n"
              "The rest of the first line, from \"the\", begins the article's body.\n" +
              replace_reports(Kind::ascii, ages, 3) + replace_reports(Kind::ansi, ages, 3) +
              progress_line(kCopying) +
              progress_line("Replaced article 3, posted 12/19/26 at 07:00.\n")),
      result.output));
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    SCOPED_TRACE(name_of(kind));
    std::string expected = header_block(kind, today);
    for (const Article& article : articles) {
      expected += &article == &articles[2] ? article_block(kind, today, fixed)
                                           : article_block(kind, earlier, article);
    }
    expected += more_prompt_line(kind, today);
    EXPECT_TRUE(same_bytes(expected, dir.read(kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS")));
  }
  // The next run lets the old one go, as every run does.
  const ProgramResult next = run_kovran(dir.path(), {});
  EXPECT_NE(next.output.find(progress_line(deleted_report(Kind::ascii))), std::string::npos)
      << next.output;
}

// An article that only one bulletin holds is replaced there; the other
// bulletin is left as it was, and a warning says so.
TEST(ReplaceOption, ReplacesAnArticleWhereverItIsAndSaysWhereItIsNot) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kFiles, kWrong, kOld}, {kMenu, kOld});
  Article fixed = mended(kWrong);
  dir.write("FIXED.TXT", fixed.file());
  fixed.posted = kWrong.posted;

  const ProgramResult result = run_kovran(dir.path(), {"--replace", "3", "FIXED.TXT"});

  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(
      transcript(
          kWhen,
          progress_line("Replacing article 3 of NEWS.ASC, posted 12/19/26 at 07:00: Wrong news\n") +
              replace_reports(Kind::ascii, {0, 1, 2, 3}, 3) +
              replace_reports(Kind::ansi, {0, 3}, 0) +
              "Warning: the ANSI bulletin holds no article posted 12/19/26 at 07:00 under "
              "that headline; nothing was replaced in it.\n" +
              progress_line(kCopying) +
              progress_line("Replaced article 3, posted 12/19/26 at 07:00.\n")),
      result.output));
  EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {kMenu, kFiles, fixed, kOld}, false),
                         dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ansi, setup, {kMenu, kOld}, false), dir.read("NEWS.ANS")));
}

// A run stopped halfway through a replacement leaves one bulletin with
// the mended article and the other with the old one, under one stamp and
// between the same neighbours: the same command, or the number of the
// other one, mends both.
TEST(ReplaceOption, FinishesAReplacementThatARunLeftHalfDone) {
  const BoardSetup setup = all_on();
  Article fixed = mended(kFiles);
  fixed.posted = kFiles.posted;
  for (const char* number : {"2", "3"}) {
    SCOPED_TRACE(number);
    ScratchDir dir;
    write_pair(dir, setup, {kMenu, fixed, kWrong, kOld}, {kMenu, kFiles, kWrong, kOld});
    dir.write("FIXED.TXT", mended(kFiles).file());
    const ProgramResult list = run_kovran(dir.path(), {"--list"});
    EXPECT_NE(
        list.output.find("    3  12/20/26 at 19:05       1 day   ANSI only   New files in area "
                         "3\n"),
        std::string::npos)
        << list.output;

    const ProgramResult result = run_kovran(dir.path(), {"--replace", number, "FIXED.TXT"});

    EXPECT_EQ(result.exit_status, 0) << result.output;
    const std::string file = number == std::string("2") ? "NEWS.ASC" : "NEWS.ANS";
    const std::string headline = number == std::string("2") ? fixed.headline : kFiles.headline;
    EXPECT_TRUE(same_bytes(
        transcript(kWhen, progress_line("Replacing article " + std::string(number) + " of " + file +
                                        ", posted 12/20/26 at 19:05: " + headline + "\n") +
                              replace_reports(Kind::ascii, {0, 1, 2, 3}, 2) +
                              replace_reports(Kind::ansi, {0, 1, 2, 3}, 2) +
                              progress_line(kCopying) +
                              progress_line("Replaced article " + std::string(number) +
                                            ", posted 12/20/26 at 19:05.\n")),
        result.output));
    for (const Kind kind : {Kind::ascii, Kind::ansi}) {
      EXPECT_TRUE(same_bytes(expected_bulletin(kind, setup, {kMenu, fixed, kWrong, kOld}, false),
                             dir.read(kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS")))
          << name_of(kind);
    }
  }
}

// A number that names no article changes nothing; the line is the one
// --remove gives for a number beyond the last article.
// A board with a more-prompt code of its own: the mended article is
// written as posting writes it with that code (left out of the headline, a
// body line of the code alone guarded), so that the next run reads it
// back as it stands and changes nothing.
TEST(ReplaceOption, WritesTheArticleWithTheBoardsOwnMorePromptCode) {
  BoardSetup setup = all_on();
  setup.more_prompt_setting = "@PAUSE@";
  setup.more_prompt_code = "@PAUSE@";
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kWrong}, {kMenu, kWrong});
  const Article fixed{"Mended @PAUSE@ news", {"@PAUSE@", "Text."}, {}};
  dir.write("FIXED.TXT", fixed.file());

  const ProgramResult result = run_kovran(dir.path(), {"--replace", "2", "FIXED.TXT"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::string ascii = dir.read("NEWS.ASC").value_or("");
  EXPECT_EQ(ascii.find("Mended @PAUSE@"), std::string::npos);
  EXPECT_NE(ascii.find("Mended  news"), std::string::npos);
  EXPECT_NE(ascii.find("\r\n@PAUSE@ \r\nText.\r\n"), std::string::npos);
  const auto replaced = std::make_pair(dir.read("NEWS.ASC"), dir.read("NEWS.ANS"));

  const ProgramResult next = run_kovran(dir.path(), {});
  ASSERT_EQ(next.exit_status, 0) << next.output;
  EXPECT_EQ(std::make_pair(dir.read("NEWS.ASC"), dir.read("NEWS.ANS")), replaced);
}

TEST(ReplaceOption, ANumberThatNamesNoArticleChangesNothing) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_pair(dir, setup, {kMenu, kWrong}, {kMenu, kWrong});
  dir.write("FIXED.TXT", mended(kWrong).file());
  const auto before = snapshot(dir.path());
  for (const char* number : {"0", "3", "-1", "two", "1x", "9999999999"}) {
    SCOPED_TRACE(number);
    const ProgramResult result = run_kovran(dir.path(), {"--replace", number, "FIXED.TXT"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(same_bytes(transcript(kWhen, "There is no article " + std::string(number) +
                                                 " in NEWS.ASC: it holds 2 articles.\n"),
                           result.output));
    auto after = snapshot(dir.path());
    after.erase("KOVRAN.LCK");
    after.erase(".kovran-lock");
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace kovran::testing
