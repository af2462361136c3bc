#include "run/undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "platform/version.h"
#include "run/driver.h"
#include "test.h"

namespace kovran {
namespace {

using testing::block;
using testing::kBanner;
using testing::kHeaderLine;

const std::string kComplete = "\n \xFE Process Complete!\n";

// The sample's settings, keeping 3 days, with NEWS.ASC in a folder of its
// own: the two bulletins are kept apart.
const std::string kConfig =
    "news/NEWS.ASC\r\nNEWS.ANS\r\nN\r\nN\r\nN\r\n3\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n"
    "1\r\n";

std::string bar(const std::string& headline, const std::string& stamp) {
  return "\xC4\xC4\xB4" + headline + "\xC3" + std::string(46 - headline.size(), '\xC4') + "\xB4" +
         "POSTED: " + stamp + "\xC3\xC4\xC4";
}

// A bulletin holding one article per stamp, newest first.
std::string bulletin(const std::vector<std::string>& stamps) {
  std::string text = kHeaderLine + "\r\n\r\n\r\n";
  for (const std::string& stamp : stamps) text += bar("News", stamp) + "\r\n\r\nBody.\r\n\r\n";
  return text;
}

constexpr std::uint32_t kMallory = 1001;

// A kept version of news/NEWS.ASC that holds the same articles as the
// Board's NEWS.ANS, in other bytes.
const std::string kKept =
    bulletin({"12/20/93 at 08:00", "12/19/93 at 09:30"}) + "Kept a run ago.\r\n";

using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;

struct Board {
  Board() {
    files.add_directory("news");
    files.add_file("KOVRAN.CFG", kConfig);
    files.add_file("ARTICLE.TXT", "Fresh news\r\nJust in.\r\n");
    files.add_file("news/NEWS.ASC", bulletin({"12/20/93 at 08:00", "12/19/93 at 09:30"}));
    files.add_file("NEWS.ANS", bulletin({"12/20/93 at 08:00", "12/19/93 at 09:30"}));
  }

  int run(const std::vector<std::string>& args) {
    console.output.clear();
    return run_driver(args, files, clock, console);
  }
  Pair bulletins() const { return {files.content("news/NEWS.ASC"), files.content("NEWS.ANS")}; }
  Pair kept() const {
    return {files.content("news/NEWS.ASC.kovran-old"), files.content("NEWS.ANS.kovran-old")};
  }

