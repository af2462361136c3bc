// A bulletin that is lost, deleted by hand or never written because its
// folder was missing, comes back from its twin: the next run gives the
// pair that the untouched pair would have given, byte for byte, but for
// what the twin does not hold (the colours of the ANSI bulletin).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

// An article as a sysop writes it, and the bar style KOVRAN.CFG names
// when it is posted.
struct Posting {
  std::string when;
  int bar_style;
  std::string file;  // the article file, without its DOS line ends
};

const std::string kEsc = "\x1b";

// One article in each bar style, a day apart; one with colour sequences
// typed into its headline and body, one with lines longer than a chunk.
// The first two are older than the keeping days by the next run.
const std::vector<Posting> kPostings = {
    {"2026-12-01 08:00:00", 1, "Board news\nThe file areas moved.\n\nUploads go to UPLOADS.\n"},
    {"2026-12-02 09:15:00", 2, "Door games are back\nTrade Wars and LORD run again.\n"},
    {"2026-12-03 10:30:00", 3,
     "Long lines\n" + std::string(200, 'a') + "\n" + std::string(159, 'b') + "\n" +
         std::string(318, 'c') + "\nLast line without a line end"},
    {"2026-12-04 11:45:00", 4,
     kEsc + "[1;31mRed" + kEsc + "[0m alert\n" + kEsc + "[1;32mGreen from the start\nBody " + kEsc +
         "[5mblinks" + kEsc + "[0m here.\n"},
    {"2026-12-05 12:00:00", 5, "A headline of fifty characters, cut at forty-five\n"},
    {"2026-12-06 13:10:00", 6, "Shaded bars\n\xB0\xB1\xB2 art in the body \xB2\xB1\xB0\n"},
    {"2026-12-07 14:20:00", 0, "The default bar\nLast one.\n"},
};

// The article file without the colour sequences typed into it, which the
// ASCII bulletin leaves out: all that an ANSI bulletin rebuilt from it can
// show.
std::string without_typed_colours(const std::string& file) {
  std::string plain;
  for (std::size_t i = 0; i < file.size();) {
    if (file.compare(i, 2, "\x1b[") == 0) {
      const std::size_t end = file.find_first_not_of("0123456789;", i + 2);
      if (end != std::string::npos && file[end] == 'm') {
        i = end + 1;
        continue;
      }
    }
    plain += file[i++];
  }
  return plain;
}

const std::string kNextRun = "2026-12-10 09:00:00";

BoardSetup setup_with(int bar_style, const std::vector<int>& colors) {
  BoardSetup setup = all_on();
  setup.keeping_days = 7;  // the first two articles are older by the next run
  setup.bar_style = bar_style;
  setup.color_numbers = colors;
  return setup;
}

const std::vector<int> kOtherColors = {10, 1, 9, 2, 13, 6, 3, 0};

// A board on which every posting was made, with `colors`; `plain`: from
// article files without typed colour sequences.
void post_all(const ScratchDir& dir, const std::vector<int>& colors, bool plain = false) {
  for (const Posting& posting : kPostings) {
    write_setup(dir, setup_with(posting.bar_style, colors));
    dir.write("ARTICLE.TXT", to_dos(plain ? without_typed_colours(posting.file) : posting.file));
    const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"}, {posting.when});
    ASSERT_EQ(result.exit_status, 0) << result.output;
  }
}

void copy_board(const ScratchDir& from, const ScratchDir& to) {
  // The lock files are each run's own, made private to it.
  for (const auto& [name, bytes] : snapshot(from.path())) {
    if (name != "KOVRAN.LCK" && name != ".kovran-lock") to.write(name, bytes);
  }
}

std::string rebuilt_line(const std::string& lost, const std::string& from) {
  return progress_line("No previous " + lost + " bulletin: rebuilt from the " + from +
                       " bulletin.\n");
}

