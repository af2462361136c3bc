// Undoing the last run: each run keeps the bulletins it replaced beside
// them as .kovran-old, --undo swaps them back, and a second --undo redoes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "other_users.h"
#include "program_test_support.h"

namespace kovran::testing {
namespace {

const Article kEarlier{"Door games are back", {"Trade routes reopen."}, stamp_of(kWhen)};
const Article kNew{"Board news", {"The board moves."}, stamp_of(kWhen)};
const std::string kLater = "2027-01-21 10:07:00";  // a month on: everything has expired

using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;

Pair bulletins(const ScratchDir& dir) { return {dir.read("NEWS.ASC"), dir.read("NEWS.ANS")}; }
Pair kept(const ScratchDir& dir) {
  return {dir.read("NEWS.ASC.kovran-old"), dir.read("NEWS.ANS.kovran-old")};
}

std::string undo_transcript(const std::string& lines) {
  return kBanner + "\n" + lines + completion();
}

std::string put_back(const std::string& path, const std::string& what) {
  return progress_line("Put back the kept " + path + what + "\n");
}

TEST(Undo, PutsBackAPostingAMaintenanceRunThatDeletedEverythingAndARemovalThenRedoes) {
  const BoardSetup setup = all_on();
  ScratchDir dir;
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", kNew.file());
  dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, {kEarlier}, false));
  dir.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup, {kEarlier}, false));
  const Pair first = bulletins(dir);

  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  const Pair posted = bulletins(dir);
  EXPECT_EQ(kept(dir), first);

  const std::string stamp =
      ", newest article posted " + kEarlier.posted.date + " at " + kEarlier.posted.time + ".";
  ProgramResult undo = run_kovran(dir.path(), {"--undo"});
  EXPECT_EQ(undo.exit_status, 0);
  EXPECT_TRUE(same_bytes(undo_transcript(put_back("NEWS.ASC", stamp) + put_back("NEWS.ANS", stamp)),
                         undo.output));
  EXPECT_EQ(bulletins(dir), first);
  EXPECT_EQ(kept(dir), posted);

  // The second undo redoes the posting, quietly.
  undo = run_kovran(dir.path(), {"--undo", "--quiet"});
  EXPECT_EQ(undo.exit_status, 0);
  EXPECT_EQ(undo.output, "");
  EXPECT_EQ(bulletins(dir), posted);

  // A month later a maintenance run drops every article; the undo brings
  // them back.
  ASSERT_EQ(run_kovran(dir.path(), {}, {kLater}).exit_status, 0);
  ASSERT_EQ(count_of(*dir.read("NEWS.ASC"), "POSTED:"), 0u);
  undo = run_kovran(dir.path(), {"--undo"}, {kLater});
  EXPECT_EQ(undo.exit_status, 0);
  const std::string newest =
      ", newest article posted " + kNew.posted.date + " at " + kNew.posted.time + ".";
  EXPECT_TRUE(same_bytes(
      undo_transcript(put_back("NEWS.ASC", newest) + put_back("NEWS.ANS", newest)), undo.output));
  EXPECT_EQ(bulletins(dir), posted);

  // An article taken out by mistake comes back too.
  ASSERT_EQ(run_kovran(dir.path(), {"--remove", "1"}).exit_status, 0);
  ASSERT_EQ(count_of(*dir.read("NEWS.ASC"), kNew.headline), 0u);
  undo = run_kovran(dir.path(), {"--undo"});
  EXPECT_EQ(undo.exit_status, 0);
  EXPECT_TRUE(same_bytes(
      undo_transcript(put_back("NEWS.ASC", newest) + put_back("NEWS.ANS", newest)), undo.output));
  EXPECT_EQ(bulletins(dir), posted);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK", ".kovran-lock",
                                   "NEWS.ANS", "NEWS.ANS.kovran-old", "NEWS.ASC",
                                   "NEWS.ASC.kovran-old", "XTRAINFO.TXT"}));
}