  MemoryFileSystem files;
  FixedClock clock{LocalTime{1993, 12, 21, 10, 7, 0}};
  RecordingConsole console;
};

std::string put_back(const std::string& path, const std::string& stamp) {
  return block("Put back the kept " + path + ", newest article posted " + stamp + ".");
}

// Each run that changes the bulletins, then --undo, then --undo again,
// where the file system swaps two names in one step and where it cannot,
// and where it has no hard links either.
TEST(Undo, PutsBackWhatARunReplacedAndASecondUndoRedoesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool exchange;
    bool hard_links;
  };
  const Case cases[] = {
      {"posting", {"ARTICLE.TXT"}, true, true},
      {"posting, swapped by renames", {"ARTICLE.TXT"}, false, true},
      {"posting, swapped by copies", {"ARTICLE.TXT"}, false, false},
      {"removing article 1", {"--remove", "1"}, true, true},
      {"maintenance that deletes everything", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.files.set_exchange(c.exchange);
    board.files.set_hard_links(c.hard_links);
    if (c.args.empty()) board.clock.set(LocalTime{1994, 1, 21, 10, 7, 0});
    const Pair before = board.bulletins();
    ASSERT_EQ(board.run(c.args), kExitSuccess) << board.console.output;
    const Pair after = board.bulletins();
    ASSERT_NE(after, before);
    EXPECT_EQ(board.kept(), before);

    ASSERT_EQ(board.run({"--undo"}), kExitSuccess) << board.console.output;
    EXPECT_EQ(board.bulletins(), before);
    EXPECT_EQ(board.kept(), after);
    EXPECT_EQ(board.console.output, kBanner + "\n" +
                                        put_back("news/NEWS.ASC", "12/20/93 at 08:00") +
                                        put_back("NEWS.ANS", "12/20/93 at 08:00") + kComplete);

    ASSERT_EQ(board.run({"--undo"}), kExitSuccess) << board.console.output;
    EXPECT_EQ(board.bulletins(), after);
    EXPECT_EQ(board.kept(), before);
    // Nothing else is left behind: no lock beyond the run's (its own and
    // one in each bulletin folder), no temporary.
    EXPECT_EQ(board.files.file_names(),
              (std::vector<std::string>{".kovran-lock", "ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                        "NEWS.ANS", "NEWS.ANS.kovran-old", "news/.kovran-lock",
                                        "news/NEWS.ASC", "news/NEWS.ASC.kovran-old"}));
  }
}

TEST(Undo, SaysWhatIsPutBackAndWhatStays) {
  Board board;
  // Only the ANSI bulletin keeps an older version, one without articles,
  // as the ASCII bulletin is.
  board.files.add_file("news/NEWS.ASC", bulletin({}));
  board.files.add_file("NEWS.ANS.kovran-old", bulletin({}));
  ASSERT_EQ(board.run({"--undo"}), kExitSuccess);
  EXPECT_EQ(board.console.output,
            kBanner + "\n" + block("Put back the kept NEWS.ANS, which holds no articles.") +
                block("No news/NEWS.ASC.kovran-old: news/NEWS.ASC stays as it is.") + kComplete);
  EXPECT_EQ(board.files.content("NEWS.ANS"), bulletin({}));

  // A bulletin that is gone gets its kept version back.
  board.files.add_file("news/NEWS.ASC", bulletin({"12/20/93 at 08:00", "12/19/93 at 09:30"}));
  ASSERT_OK(board.files.remove("NEWS.ANS"));
  ASSERT_EQ(board.run({"-q", "--undo"}), kExitSuccess);
  EXPECT_EQ(board.console.output, "") << "a quiet undo that goes well says nothing";
  EXPECT_EQ(board.files.content("NEWS.ANS"), bulletin({"12/20/93 at 08:00", "12/19/93 at 09:30"}));
  EXPECT_EQ(board.files.content("NEWS.ANS.kovran-old"), std::nullopt);
}

TEST(Undo, RefusesWhenThereIsNothingToPutBack) {
  const struct {
    const char* name;
    FileType kept_type;  // other: no kept version at all
    std::string message;
  } cases[] = {
      {"none", FileType::other,
       "There is nothing to undo: neither news/NEWS.ASC nor NEWS.ANS has a .kovran-old beside "
       "it.\n"},
      {"a pipe", FileType::fifo,
       "File Error: Error occured trying to open NEWS.ANS.kovran-old!\n"
       "   (is a pipe, not a file)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    if (c.kept_type != FileType::other) {
      board.files.add_file("NEWS.ANS.kovran-old", "");
      board.files.set_type("NEWS.ANS.kovran-old", c.kept_type);
    }
    const Pair before = board.bulletins();
    for (const bool quiet : {false, true}) {
      EXPECT_EQ(board.run(quiet ? std::vector<std::string>{"--undo", "-q"}
                                : std::vector<std::string>{"--undo"}),
                kExitFailure);
      EXPECT_EQ(board.console.output, quiet ? c.message : kBanner + "\n" + c.message + kComplete);
      EXPECT_EQ(board.bulletins(), before);
    }
  }
}

// A kept version that another user could have put beside the bulletin is
// not put in its place: the published bulletin would be theirs, to rewrite
// at will. One of the run's own, or one that nobody else could have made,
// is put back.
TEST(Undo, PutsBackNoKeptVersionThatAnotherUserMayHavePlanted) {
  const struct {
    const char* name;
    std::uint32_t folder_mode;
    std::uint32_t kept_owner;
    std::uint32_t bulletin_owner;
    bool put_back;
  } cases[] = {
      {"another user's, in a folder that every user may write in", 01777, kMallory, 0, false},
      {"another user's, in a folder that its group may write in", 0775, kMallory, 0, false},
      {"another user's, and so the bulletin, in a folder that every user may write in", 01777,
       kMallory, kMallory, false},
      {"the run's own, in a folder that every user may write in", 01777, 0, 0, true},
      {"the bulletin owner's, in a folder that only its owner writes in", 0755, kMallory, kMallory,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.files.add_directory("news", c.folder_mode);
    board.files.name_user(kMallory, "mallory");
    board.files.add_file("news/NEWS.ASC.kovran-old", kKept);
    board.files.set_owner("news/NEWS.ASC.kovran-old", c.kept_owner, c.kept_owner);
    board.files.set_owner("news/NEWS.ASC", c.bulletin_owner, c.bulletin_owner);
    const Pair before = board.bulletins();
    const int status = board.run({"--undo"});
    if (c.put_back) {
      EXPECT_EQ(status, kExitSuccess) << board.console.output;
      EXPECT_EQ(board.files.content("news/NEWS.ASC"), kKept);
      continue;
    }
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(board.console.output,
              kBanner + "\n" +
                  "File Error: Error occured trying to open news/NEWS.ASC.kovran-old!\n"
                  "   (a file of another user in a folder that others can write)\n" +
                  kComplete);
    EXPECT_EQ(board.bulletins(), before);
    EXPECT_EQ(board.files.content("news/NEWS.ASC.kovran-old"), kKept);
  }
}

// Another user who may write in the folder puts a file of hers, the
// bulletin's owner, in the kept version's place at any moment of the undo:
// it is never put back, since the owner rule judges the file the undo
// opened and swaps in, not the one it first looked at.
TEST(Undo, PutsBackNoKeptVersionSwappedInByAnotherUserAtAnyMoment) {
  // The same articles, so that it would pass for the kept version.
  const std::string planted =
      bulletin({"12/20/93 at 08:00", "12/19/93 at 09:30"}) + "Mallory was here.\r\n";
  const auto board_with_kept = [](Board& board) {
    board.files.add_directory("news", 01777);
    board.files.name_user(kMallory, "mallory");
    board.files.add_file("news/NEWS.ASC.kovran-old", kKept);
    board.files.set_owner("news/NEWS.ASC", kMallory, kMallory);
  };
  Board clean;
  board_with_kept(clean);
  const long start = clean.files.operation_count();
  ASSERT_EQ(clean.run({"--undo"}), kExitSuccess) << clean.console.output;
  ASSERT_EQ(clean.files.content("news/NEWS.ASC"), kKept);
  const long operations = clean.files.operation_count() - start;
  for (long k = 0; k < operations; ++k) {
    SCOPED_TRACE("before operation " + std::to_string(k));
    Board board;
    board_with_kept(board);
    board.files.before_operation(board.files.operation_count() + k, [&] {
      board.files.add_file("news/NEWS.ASC.kovran-old", planted);
      board.files.set_owner("news/NEWS.ASC.kovran-old", kMallory, kMallory);
    });
    board.run({"--undo"});
    EXPECT_NE(board.files.content("news/NEWS.ASC"), planted) << board.console.output;
  }
}

// Whatever operation of an undo fails, once or from then on, each bulletin
// is one of its two versions, whole, and a failure is told; when the
// second bulletin cannot be swapped, the first is swapped back, so that
// the two stay a pair.
TEST(Undo, AFailureHalfWayLeavesEachBulletinWhole) {
  for (const bool exchange : {true, false}) {
    Board clean;
    clean.files.set_exchange(exchange);
    ASSERT_EQ(clean.run({"ARTICLE.TXT"}), kExitSuccess);
    const Pair before = clean.kept();
    const Pair after = clean.bulletins();
    const long start = clean.files.operation_count();
    ASSERT_EQ(clean.run({"--undo"}), kExitSuccess);
    const long operations = clean.files.operation_count() - start;

    for (const bool persistent : {false, true}) {
      for (long k = 1; k <= operations; ++k) {
        SCOPED_TRACE(std::string(exchange ? "exchange" : "renames") +
                     (persistent ? ", failing from then on" : ", failing once") + ", operation " +
                     std::to_string(k));
        Board board;
        board.files.set_exchange(exchange);
        ASSERT_EQ(board.run({"ARTICLE.TXT"}), kExitSuccess);
        board.files.fail_from(board.files.operation_count() + k, persistent);
        const int status = board.run({"--undo"});
        EXPECT_TRUE(board.files.failed());
        const Pair now = board.bulletins();
        EXPECT_TRUE(now.first == before.first || now.first == after.first);
        EXPECT_TRUE(now.second == before.second || now.second == after.second);
        if (status == kExitSuccess) {
          EXPECT_EQ(now, before);
        } else {
          EXPECT_NE(board.console.output.find("File Error: "), std::string::npos)
              << board.console.output;
          // Where each swap is one step, a single failure puts back both or
          // neither.
          if (exchange && !persistent) {
            EXPECT_TRUE(now == before || now == after) << board.console.output;
          }
        }
        // The next undo, whatever this one left, leaves one run's pair; it
        // may refuse only where the pair is one already.
        board.files.fail_from(0, false);
        const int again = board.run({"--undo"});
        const Pair next = board.bulletins();
        EXPECT_TRUE(next == before || next == after) << board.console.output;
        if (again != kExitSuccess) {
          EXPECT_EQ(next, now);
        }
      }
    }
  }
}

// Only what a run kept is put back: a regular file with one name, of the
// user running or the bulletin's owner, that no one else may write. Each
// planted kept version is refused with its reason, and neither bulletin is
// swapped, the ANSI one's own kept version not either.
TEST(Undo, PutsBackNothingThatNoRunKept) {
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> plant;
    std::string reason;  // empty: put back
  } cases[] = {
      {"a second name of a file that only root may read",
       [](MemoryFileSystem& files) {
         files.add_file("shadow", kKept, 0600);
         files.add_second_name("news/NEWS.ASC.kovran-old", "shadow");
       },
       "a file that has other names too (a hard link)"},
      {"another user's file",
       [](MemoryFileSystem& files) {
         files.add_file("news/NEWS.ASC.kovran-old", kKept, 0644);
         files.set_owner("news/NEWS.ASC.kovran-old", kMallory, kMallory);
       },
       "a file of neither the user running nor the bulletin's owner"},
      {"a file its group may write",
       [](MemoryFileSystem& files) { files.add_file("news/NEWS.ASC.kovran-old", kKept, 0664); },
       "a file that its group or other users may write"},
      {"a file every user may write",
       [](MemoryFileSystem& files) { files.add_file("news/NEWS.ASC.kovran-old", kKept, 0646); },
       "a file that its group or other users may write"},
      {"a folder", [](MemoryFileSystem& files) { files.add_directory("news/NEWS.ASC.kovran-old"); },
       "is a folder, not a file"},
      {"a symbolic link",
       [](MemoryFileSystem& files) {
         files.add_file("shadow", kKept, 0600);
         files.add_link("news/NEWS.ASC.kovran-old", "../shadow");
       },
       "is a symbolic link, not a file"},
      // What a run killed after keeping the bulletin and before replacing
      // it leaves: a second name of the bulletin itself.
      {"a second name of the bulletin",
       [](MemoryFileSystem& files) {
         files.add_second_name("news/NEWS.ASC.kovran-old", "news/NEWS.ASC");
       },
       ""},
      {"the run's own, that only it may write",
       [](MemoryFileSystem& files) { files.add_file("news/NEWS.ASC.kovran-old", kKept, 0640); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.files.name_user(kMallory, "mallory");
    c.plant(board.files);
    const std::string ansi_kept =
        bulletin({"12/20/93 at 08:00", "12/19/93 at 09:30"}) + "Kept.\r\n";
    board.files.add_file("NEWS.ANS.kovran-old", ansi_kept);
    const Pair before = board.bulletins();
    const Pair kept_before = board.kept();
    const int status = board.run({"--undo"});
    if (c.reason.empty()) {
      EXPECT_EQ(status, kExitSuccess) << board.console.output;
      EXPECT_EQ(board.bulletins(), Pair(kept_before.first, ansi_kept));
      continue;
    }
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(board.console.output,
              kBanner + "\n" +
                  "File Error: Error occured trying to open news/NEWS.ASC.kovran-old!\n   (" +
                  c.reason + ")\n" + kComplete);
    EXPECT_EQ(board.bulletins(), before);
    EXPECT_EQ(board.kept(), kept_before);
  }
}

// A posting at 10:07 over the Board's bulletins, then a second at 11:30:
// three runs' pairs, each told apart by their newest article.
struct ThreeRuns : Board {
  ThreeRuns() {
    files.add_file("SECOND.TXT", "Later news\r\nJust after.\r\n");
    first = bulletins();
    EXPECT_EQ(run({"ARTICLE.TXT"}), kExitSuccess) << console.output;
    second = bulletins();
    clock.set(LocalTime{1993, 12, 21, 11, 30, 0});
  }
  int post_again() { return run({"SECOND.TXT"}); }

  Pair first;
  Pair second;
};

// A run that replaced the ASCII bulletin and stopped before the ANSI one
// left the ANSI bulletin's version from the run before: both kept versions
// going back would mix two runs, and the ANSI bulletin would lose the
// article that the ASCII one holds. The ASCII bulletin alone goes back,
// which makes the pair the one from before that run; where no one
// bulletin does that, nothing is put back.
TEST(Undo, PutsBackOnlyOneRunsPair) {
  {
    SCOPED_TRACE("the run stopped between the two bulletins");
    ThreeRuns board;
    const std::string ansi_kept = *board.kept().second;
    ASSERT_EQ(board.post_again(), kExitSuccess);
    // As a kill would leave it.
    board.files.add_file("NEWS.ANS", *board.second.second);
    board.files.add_file("NEWS.ANS.kovran-old", ansi_kept, 0644);
    ASSERT_EQ(board.run({"--undo"}), kExitSuccess) << board.console.output;
    EXPECT_EQ(board.bulletins(), board.second);
    EXPECT_EQ(board.console.output,
              kBanner + "\n" + put_back("news/NEWS.ASC", "12/21/93 at 10:07") +
                  block("NEWS.ANS.kovran-old holds other articles than "
                        "news/NEWS.ASC.kovran-old: NEWS.ANS stays as it is.") +
                  kComplete);
  }
  {
    // Either bulletin alone would make a pair: the ASCII one goes back,
    // and the next undo puts back both.
    SCOPED_TRACE("an undo stopped between its two swaps");
    ThreeRuns board;
    board.files.add_file("news/NEWS.ASC", *board.first.first);
    board.files.add_file("news/NEWS.ASC.kovran-old", *board.second.first, 0644);
    ASSERT_EQ(board.run({"--undo"}), kExitSuccess) << board.console.output;
    EXPECT_EQ(board.bulletins(), board.second);
    EXPECT_NE(
        board.console.output.find(block("NEWS.ANS.kovran-old holds other articles than "
                                        "news/NEWS.ASC.kovran-old: NEWS.ANS stays as it is.")),
        std::string::npos)
        << board.console.output;
    ASSERT_EQ(board.run({"--undo"}), kExitSuccess) << board.console.output;
    EXPECT_EQ(board.bulletins(), board.first);
  }
  {
    SCOPED_TRACE("neither bulletin alone makes a pair");
    ThreeRuns board;
    ASSERT_EQ(board.post_again(), kExitSuccess);
    // The ANSI bulletin's kept version is from two runs ago.
    board.files.add_file("NEWS.ANS.kovran-old", *board.first.second, 0644);
    const Pair before = board.bulletins();
    const Pair kept_before = board.kept();
    ASSERT_EQ(board.run({"--undo"}), kExitFailure);
    EXPECT_EQ(board.console.output,
              kBanner + "\n" +
                  "Nothing is put back: news/NEWS.ASC.kovran-old and NEWS.ANS.kovran-old hold "
                  "different articles, so they are not of one run.\n" +
                  kComplete);
    EXPECT_EQ(board.bulletins(), before);
    EXPECT_EQ(board.kept(), kept_before);
  }
  {
    SCOPED_TRACE("the one kept version does not match its twin");
    ThreeRuns board;
    ASSERT_OK(board.files.remove("NEWS.ANS.kovran-old"));
    board.files.add_file("news/NEWS.ASC.kovran-old", *board.first.first, 0644);
    const Pair before = board.bulletins();
    ASSERT_EQ(board.run({"--undo"}), kExitFailure);
    EXPECT_EQ(board.console.output,
              kBanner + "\n" +
                  "Nothing is put back: news/NEWS.ASC.kovran-old and NEWS.ANS hold different "
                  "articles, so they are not of one run.\n" +
                  kComplete);
    EXPECT_EQ(board.bulletins(), before);
  }
  {
    // Two runs that left the same articles make pairs that are as good as
    // one run's: putting back both does no harm.
    SCOPED_TRACE("kept versions of two runs holding the same articles");
    ThreeRuns board;
    const std::string other_run = *board.first.second + "Written by another run.\r\n";
    board.files.add_file("NEWS.ANS.kovran-old", other_run, 0644);
    ASSERT_EQ(board.run({"--undo"}), kExitSuccess) << board.console.output;
    EXPECT_EQ(board.bulletins(), Pair(board.first.first, other_run));
  }
}

// A posting run fails at each of its file operations in turn, once or
// from then on (as a kill leaves it), over bulletins that each keep the
// version of the run before; then --undo. Afterwards the pair is always
// one run's: as before the failed run, or as before the run before it,
// never one of each, and never one bulletin without the newest article
// that the other holds.
TEST(Undo, AfterARunThatFailedAnywherePutsBackOneRunsPair) {
  for (const bool hard_links : {true, false}) {
    long operations = 0;
    {
      ThreeRuns clean;
      clean.files.set_hard_links(hard_links);
      const long start = clean.files.operation_count();
      ASSERT_EQ(clean.post_again(), kExitSuccess);
      operations = clean.files.operation_count() - start;
    }
    int mixed = 0;
    int alone = 0;  // undos that put back one bulletin and left the other
    for (const bool persistent : {false, true}) {
      for (long k = 1; k <= operations; ++k) {
        SCOPED_TRACE(std::string(hard_links ? "" : "copies, ") +
                     (persistent ? "failing from then on" : "failing once") + " at operation " +
                     std::to_string(k) + " of " + std::to_string(operations));
        ThreeRuns board;
        board.files.set_hard_links(hard_links);
        board.files.fail_from(board.files.operation_count() + k, persistent);
        board.post_again();
        ASSERT_TRUE(board.files.failed());
        const Pair left = board.bulletins();
        // The ASCII bulletin replaced, the ANSI one not.
        if (left.first != board.second.first && left.second == board.second.second) ++mixed;
        board.files.fail_from(0, false);
        ASSERT_EQ(board.run({"--undo"}), kExitSuccess) << board.console.output;
        const Pair now = board.bulletins();
        EXPECT_TRUE(now == board.second || now == board.first) << board.console.output;
        if (board.console.output.find(" holds other articles than ") != std::string::npos) ++alone;
      }
    }
    // The sweep met runs that stopped between the two bulletins, some
    // before the other's stale kept version was removed.
    EXPECT_GT(mixed, 0);
    EXPECT_GT(alone, 0);
  }
}

}  // namespace
}  // namespace kovran