// The ASCII bulletin does not hold the colours typed into an article, so
// an ANSI bulletin rebuilt from it shows that article as if it had been
// posted without them; everything else comes back byte for byte.
TEST(LostBulletin, IsRebuiltFromItsTwinAsTheUntouchedPairWouldBeCarriedOver) {
  ScratchDir board;
  ASSERT_NO_FATAL_FAILURE(post_all(board, kSampleColorNumbers));
  ScratchDir plain_board;
  ASSERT_NO_FATAL_FAILURE(post_all(plain_board, kSampleColorNumbers, true));
  for (const ScratchDir* dir : {&board, &plain_board}) {
    dir->write("NEWS.TXT", to_dos("Posted over a rebuilt pair\nIt goes on top of both.\n"));
  }

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"NEWS.TXT"}}) {
    SCOPED_TRACE(args.empty() ? "maintenance run" : "posting run");
    ScratchDir untouched;
    copy_board(board, untouched);
    const ProgramResult expected = run_kovran(untouched.path(), args, {kNextRun});
    ASSERT_EQ(expected.exit_status, 0) << expected.output;
    // Two articles expired, five were carried over.
    ASSERT_EQ(count_of(expected.output, " Article deleted."), 4u) << expected.output;
    ASSERT_EQ(count_of(expected.output, " Article posted "), 10u) << expected.output;
    // The lost bulletin is announced where the carry-over begins.
    const std::size_t carry_over = expected.output.find(progress_line("ASCII Article"));
    ASSERT_NE(carry_over, std::string::npos);
    ScratchDir untouched_plain;
    copy_board(plain_board, untouched_plain);
    ASSERT_EQ(run_kovran(untouched_plain.path(), args, {kNextRun}).exit_status, 0);
    // The typed colours are there to be lost, and only in the ANSI bulletin.
    ASSERT_NE(*untouched.read("NEWS.ANS"), *untouched_plain.read("NEWS.ANS"));
    ASSERT_EQ(*untouched.read("NEWS.ASC"), *untouched_plain.read("NEWS.ASC"));

    for (const auto& [lost, twin] : {std::pair{"ASCII", "ANSI"}, std::pair{"ANSI", "ASCII"}}) {
      SCOPED_TRACE(std::string(lost) + " bulletin lost");
      ScratchDir dir;
      copy_board(board, dir);
      ASSERT_EQ(
          std::remove(dir.file(std::string(lost) == "ASCII" ? "NEWS.ASC" : "NEWS.ANS").c_str()), 0);

      const ProgramResult result = run_kovran(dir.path(), args, {kNextRun});

      EXPECT_EQ(result.exit_status, 0);
      // Ages, decisions and reports are those of the twin, once for each bulletin.
      std::string said = expected.output;
      said.insert(carry_over, rebuilt_line(lost, twin));
      EXPECT_TRUE(same_bytes(said, result.output));
      EXPECT_TRUE(same_bytes(*untouched.read("NEWS.ASC"), dir.read("NEWS.ASC")));
      const ScratchDir& ansi_from = std::string(lost) == "ANSI" ? untouched_plain : untouched;
      EXPECT_TRUE(same_bytes(*ansi_from.read("NEWS.ANS"), dir.read("NEWS.ANS")));
      // The rebuilt bulletin replaced nothing, so nothing of it is kept for
      // an undo.
      std::set<std::string> names = names_in(untouched.path());
      names.erase(std::string(lost) == "ASCII" ? "NEWS.ASC.kovran-old" : "NEWS.ANS.kovran-old");
      EXPECT_EQ(names_in(dir.path()), names);
    }
  }
}

// A rebuilt ANSI bulletin is coloured as a posting today would colour it,
// in the bar glyphs of each article's own style.
TEST(LostBulletin, ARebuiltAnsiBulletinTakesTodaysColours) {
  ScratchDir board;
  ASSERT_NO_FATAL_FAILURE(post_all(board, kSampleColorNumbers));
  ScratchDir posted_in_other_colors;
  ASSERT_NO_FATAL_FAILURE(post_all(posted_in_other_colors, kOtherColors, true));
  ASSERT_EQ(run_kovran(posted_in_other_colors.path(), {}, {kNextRun}).exit_status, 0);

  ScratchDir dir;
  copy_board(board, dir);
  write_setup(dir, setup_with(kPostings.back().bar_style, kOtherColors));
  ASSERT_EQ(std::remove(dir.file("NEWS.ANS").c_str()), 0);
  const ProgramResult result = run_kovran(dir.path(), {}, {kNextRun});

  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(*posted_in_other_colors.read("NEWS.ANS"), dir.read("NEWS.ANS")));
  EXPECT_TRUE(same_bytes(*posted_in_other_colors.read("NEWS.ASC"), dir.read("NEWS.ASC")));
}