// The page and the feed show what callers see: after a removal and after
// each undo they are what a run that changes nothing would make of the
// bulletins then, the article taken back going from both and coming back.
TEST(Undo, WritesThePageAndTheFeedAnewFromTheBulletinsItPutsBack) {
  BoardSetup setup = all_on();
  setup.page_path = "pub/news.html";
  setup.feed_path = "pub/news.atom";
  ScratchDir dir;
  write_setup(dir, setup);
  std::filesystem::create_directory(dir.file("pub"));
  dir.write("ARTICLE.TXT", kNew.file());
  dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, {kEarlier}, false));
  dir.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup, {kEarlier}, false));
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  const WebFiles posted = web_made_by_a_run(dir, setup);
  ASSERT_EQ(dir.read("pub/news.html"), posted.page);
  ASSERT_EQ(dir.read("pub/news.atom"), posted.feed);

  // Whether the web edition shows the new article, checked in both files.
  const auto shown = [&](bool expected) {
    for (const char* file : {"pub/news.html", "pub/news.atom"}) {
      EXPECT_EQ(count_of(dir.read(file).value_or(""), kNew.headline) > 0, expected) << file;
    }
  };
  shown(true);
  const std::string stamp =
      ", newest article posted " + kNew.posted.date + " at " + kNew.posted.time + ".";
  const std::string earlier =
      ", newest article posted " + kEarlier.posted.date + " at " + kEarlier.posted.time + ".";
  struct Step {
    std::vector<std::string> args;
    bool shows_new;
    std::string lines;  // of an undo, between the banner and the completion
  };
  const Step steps[] = {
      {{"--remove", "1"}, false, ""},
      {{"--undo"}, true, put_back("NEWS.ASC", stamp) + put_back("NEWS.ANS", stamp)},
      {{"--undo"}, false, put_back("NEWS.ASC", earlier) + put_back("NEWS.ANS", earlier)},
      {{"--undo"}, true, put_back("NEWS.ASC", stamp) + put_back("NEWS.ANS", stamp)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args.front());
    const ProgramResult result = run_kovran(dir.path(), step.args);
    EXPECT_EQ(result.exit_status, 0) << result.output;
    // An undo prints what it always printed: no line for the web edition.
    if (step.args.front() == "--undo") {
      EXPECT_TRUE(same_bytes(undo_transcript(step.lines), result.output));
    }
    const WebFiles made = web_made_by_a_run(dir, setup);
    ASSERT_TRUE(made.page && made.feed);
    EXPECT_TRUE(same_bytes(*made.page, dir.read("pub/news.html")));
    EXPECT_TRUE(same_bytes(*made.feed, dir.read("pub/news.atom")));
    shown(step.shows_new);
    EXPECT_EQ(names_in(dir.file("pub")),
              (std::set<std::string>{".kovran-lock", "news.atom", "news.html"}));
  }
}

// A web file that cannot be written is told as a run tells it, with the
// exit status a run gives; the bulletins are put back all the same, and the
// other web file is made.
TEST(Undo, TellsAWebFileThatCannotBeWrittenAsARunDoes) {
  BoardSetup setup;
  setup.page_path = "news.html";
  setup.feed_path = "news.atom";
  ScratchDir dir;
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", kNew.file());
  dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, {kEarlier}, false));
  dir.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup, {kEarlier}, false));
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  const std::optional<std::string> page = dir.read("news.html");
  // What is left under the page's replacement name cannot be removed.
  std::filesystem::create_directory(dir.file("news.html.kovran-new"));
  dir.write("news.html.kovran-new/stuck", "");

  // A maintenance run of a copy of the board, blocked the same way.
  ScratchDir copy;
  write_setup(copy, setup);
  for (const char* name : {"NEWS.ASC", "NEWS.ANS", "news.html", "news.atom"}) {
    copy.write(name, dir.read(name).value_or(""));
  }
  std::filesystem::create_directory(copy.file("news.html.kovran-new"));
  copy.write("news.html.kovran-new/stuck", "");
  const ProgramResult by_a_run = run_kovran(copy.path(), {});
  EXPECT_EQ(by_a_run.exit_status, 1);
  const std::string copying = progress_line(kCopying);
  const std::size_t from = by_a_run.output.find(copying);
  const std::size_t to = by_a_run.output.rfind(completion());
  ASSERT_NE(from, std::string::npos) << by_a_run.output;
  ASSERT_NE(to, std::string::npos) << by_a_run.output;
  const std::string told =
      by_a_run.output.substr(from + copying.size(), to - from - copying.size());
  ASSERT_NE(told.find("File Error: Error occured trying to write news.html!\n"), std::string::npos)
      << told;

  const ProgramResult undo = run_kovran(dir.path(), {"--undo"});
  EXPECT_EQ(undo.exit_status, 1);
  const std::string stamp =
      ", newest article posted " + kEarlier.posted.date + " at " + kEarlier.posted.time + ".";
  EXPECT_TRUE(
      same_bytes(undo_transcript(put_back("NEWS.ASC", stamp) + put_back("NEWS.ANS", stamp) + told),
                 undo.output));
  EXPECT_EQ(dir.read("news.html"), page);
  EXPECT_EQ(count_of(dir.read("news.atom").value_or(""), kNew.headline), 0u);
  EXPECT_EQ(count_of(dir.read("NEWS.ASC").value_or(""), kNew.headline), 0u);
}

