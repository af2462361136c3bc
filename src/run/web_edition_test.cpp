#include "run/web_edition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "bulletin/file_error.h"
#include "platform/memory_env.h"
#include "run/driver.h"
#include "run/file_guard.h"
#include "test.h"

namespace kovran {
namespace {

// Keeping 3 days; the page and the feed in a folder of their own.
const std::string kConfig =
    "NEWS.ASC\r\nNEWS.ANS\r\nN\r\nN\r\nN\r\n3\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n"
    "1\r\nweb/news.html\r\nweb/news.atom\r\nNight Owl\r\n";
const LocalTime kNow{1993, 12, 21, 10, 7, 0};
constexpr std::uint32_t kMallory = 1001;

// A board whose bulletins a run made, with a web edition from an earlier run.
struct Board {
  explicit Board(std::uint32_t mode = 0755) : web_mode(mode) {
    files.add_directory("web", web_mode);
    files.add_file("KOVRAN.CFG", kConfig);
    files.add_file("ARTICLE.TXT", "Fresh news\r\nJust in.\r\n");
    FixedClock clock(kNow);
    RecordingConsole quiet;
    EXPECT_EQ(run_driver({"ARTICLE.TXT"}, files, clock, quiet), 0) << quiet.output;
    files.add_file("web/news.html", "an older page");
    files.add_file("web/news.atom", "an older feed");
  }

  // The web edition that a maintenance run that changes nothing makes of
  // these bulletins at kNow: {page, feed}.
  // `prepare` readies the copy as the board is readied.
  std::pair<std::string, std::string> made_by_a_run(
      const std::function<void(MemoryFileSystem&)>& prepare = nullptr,
      std::string* told = nullptr) {
    MemoryFileSystem copy;
    copy.add_directory("web", web_mode);
    for (const char* name : {"KOVRAN.CFG", "NEWS.ASC", "NEWS.ANS"}) {
      if (std::optional<std::string> bytes = files.content(name)) copy.add_file(name, *bytes);
    }
    if (prepare) prepare(copy);
    FixedClock clock(kNow);
    RecordingConsole quiet;
    EXPECT_EQ(run_driver({}, copy, clock, quiet), 0) << quiet.output;
    if (told) *told = quiet.output;
    return {copy.content("web/news.html").value_or(""), copy.content("web/news.atom").value_or("")};
  }

  Status write() {
    paper.ascii.pathname = "NEWS.ASC";
    paper.ansi.pathname = "NEWS.ANS";
    paper.web.page.pathname = "web/news.html";
    paper.web.feed.pathname = "web/news.atom";
    paper.web.board_name = "Night Owl";
    paper.web.run_time = kNow;
    EXPECT_OK(resolve_bulletins(files, paper));
    return write_web_edition(paper, files, console);
  }