// The way the news first went apart: the ASCII bulletin's folder was
// missing on a posting run, so only the ANSI one was published.
TEST(LostBulletin, ComesBackOnceItsFolderIsThere) {
  ScratchDir dir;
  BoardSetup setup = setup_with(1, kSampleColorNumbers);
  setup.ascii_path = "ascii/NEWS.ASC";
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", to_dos(kPostings[0].file));
  const ProgramResult failed = run_kovran(dir.path(), {"ARTICLE.TXT"}, {kPostings[0].when});
  ASSERT_EQ(failed.exit_status, 1) << failed.output;
  ASSERT_TRUE(dir.exists("NEWS.ANS"));

  ASSERT_TRUE(std::filesystem::create_directory(dir.file("ascii")));
  const ProgramResult result = run_kovran(dir.path(), {}, {"2026-12-02 08:00:00"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_NE(result.output.find(rebuilt_line("ASCII", "ANSI")), std::string::npos) << result.output;

  // The same board, had the folder been there from the start.
  ScratchDir whole;
  write_setup(whole, setup);
  ASSERT_TRUE(std::filesystem::create_directory(whole.file("ascii")));
  whole.write("ARTICLE.TXT", to_dos(kPostings[0].file));
  ASSERT_EQ(run_kovran(whole.path(), {"ARTICLE.TXT"}, {kPostings[0].when}).exit_status, 0);
  ASSERT_EQ(run_kovran(whole.path(), {}, {"2026-12-02 08:00:00"}).exit_status, 0);
  EXPECT_TRUE(same_bytes(*whole.read("ascii/NEWS.ASC"), dir.read("ascii/NEWS.ASC")));
  EXPECT_TRUE(same_bytes(*whole.read("NEWS.ANS"), dir.read("NEWS.ANS")));
}

}  // namespace
}  // namespace kovran::testing

namespace kovran::testing {
namespace {

// Pairs that earlier versions of this program wrote, in every bar style
// and colour (see tests/fixtures/earlier_versions/make_fixtures): a lost
// one comes back with every article, judged as its twin's are, and the
// run after finds them all again and changes nothing.
TEST(LostBulletin, ComesBackFromBulletinsOfEarlierVersions) {
  const std::string when = "2026-11-20 12:00:00";
  BoardSetup setup = all_on();
  setup.extra_info = false;
  setup.keeping_days = 365;
  for (const char* version : {"03a7ea6", "9e50f18"}) {
    const std::string prefix = std::string(KOVRAN_FIXTURES) + "/earlier_versions/" + version;
    const std::optional<std::string> ascii = read_file(prefix + ".ASC");
    const std::optional<std::string> ansi = read_file(prefix + ".ANS");
    ASSERT_TRUE(ascii && ansi) << prefix;
    ScratchDir untouched;
    write_setup(untouched, setup);
    untouched.write("NEWS.ASC", *ascii);
    untouched.write("NEWS.ANS", *ansi);
    const ProgramResult expected = run_kovran(untouched.path(), {}, {when});
    ASSERT_EQ(expected.exit_status, 0) << expected.output;
    const std::size_t carry_over = expected.output.find(progress_line("ASCII Article"));
    ASSERT_NE(carry_over, std::string::npos) << expected.output;

    for (const auto& [lost, twin] : {std::pair{"ASCII", "ANSI"}, std::pair{"ANSI", "ASCII"}}) {
      SCOPED_TRACE(std::string(version) + ", " + lost + " bulletin lost");
      ScratchDir dir;
      write_setup(dir, setup);
      if (std::string(lost) == "ANSI") dir.write("NEWS.ASC", *ascii);
      if (std::string(lost) == "ASCII") dir.write("NEWS.ANS", *ansi);

      const ProgramResult result = run_kovran(dir.path(), {}, {when});
      EXPECT_EQ(result.exit_status, 0);
      std::string said = expected.output;
      said.insert(carry_over, rebuilt_line(lost, twin));
      EXPECT_TRUE(same_bytes(said, result.output));

      std::map<std::string, std::string> rebuilt = snapshot(dir.path());
      const ProgramResult next = run_kovran(dir.path(), {}, {when});
      EXPECT_EQ(next.exit_status, 0);
      EXPECT_TRUE(same_bytes(expected.output, next.output));
      // The next run keeps the pair it replaced, the rebuilt one, for an undo.
      std::map<std::string, std::string> now = snapshot(dir.path());
      for (const std::string name : {"NEWS.ASC", "NEWS.ANS"}) {
        EXPECT_TRUE(same_bytes(rebuilt.at(name), now[name + ".kovran-old"])) << name;
        now.erase(name + ".kovran-old");
        rebuilt.erase(name + ".kovran-old");
      }
      EXPECT_EQ(now, rebuilt);
    }
  }
}

}  // namespace
}  // namespace kovran::testing