TEST(Undo, PutsBackWhatIsKeptAndSaysWhatIsNot) {
  const BoardSetup setup;
  ScratchDir dir;
  write_setup(dir, setup);
  dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, {kEarlier}, false));
  dir.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup, {kEarlier}, false));

  // Nothing kept yet: nothing to undo, and nothing changes.
  const auto before = snapshot(dir.path());
  ProgramResult undo = run_kovran(dir.path(), {"--undo"});
  EXPECT_EQ(undo.exit_status, 1);
  EXPECT_TRUE(same_bytes(undo_transcript("There is nothing to undo: neither NEWS.ASC nor NEWS.ANS "
                                         "has a .kovran-old beside it.\n"),
                         undo.output));
  std::map<std::string, std::string> after = snapshot(dir.path());
  after.erase("KOVRAN.LCK");
  after.erase(".kovran-lock");
  EXPECT_EQ(after, before);

  // A month on, a maintenance run drops the article from both. The ANSI
  // bulletin's kept version is gone: the ASCII one alone would bring the
  // article back to one bulletin only, so nothing goes back.
  ASSERT_EQ(run_kovran(dir.path(), {}, {kLater}).exit_status, 0);
  std::filesystem::remove(dir.file("NEWS.ANS.kovran-old"));
  const auto expired = snapshot(dir.path());
  undo = run_kovran(dir.path(), {"--undo"}, {kLater});
  EXPECT_EQ(undo.exit_status, 1);
  EXPECT_TRUE(same_bytes(undo_transcript("Nothing is put back: NEWS.ASC.kovran-old and NEWS.ANS "
                                         "hold different articles, so they are not of one run.\n"),
                         undo.output));
  EXPECT_EQ(snapshot(dir.path()), expired);

  // Where the kept ASCII bulletin holds what the ANSI one holds, the ASCII
  // one alone goes back.
  dir.write("NEWS.ASC", before.at("NEWS.ASC"));
  dir.write("NEWS.ANS", before.at("NEWS.ANS"));
  ASSERT_EQ(run_kovran(dir.path(), {}).exit_status, 0);
  std::filesystem::remove(dir.file("NEWS.ANS.kovran-old"));
  const std::optional<std::string> ansi = dir.read("NEWS.ANS");
  undo = run_kovran(dir.path(), {"--undo"});
  EXPECT_EQ(undo.exit_status, 0);
  const std::string stamp =
      ", newest article posted " + kEarlier.posted.date + " at " + kEarlier.posted.time + ".";
  EXPECT_TRUE(same_bytes(
      undo_transcript(put_back("NEWS.ASC", stamp) +
                      progress_line("No NEWS.ANS.kovran-old: NEWS.ANS stays as it is.\n")),
      undo.output));
  EXPECT_EQ(dir.read("NEWS.ASC"), before.at("NEWS.ASC"));
  EXPECT_EQ(dir.read("NEWS.ANS"), ansi);
}

