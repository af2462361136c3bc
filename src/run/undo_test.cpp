#include "run/undo.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "run/driver.h"
#include "test.h"

namespace kovran {
namespace {

const std::string kBanner =
    "\nKovran Version 1.10\n"
    "A news bulletin keeper for hosts that show text screens to their callers.\n"
    "Each run rebuilds the ASCII and the ANSI bulletin from the last ones.\n"
    "Usage: kovran [article file]\n";
const std::string kComplete = "\n \xFE Process Complete!\n";

std::string block(const std::string& text) { return " \xFE " + text + "\n"; }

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
  std::string text = " -=- Kovran Version 1.10 =-=  -=- \r\n\r\n\r\n";
  for (const std::string& stamp : stamps) text += bar("News", stamp) + "\r\n\r\nBody.\r\n\r\n";
  return text;
}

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
  // Only the ANSI bulletin keeps an older version, one without articles.
  board.files.add_file("NEWS.ANS.kovran-old", bulletin({}));
  ASSERT_EQ(board.run({"--undo"}), kExitSuccess);
  EXPECT_EQ(board.console.output,
            kBanner + "\n" + block("Put back the kept NEWS.ANS, which holds no articles.") +
                block("No news/NEWS.ASC.kovran-old: news/NEWS.ASC stays as it is.") + kComplete);
  EXPECT_EQ(board.files.content("NEWS.ANS"), bulletin({}));

  // A bulletin that is gone gets its kept version back.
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
  constexpr std::uint32_t kMallory = 1001;
  const struct {
    const char* name;
    std::uint32_t folder_mode;
    std::uint32_t kept_owner;
    bool put_back;
  } cases[] = {
      {"another user's, in a folder that every user may write in", 01777, kMallory, false},
      {"another user's, in a folder that its group may write in", 0775, kMallory, false},
      {"the run's own, in a folder that every user may write in", 01777, 0, true},
      {"another user's, in a folder that only its owner writes in", 0755, kMallory, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.files.add_directory("news", c.folder_mode);
    board.files.name_user(kMallory, "mallory");
    board.files.add_file("news/NEWS.ASC.kovran-old", bulletin({"12/01/93 at 06:00"}));
    board.files.set_owner("news/NEWS.ASC.kovran-old", c.kept_owner, c.kept_owner);
    const Pair before = board.bulletins();
    const int status = board.run({"--undo"});
    if (c.put_back) {
      EXPECT_EQ(status, kExitSuccess) << board.console.output;
      EXPECT_EQ(board.files.content("news/NEWS.ASC"), bulletin({"12/01/93 at 06:00"}));
      continue;
    }
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(board.console.output,
              kBanner + "\n" +
                  "File Error: Error occured trying to open news/NEWS.ASC.kovran-old!\n"
                  "   (a file of another user in a folder that others can write)\n" +
                  kComplete);
    EXPECT_EQ(board.bulletins(), before);
    EXPECT_EQ(board.files.content("news/NEWS.ASC.kovran-old"), bulletin({"12/01/93 at 06:00"}));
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
      }
    }
  }
}

}  // namespace
}  // namespace kovran