  std::uint32_t web_mode;  // of the web edition's folder
  MemoryFileSystem files;
  Newspaper paper;
  RecordingConsole console;
};

TEST(WriteWebEdition, MakesThePageAndTheFeedARunMakesOfTheBulletinsInPlace) {
  Board board;
  const auto expected = board.made_by_a_run();
  ASSERT_NE(expected.first, "");
  ASSERT_NE(expected.second, "");
  EXPECT_OK(board.write());
  EXPECT_EQ(board.files.content("web/news.html"), expected.first);
  EXPECT_EQ(board.files.content("web/news.atom"), expected.second);
  EXPECT_EQ(board.console.output, "");
  // Nothing is left beside them.
  EXPECT_EQ(board.files.file_names(),
            (std::vector<std::string>{".kovran-lock", "ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                      "NEWS.ANS", "NEWS.ASC", "web/.kovran-lock", "web/news.atom",
                                      "web/news.html"}));
}

// A page that another user may have planted in a folder that everyone may
// write in becomes the user's running, with the warning a run gives.
TEST(WriteWebEdition, WarnsOfAPlantedFileAsARunDoes) {
  Board board(01777);
  const auto plant = [](MemoryFileSystem& files) {
    files.name_user(0, "root");
    files.name_user(kMallory, "mallory");
    files.add_file("web/news.html", "planted");
    files.set_owner("web/news.html", kMallory, kMallory);
  };
  std::string run_output;
  const auto expected = board.made_by_a_run(plant, &run_output);
  plant(board.files);
  EXPECT_OK(board.write());
  EXPECT_EQ(board.files.content("web/news.html"), expected.first);
  EXPECT_EQ(board.files.info("web/news.html")->owner, 0u);
  const std::string warning =
      "Warning: web/news.html belonged to mallory, who may write in its folder; the new file "
      "belongs to root.\n"
      "   (its mode and access list are not kept either: the new file has mode 0644)\n";
  EXPECT_EQ(board.console.output, warning);
  EXPECT_NE(run_output.find(warning), std::string::npos) << run_output;
}

// A bulletin that is gone leaves its web file as it is; the other is made.
TEST(WriteWebEdition, LeavesTheFileOfABulletinThatIsGone) {
  Board board;
  const auto expected = board.made_by_a_run();
  ASSERT_OK(board.files.remove("NEWS.ANS"));
  EXPECT_OK(board.write());
  EXPECT_EQ(board.files.content("web/news.html"), "an older page");
  EXPECT_EQ(board.files.content("web/news.atom"), expected.second);
  EXPECT_EQ(board.console.output, " \xFE No NEWS.ANS: web/news.html stays as it is.\n");
}

// A web file that cannot be written keeps what it held and is told as a
// run tells it; the other is still made.
TEST(WriteWebEdition, ReportsAFileThatCannotBeWrittenAndWritesTheOther) {
  Board board;
  const auto expected = board.made_by_a_run();
  board.files.add_directory("web/news.html.kovran-new");
  board.files.add_file("web/news.html.kovran-new/x", "");
  const Status status = board.write();
  EXPECT_FALSE(status.ok());
  EXPECT_NE(console_text(status).find("write web/news.html"), std::string::npos)
      << console_text(status);
  EXPECT_EQ(board.files.content("web/news.html"), "an older page");
  EXPECT_EQ(board.files.content("web/news.atom"), expected.second);
}

// A run whose new ANSI (or ASCII) bulletin cannot take its bulletin's
// place (a leftover under the replacement name that cannot be removed)
// makes the page (or the feed) of the bulletin callers still see, not of
// its new one, also where the page lagged behind that bulletin; the other
// web file shows its new bulletin. A bulletin that is not there at all
// leaves its web file as it is, and the console says so.
TEST(WriteWebEdition, ARunMakesTheWebFileOfABulletinItCouldNotReplaceFromTheOneInPlace) {
  struct Case {
    const char* left;  // the bulletin whose replacement fails
    bool gone;         // it is not there before the run either
  } cases[] = {{"NEWS.ANS", false}, {"NEWS.ASC", false}, {"NEWS.ANS", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + (c.gone ? ", gone" : ""));
    Board board;
    if (c.gone) {
      ASSERT_OK(board.files.remove(c.left));
    }
    const std::optional<std::string> before = board.files.content(c.left);
    board.files.add_directory(std::string(c.left) + ".kovran-new");
    board.files.add_file(std::string(c.left) + ".kovran-new/x", "");
    board.files.add_file("LATER.TXT", "Later news\r\nThe other one.\r\n");
    FixedClock clock(kNow);
    RecordingConsole console;
    EXPECT_EQ(run_driver({"LATER.TXT"}, board.files, clock, console), 1);
    ASSERT_EQ(board.files.content(c.left), before);
    const std::string twin = c.left == std::string("NEWS.ANS") ? "NEWS.ASC" : "NEWS.ANS";
    ASSERT_NE(board.files.content(twin).value_or("").find("Later news"), std::string::npos);

    const auto callers_see = board.made_by_a_run();
    const bool page_left = c.left == std::string("NEWS.ANS");
    EXPECT_EQ(board.files.content("web/news.html"),
              page_left && c.gone ? "an older page" : callers_see.first);
    EXPECT_EQ(board.files.content("web/news.atom"), callers_see.second);
    if (!c.gone) {
      // What tells the two apart: only the bulletin replaced has the article.
      EXPECT_EQ(board.files.content(page_left ? "web/news.html" : "web/news.atom")
                    .value_or("")
                    .find("Later news"),
                std::string::npos);
      EXPECT_NE(board.files.content(page_left ? "web/news.atom" : "web/news.html")
                    .value_or("")
                    .find("Later news"),
                std::string::npos);
    }
    // Only the bulletin is told as failing: a web file made is not told,
    // and one left as it is only where its bulletin is not there.
    EXPECT_NE(console.output.find("File Error: Error occured trying to write " +
                                  std::string(c.left) + "!\n"),
              std::string::npos)
        << console.output;
    const std::string kept = " \xFE No NEWS.ANS: web/news.html stays as it is.\n";
    EXPECT_EQ(console.output.find(kept) != std::string::npos, c.gone) << console.output;
    if (!c.gone) {
      EXPECT_EQ(console.output.find("web/news."), std::string::npos) << console.output;
    }
  }
}

}  // namespace
}  // namespace kovran