// A bulletin path that names another file of the run, the kept version
// of the other bulletin included, is refused before anything is touched.
TEST(Undo, RefusesWhatARunRefuses) {
  for (const char* ansi : {"KOVRAN.CFG", "NEWS.ASC.kovran-old"}) {
    SCOPED_TRACE(ansi);
    ScratchDir dir;
    BoardSetup setup;
    setup.ansi_path = ansi;
    write_setup(dir, setup);
    dir.write("NEWS.ASC", "old\r\n");
    dir.write("NEWS.ASC.kovran-old", "older\r\n");
    const auto before = snapshot(dir.path());
    const ProgramResult refused = run_kovran(dir.path(), {"--undo"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_TRUE(same_bytes(kBanner + "File Error: bulletin path " + ansi +
                               " names another file of this run!\n" + completion(),
                           refused.output));
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// With fs.protected_hardlinks off, a staff member who may write in the
// bulletins' folder can give a file that only root may read a second name
// there, as the kept ASCII bulletin; root's --undo must not publish it.
// Where the machine protects hard links, root makes the link on her behalf.
TEST(Undo, PutsBackNoSecondNameOfAnotherFile) {
  if (program_on_windows()) GTEST_SKIP() << "Windows programs have no such owners";
  const std::optional<TestUser> eve = staff_member();
  const std::optional<gid_t> staff = test_group(kStaffGroup);
  if (!eve || !staff) GTEST_SKIP() << kNeedsRootForUsers;
  const BoardSetup setup;
  ScratchDir dir;
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", kNew.file());
  dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, {kEarlier}, false));
  dir.write("NEWS.ANS", expected_bulletin(Kind::ansi, setup, {kEarlier}, false));
  ASSERT_EQ(::mkdir(dir.file("private").c_str(), 0711), 0);
  const std::string secret = "root:the password hash\r\n";
  dir.write("private/shadow", secret);
  ASSERT_EQ(::chmod(dir.file("private/shadow").c_str(), 0600), 0);
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  // The board's folder is the staff's to write in.
  give(dir.path(), 0, *staff);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);

  const std::string kept = dir.file("NEWS.ASC.kovran-old");
  if (run_as(*eve, "rm -f " + kept + " && ln " + dir.file("private/shadow") + " " + kept +
                       " 2>/dev/null") != 0) {
    std::filesystem::remove(kept);
    ASSERT_EQ(::link(dir.file("private/shadow").c_str(), kept.c_str()), 0);
  }
  const auto before = snapshot(dir.path());
  const ProgramResult undo = run_kovran(dir.path(), {"--undo"});
  EXPECT_EQ(undo.exit_status, 1);
  EXPECT_TRUE(
      same_bytes(undo_transcript("File Error: Error occured trying to open NEWS.ASC.kovran-old!\n"
                                 "   (a file that has other names too (a hard link))\n"),
                 undo.output));
  std::map<std::string, std::string> after = snapshot(dir.path());
  EXPECT_EQ(after, before);
  EXPECT_NE(dir.read("NEWS.ASC"), secret);
}

// A board whose ANSI bulletin lies in the folder ansi/, both bulletins
// holding kEarlier, with kNew in ARTICLE.TXT and a later article in
// LATER.TXT: for a run that stops between the two bulletins.
void write_board_split_over_two_folders(const ScratchDir& dir) {
  BoardSetup setup;
  setup.ansi_path = "ansi/NEWS.ANS";
  write_setup(dir, setup);
  ASSERT_EQ(::mkdir(dir.file("ansi").c_str(), 0755), 0);
  dir.write("ARTICLE.TXT", kNew.file());
  const Article later{"Later news", {"Just after."}, stamp_of(kWhen)};
  dir.write("LATER.TXT", later.file());
  dir.write("NEWS.ASC", expected_bulletin(Kind::ascii, setup, {kEarlier}, false));
  dir.write("ansi/NEWS.ANS", expected_bulletin(Kind::ansi, setup, {kEarlier}, false));
}

// What --undo does on that board after a run stopped between the
// bulletins: it puts back the ASCII bulletin alone, and the pair is
// `posted` again.
void expect_ascii_put_back_alone(const ProgramResult& undo, const ScratchDir& dir,
                                 const Pair& posted) {
  EXPECT_EQ(undo.exit_status, 0);
  EXPECT_TRUE(same_bytes(
      undo_transcript(put_back("NEWS.ASC", ", newest article posted " + kNew.posted.date + " at " +
                                               kNew.posted.time + ".") +
                      progress_line("ansi/NEWS.ANS.kovran-old holds other articles than "
                                    "NEWS.ASC.kovran-old: ansi/NEWS.ANS stays as it is.\n")),
      undo.output));
  EXPECT_EQ(Pair(dir.read("NEWS.ASC"), dir.read("ansi/NEWS.ANS")), posted);
}

// A run that replaced the ASCII bulletin but could neither replace the
// ANSI one nor remove its kept version, whose folder it may not write in,
// leaves what a run killed between the two replacements leaves: the ANSI
// bulletin and its kept version from the two runs before. --undo puts the
// ASCII bulletin back alone, so that both are as before that run, and the
// ANSI bulletin keeps the article that the ASCII one holds.
TEST(Undo, AfterARunThatStoppedBetweenTheBulletinsPutsBackOneRunsPair) {
  if (program_on_windows()) GTEST_SKIP() << "Windows programs have no such owners";
  const std::optional<TestUser> board = board_account();
  if (!board) GTEST_SKIP() << kNeedsRootForUsers;
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(write_board_split_over_two_folders(dir));
  for (const char* name : {"", "ansi", "ansi/NEWS.ANS", "NEWS.ASC"}) {
    give(dir.file(name), board->uid, board->gid);
  }
  ASSERT_EQ(run_kovran_as(*board, dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  const Pair posted{dir.read("NEWS.ASC"), dir.read("ansi/NEWS.ANS")};

  ASSERT_EQ(::chmod(dir.file("ansi").c_str(), 0555), 0);
  const ProgramResult failed = run_kovran_as(*board, dir.path(), {"LATER.TXT"});
  ASSERT_EQ(::chmod(dir.file("ansi").c_str(), 0755), 0);
  ASSERT_NE(failed.exit_status, 0);
  ASSERT_NE(dir.read("NEWS.ASC"), posted.first) << failed.output;
  ASSERT_EQ(dir.read("ansi/NEWS.ANS"), posted.second) << failed.output;
  ASSERT_TRUE(dir.exists("ansi/NEWS.ANS.kovran-old")) << failed.output;

  // As the board's user, whose lock files these are.
  const ProgramResult undo = run_kovran_as(*board, dir.path(), {"--undo"});
  expect_ascii_put_back_alone(undo, dir, posted);
}

// strace, where it is installed and may trace a child here.
std::optional<std::string> strace_program() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
    if (::access(path, X_OK) != 0) continue;
    if (std::system((std::string(path) + " -qq -o /dev/null true").c_str()) == 0) return path;
  }
  return std::nullopt;
}

// A run killed by a signal at its third hard link, which gives the new ANSI
// bulletin its name beside the old one: just after the ASCII bulletin was
// replaced, before anything of the ANSI one. Its kept version is then two
// runs old; --undo puts the ASCII bulletin back alone, so that the pair is
// the one from before the killed run.
TEST(Undo, AfterARunKilledBetweenTheBulletinsPutsBackOneRunsPair) {
  if (program_on_windows() || program_emulated()) {
    GTEST_SKIP() << "the calls to stop at are those of a program that runs here";
  }
  const std::optional<std::string> strace = strace_program();
  if (!strace) GTEST_SKIP() << "no strace that may trace a run here";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(write_board_split_over_two_folders(dir));
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);
  const Pair posted{dir.read("NEWS.ASC"), dir.read("ansi/NEWS.ANS")};
  const std::optional<std::string> ansi_kept = dir.read("ansi/NEWS.ANS.kovran-old");

  const ScratchDir traces;
  const std::vector<std::string> stopper = {*strace,
                                            "-ff",
                                            "-qq",
                                            "-o",
                                            traces.file("run"),
                                            "-e",
                                            "trace=linkat",
                                            "-e",
                                            "inject=linkat:signal=SIGKILL:when=3"};
  const ProgramResult killed = run_kovran_under(stopper, dir.path(), {"LATER.TXT"});
  for (const std::string& name : names_in(traces.path())) {
    remove_faketime_leftovers(static_cast<pid_t>(std::stol(name.substr(name.find('.') + 1))));
  }
  ASSERT_EQ(killed.exit_status, 128 + SIGKILL) << killed.output;
  ASSERT_NE(dir.read("NEWS.ASC"), posted.first);
  ASSERT_EQ(dir.read("NEWS.ASC.kovran-old"), posted.first);
  ASSERT_EQ(dir.read("ansi/NEWS.ANS"), posted.second);
  ASSERT_EQ(dir.read("ansi/NEWS.ANS.kovran-old"), ansi_kept);

  const ProgramResult undo = run_kovran(dir.path(), {"--undo"});
  expect_ascii_put_back_alone(undo, dir, posted);
}

}  // namespace
}  // namespace kovran::testing
