// Undoing the last run: each run keeps the bulletins it replaced beside
// them as .kovran-old, --undo swaps them back, and a second --undo redoes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
  dir.write("NEWS.ASC", expected_bulletin(Flavour::ascii, setup, {kEarlier}, false));
  dir.write("NEWS.ANS", expected_bulletin(Flavour::ansi, setup, {kEarlier}, false));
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

TEST(Undo, PutsBackWhatIsKeptAndSaysWhatIsNot) {
  const BoardSetup setup;
  ScratchDir dir;
  write_setup(dir, setup);
  dir.write("NEWS.ASC", expected_bulletin(Flavour::ascii, setup, {kEarlier}, false));
  dir.write("NEWS.ANS", expected_bulletin(Flavour::ansi, setup, {kEarlier}, false));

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

  // The ANSI bulletin's kept version is gone: the ASCII one alone goes back.
  ASSERT_EQ(run_kovran(dir.path(), {}, {kLater}).exit_status, 0);
  std::filesystem::remove(dir.file("NEWS.ANS.kovran-old"));
  const std::optional<std::string> ansi = dir.read("NEWS.ANS");
  undo = run_kovran(dir.path(), {"--undo"}, {kLater});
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

}  // namespace
}  // namespace kovran::testing
