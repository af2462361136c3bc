/*
 * Exercises whole runs of run_driver against an in-memory file system, a clock that moves only in
 * pretend and a console that records, then compares exit status, screen text and file contents
 * with exact expectations. A typical test fills a Driver's files with KOVRAN.CFG, old bulletins
 * and an article, calls run() and checks what is left. The builders at the top make both the old
 * bulletins and the expected new ones, so the two share one bar format. A Driver keeps its files,
 * clock and console between runs, so a second run() sees what the first one left. Trouble is
 * arranged before the run: a held lock, a folder in the way, a refused read, or a callback that
 * swaps a file just before a chosen operation.
 */
#include "run/driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "platform/test_forwarding.h"
#include "run/options.h"
#include "test.h"

namespace kovran {
namespace {

using testing::block;
using testing::kBanner;
using testing::kHeaderLine;
using testing::kVersion;

using Files = std::map<std::string, std::string>;

// The minute comes from the Driver's clock, set to 10:07:42; the seconds are not shown. Tests that
// move the clock to another day have to spell the line out themselves.
const std::string kDateLine = "\nPOSTING DATE & TIME: 12/21/93 at 10:07\n\n";
const std::string kComplete = "\n \xFE Process Complete!\n";
// What a wrong command line prints after the banner, `problem` the line
// that names it.
std::string usage_error(const std::string& problem) {
  // The two leading line ends belong to the expected bytes, since the tests compare the whole
  // output and not a part of it. The date line is absent on this path.
  return "\n\n Too Many Parameters or Incorrect Command Line Entry!\nkovran: " + problem +
         "\nType kovran --help for the usage and every option.\n";
}
// The system's reason, printed under a File Error line. It is kept apart because tests join it to
// different first lines.
const std::string kNoSuchFile = "   (No such file or directory)\n";
const std::string kHeader = kHeaderLine;

using testing::dos_lines;
using testing::kArticleColors;
using testing::kBarColors;
using testing::kDatetimeColors;
using testing::kHeadlineColors;

// KOVRAN.CFG; the colours are fixed to those above, bar style 1.
struct Config {
  std::string ascii = "NEWS.ASC";
  std::string ansi = "NEWS.ANS";
  std::string extra = "N";
  std::string clear = "N";
  std::string more = "N";
  // With 3 days, an article of 2 days stays with 1 before deletion and one of 5 days is deleted.
  // The old bulletins below hold one of each.
  std::string keep = "3";

  std::string text() const {
    return dos_lines(
        {ascii, ansi, extra, clear, more, keep, "14", "4", "15", "4", "11", "4", "7", "0", "1"});
  }
};

// Bar lines of style 1, `fill` fill characters after the headline.
std::string ascii_bar(const std::string& headline, std::size_t fill, const std::string& stamp) {
  // Headline and fill together make 46 characters, so a bar is 79 wide: 3 + 46 + 1 + 1 + 8 for the
  // word POSTED with its colon and blank + 17 for the stamp + 3. "Board news" has 10 characters
  // and so takes a fill of 36.
  return "\xC4\xC4\xB4" + headline + "\xC3" + std::string(fill, '\xC4') + "\xB4" +
         "POSTED: " + stamp + "\xC3\xC4\xC4";
}

std::string ansi_bar(const std::string& headline, std::size_t fill, const std::string& stamp) {
  // The colour sequences take no room on the screen, so the fill is the same as in the ASCII bar.
  // The bar colour comes back after the headline and again after the stamp, because each of them
  // sets its own.
  return kBarColors + "\xC4\xC4\xB4" + kHeadlineColors + headline + kBarColors + "\xC3" +
         std::string(fill, '\xC4') + "\xB4" + kDatetimeColors + "POSTED: " + stamp + kBarColors +
         "\xC3\xC4\xC4";
}

// Articles as an earlier run left them in the bulletins.
std::string old_ascii_article(const std::string& headline, const std::string& stamp) {
  // The subtraction is unsigned: a headline of more than 46 characters would wrap round to an
  // enormous fill, so the headlines used here must stay shorter. "Recent" gets 40 fill characters.
  return ascii_bar(headline, 46 - headline.size(), stamp) + "\r\n\r\n" + headline +
         " in detail.\r\n\r\n";
}

std::string old_ansi_article(const std::string& headline, const std::string& stamp) {
  // The body line starts with the article colours, as the line before it leaves the bar colours
  // switched on.
  return ansi_bar(headline, 46 - headline.size(), stamp) + "\r\n\r\n" + kArticleColors + headline +
         " in detail.\r\n\r\n";
}

// One self-contained world for a run: its own disk, clock and screen. Tests that loop over cases
// make a new one for each pass, so no bulletin, lock or output leaks from one case into the next.
struct Driver {
  Driver() = default;

  // Previous bulletins from 12/16/93 (5 days old) and 12/19/93 (2 days old).
  void add_previous_bulletins() {
    // Newest first, as a run writes them. The order matters to the tests of --remove: article 1 is
    // "Recent", and "Stale" is old enough to expire by itself with the default 3 days.
    files.add_file("NEWS.ASC", kHeader + "\r\n\r\n\r\n" +
                                   old_ascii_article("Recent", "12/19/93 at 09:30") +
                                   old_ascii_article("Stale", "12/16/93 at 18:00"));
    files.add_file("NEWS.ANS", kHeader + "\r\n\r\n\r\n" +
                                   old_ansi_article("Recent", "12/19/93 at 09:30") +
                                   old_ansi_article("Stale", "12/16/93 at 18:00"));
  }

  int run(const std::vector<std::string>& args) { return run_driver(args, files, clock, console); }

  // All files with their contents, for comparing the disk before and after a run. Taking one does
  // not count as an operation: TwoArgumentsTouchNothing takes two and still expects a count of 0.
  Files snapshot() const {
    Files result;
    // The dereference relies on file_names() listing just names that have content.
    for (const std::string& name : files.file_names()) result[name] = *files.content(name);
    return result;
  }

  MemoryFileSystem files;
  // The time stands still unless a test sets it or the run pauses, so the stamps and ages in the
  // expectations hold however long the test takes.
  FixedClock clock{LocalTime{1993, 12, 21, 10, 7, 42}};
  RecordingConsole console;
};

// Switches on the three Y/N settings together, so the order of all the optional parts in a
// bulletin is fixed here: clear code, header, extra information, new article, old articles, more
// prompt.
TEST(RunDriver, PostingRunWritesBothBulletinsWhole) {
  Driver d;
  Config config;
  // Three spellings of yes on purpose: the first letter decides, in either case.
  config.extra = "Y";
  config.clear = "Yes";
  config.more = "y";
  d.files.add_file("KOVRAN.CFG", config.text());
  d.files.add_file("XTRAINFO.TXT", "Call 555-0199\r\nOpen all night\r\n");
  d.files.add_file("ARTICLE.TXT", "Board news\r\nThe board moves.\r\nSee you there.\r\n");
  d.add_previous_bulletins();

  EXPECT_EQ(d.run({"ARTICLE.TXT"}), kExitSuccess);

  // The screen is cleared once for the whole run, not once for each bulletin.
  EXPECT_EQ(d.console.clears, 1);
  // The ASCII bulletin is carried over completely before the ANSI one, so each report comes twice,
  // in that order. The copying line comes last because the bulletins are built in temporary files
  // first.
  EXPECT_EQ(d.console.output,
            kBanner + kDateLine + block("Posting NEW article to ASCII and ANSI files.") +
                block("ASCII Article posted 2 days with 1 before deletion.") +
                block("ASCII Article deleted.") +
                block("ANSI Article posted 2 days with 1 before deletion.") +
                block("ANSI Article deleted.") +
                block("Copying complete newspaper and Deleting temporary files") + kComplete);
  // The two lines of XTRAINFO.TXT, closed by two blank lines. With the setting off, a single blank
  // line stands in this place.
  const std::string extra = "Call 555-0199\r\nOpen all night\r\n\r\n\r\n";
  // content() gives an optional, so a bulletin that was not written compares unequal here and does
  // not crash the test. The headline leaves the body and goes into the bar; "Stale" is gone.
  EXPECT_EQ(d.files.content("NEWS.ASC"),
            "\x0C\r\n" + kHeader + "\r\n\r\n" + extra +
                ascii_bar("Board news", 36, "12/21/93 at 10:07") + "\r\n\r\n" +
                "The board moves.\r\nSee you there.\r\n\r\n" +
                old_ascii_article("Recent", "12/19/93 at 09:30") + "\x05\x10\r\n");
  // The same parts as in the ASCII bulletin, but the screen is cleared by an escape sequence, each
  // line of the article sets the article colours anew, and they are set once more before the more
  // prompt.
  EXPECT_EQ(d.files.content("NEWS.ANS"),
            "\x1b[2J\r\n" + kHeader + "\r\n\r\n" + extra +
                ansi_bar("Board news", 36, "12/21/93 at 10:07") + "\r\n\r\n" + kArticleColors +
                "The board moves.\r\n" + kArticleColors + "See you there.\r\n\r\n" +
                old_ansi_article("Recent", "12/19/93 at 09:30") + kArticleColors + "\x05\x10\r\n");
  // The full list shows both what stays and what goes: the two lock files and a copy of each
  // previous bulletin remain, while the temporary files NEWSTEMP.ASC and NEWSTEMP.ANS are gone.
  EXPECT_EQ(d.files.file_names(),
            (std::vector<std::string>{".kovran-lock", "ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                      "NEWS.ANS", "NEWS.ANS.kovran-old", "NEWS.ASC",
                                      "NEWS.ASC.kovran-old", "XTRAINFO.TXT"}));
}

// A body line that ends as a bar line ends, in the form either bulletin
// gives it, such as an old bar line quoted, gets a blank after it: else the
// next run would take it for an article of its own and, by that line's
// date, delete it with the rest of the article under it.
TEST(RunDriver, APostedLineThatEndsAsABarLineEndsStaysInItsArticle) {
  // No previous bulletins are added, so whatever the second run reports can only come from the one
  // article posted here.
  Driver d;
  d.files.add_file("KOVRAN.CFG", Config().text());
  // The dates are from November, weeks past the 3 days. If a later run took one of these lines for
  // a bar, that piece would be deleted and the loss would show.
  const std::string quoted[] = {
      ascii_bar("Board meeting", 33, "11/01/93 at 10:00"),
      // A bar line's end in the ANSI bulletin; in the ASCII one, without its colour.
      "Colour POSTED: 11/02/93 at 10:00\x1b[1;33m\xC3\xC4\xC4",
      // Only in the ASCII bulletin, where both colours are left out.
      "Two colours POSTED: 11/03/93 at 10:00\x1b[1m\x1b[33m\xC3\xC4\xC4",
      // The article's last line, without its line end.
      "Thanks POSTED: 11/04/93 at 10:00\xC3\xC4\xC4",
  };
  // "Minutes" becomes the headline, so the quoted lines are all body lines. The last one has no
  // line end, and the run has to supply it after the blank.
  d.files.add_file("ARTICLE.TXT", "Minutes\r\nAs announced in\r\n" + quoted[0] + "\r\n" +
                                      quoted[1] + "\r\nwe agreed.\r\n" + quoted[2] + "\r\n" +
                                      quoted[3]);
  ASSERT_EQ(d.run({"ARTICLE.TXT"}), kExitSuccess) << d.console.output;
  const Files posted = d.snapshot();
  for (const std::string& line : quoted) {
    // In the ASCII bulletin the lines are looked for without their colours. The blank before the
    // line end is the thing tested; the ANSI bulletin is covered by the second run.
    EXPECT_NE(posted.at("NEWS.ASC").find(without_control_sequences(line) + " \r\n"),
              std::string::npos)
        << line;
  }

  // One day later the article has 2 of its 3 days left, so a correct run carries it over whole.
  d.clock.set(LocalTime{1993, 12, 22, 10, 7, 42});
  // The console collects the output of all runs; without this the comparison below would also see
  // the first one.
  d.console.output.clear();
  ASSERT_EQ(d.run({}), kExitSuccess) << d.console.output;
  // One report for each bulletin proves that each holds a single article: a quoted line taken for
  // a bar would add a report or a deletion.
  EXPECT_EQ(d.console.output, kBanner + "\nPOSTING DATE & TIME: 12/22/93 at 10:07\n\n" +
                                  block("ASCII Article posted 1 days with 2 before deletion.") +
                                  block("ANSI Article posted 1 days with 2 before deletion.") +
                                  block("Copying complete newspaper and Deleting temporary files") +
                                  kComplete);
  // Carrying over must be exact to the byte. In particular no second blank may be added to the
  // protected lines, or they would grow with each run.
  for (const char* name : {"NEWS.ASC", "NEWS.ANS"}) {
    EXPECT_EQ(d.files.content(name), posted.at(name)) << name;
  }
}

// Without an article the posting line is missing from the output, and the bulletin is the old one
// less what has expired.
TEST(RunDriver, MaintenanceRunCarriesOverAndExpires) {
  Driver d;
  d.files.add_file("KOVRAN.CFG", Config().text());
  d.add_previous_bulletins();

  EXPECT_EQ(d.run({}), kExitSuccess);

  // Stays at 2 days with 1 left, as 12/21 is two days after 12/19 and 3 are allowed. The article
  // of 12/16 is 5 days old and goes.
  EXPECT_EQ(d.console.output,
            kBanner + kDateLine + block("ASCII Article posted 2 days with 1 before deletion.") +
                block("ASCII Article deleted.") +
                block("ANSI Article posted 2 days with 1 before deletion.") +
                block("ANSI Article deleted.") +
                block("Copying complete newspaper and Deleting temporary files") + kComplete);
  EXPECT_EQ(d.files.content("NEWS.ASC"),
            kHeader + "\r\n\r\n\r\n" + old_ascii_article("Recent", "12/19/93 at 09:30"));
  EXPECT_EQ(d.files.content("NEWS.ANS"),
            kHeader + "\r\n\r\n\r\n" + old_ansi_article("Recent", "12/19/93 at 09:30"));
}

TEST(RunDriver, FirstMaintenanceRunPlacesTheNotice) {
  Driver d;
  d.files.add_file("KOVRAN.CFG", Config().text());

  EXPECT_EQ(d.run({}), kExitSuccess);

  EXPECT_EQ(d.console.output,
            kBanner + kDateLine + block("Nothing copied: Placing NO NEWS notice.") +
                block("Copying complete newspaper and Deleting temporary files") + kComplete);
  // The notice fills the width of an article bar: 15 + 1 + 47 + 1 + 15 = 79 characters.
  const std::string fill(15, '\xC4');
  const std::string text = "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!";
  EXPECT_EQ(d.files.content("NEWS.ASC"),
            kHeader + "\r\n\r\n\r\n" + fill + "\xB4" + text + "\xC3" + fill + "\r\n\r\n");
  EXPECT_EQ(d.files.content("NEWS.ANS"), kHeader + "\r\n\r\n\r\n" + kBarColors + fill + "\xB4" +
                                             kArticleColors + text + kBarColors + "\xC3" + fill +
                                             "\r\n\r\n");
  // No copies of previous bulletins are listed, because there were none to keep. The lock files
  // stay behind after the run.
  EXPECT_EQ(d.files.file_names(), (std::vector<std::string>{".kovran-lock", "KOVRAN.CFG",
                                                            "KOVRAN.LCK", "NEWS.ANS", "NEWS.ASC"}));
}

TEST(RunDriver, TwoArgumentsTouchNothing) {
  Driver d;
  d.files.add_file("KOVRAN.CFG", Config().text());
  d.files.add_file("ARTICLE.TXT", "Board news\r\n");
  d.add_previous_bulletins();
  // Taken after the setup and right before the run, so any difference found later is the run's
  // doing.
  const Files before = d.snapshot();

  EXPECT_EQ(d.run({"ARTICLE.TXT", "MORE.TXT"}), kExitUsage);

  EXPECT_EQ(d.console.output, kBanner + usage_error("a second article 'MORE.TXT'") + kComplete);
  EXPECT_EQ(d.snapshot(), before);
  // Stronger than comparing snapshots: the command line is judged before the configuration, so not
  // even a read may happen.
  EXPECT_EQ(d.files.operation_count(), 0) << "nothing is even read";
}

// The lock files are missing from the snapshot before and after, so the configuration has to be
// opened before any lock file is made.
TEST(RunDriver, MissingConfigurationCreatesNothing) {
  Driver d;
  d.files.add_file("ARTICLE.TXT", "Board news\r\n");
  d.add_previous_bulletins();
  const Files before = d.snapshot();

  EXPECT_EQ(d.run({"ARTICLE.TXT"}), kExitFailure);

  // The date line is already out when the configuration fails, unlike with a wrong command line. A
  // failed run still ends with the completion message.
  EXPECT_EQ(d.console.output, kBanner + kDateLine +
                                  "File Error: Error occured trying to open KOVRAN.CFG!\n" +
                                  kNoSuchFile + kComplete);
  EXPECT_EQ(d.snapshot(), before);
}

// One way for a run to fail before any bulletin is replaced. `message` is all that may stand
// between the date line and the completion message.
struct OpeningFailure {
  const char* name;
  bool extra_info;
  std::vector<std::string> args;
  const char* folder;  // a folder in the way of a file the run creates
  std::string message;
  Files left_behind;  // files there afterwards that were not there before
};

// A run opens its inputs and both temporary files before it reports progress, which is why none of
// these outputs contains the posting line.
TEST(RunDriver, OpeningFailuresLeaveTheBulletinsUntouched) {
  const OpeningFailure cases[] = {
      {"missing article",
       false,
       {"news/today.txt"},
       nullptr,
       "File Error: Error occured trying to open news/today.txt!\n" + kNoSuchFile,
       {}},
      {"missing extra information",
       true,
       {"ARTICLE.TXT"},
       nullptr,
       "XTRAINFO.TXT is selected in CFG file, but not found in directory!\n",
       {}},
      {"NEWSTEMP.ASC cannot be created",
       false,
       {"ARTICLE.TXT"},
       "NEWSTEMP.ASC",
       "File Error: Error occured trying to open ASCII temporary file!\n   (Is a directory)\n",
       {}},
      {"NEWSTEMP.ANS cannot be created",
       false,
       {},
       "NEWSTEMP.ANS",
       "File Error: Error occured trying to open ANSI temporary file!\n   (Is a directory)\n",
       {}},  // NEWSTEMP.ASC, made before, is removed again
  };
  for (const OpeningFailure& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    Config config;
    if (c.extra_info) config.extra = "Y";
    d.files.add_file("KOVRAN.CFG", config.text());
    // Present in all cases, also in the one that names a different article, so that just the
    // tested cause can make the run fail.
    d.files.add_file("ARTICLE.TXT", "Board news\r\n");
    // The lock files of an earlier run.
    d.files.add_file("KOVRAN.LCK", "", 0600);
    // Put there beforehand because a run creates the lock files itself; otherwise they would show
    // up as a difference in the snapshot.
    d.files.add_file(".kovran-lock", "", 0600);
    d.add_previous_bulletins();
    // A folder with the name of a file makes creating that file fail with "Is a directory", which
    // needs no special error hook.
    if (c.folder != nullptr) d.files.add_directory(c.folder);
    // The folder is made before this point, so it belongs to the expected state and not to what
    // the run left.
    Files expected = d.snapshot();
    expected.insert(c.left_behind.begin(), c.left_behind.end());

    EXPECT_EQ(d.run(c.args), kExitFailure);

    EXPECT_EQ(d.console.output, kBanner + kDateLine + c.message + kComplete);
    EXPECT_EQ(d.snapshot(), expected);
  }
}

// The bulletins are published independently: failing on one gives exit status 1 but does not hold
// back the other. The folder is already warned about while the configuration is read, and the
// write failure follows after the copying line.
TEST(RunDriver, BulletinInAMissingFolderIsReportedAndTheOtherPublished) {
  Driver d;
  Config config;
  config.ascii = "gone/NEWS.ASC";
  d.files.add_file("KOVRAN.CFG", config.text());
  d.files.add_file("ARTICLE.TXT", "Board news\r\n");

  EXPECT_EQ(d.run({"ARTICLE.TXT"}), kExitFailure);

  EXPECT_EQ(d.console.output,
            kBanner + kDateLine +
                "Warning: KOVRAN.CFG line 1 (ASCII bulletin): the folder \"gone\" does not exist; "
                "the path is used as it is.\n" +
                block("Posting NEW article to ASCII and ANSI files.") +
                block("Copying complete newspaper and Deleting temporary files") +
                "File Error: Error occured trying to write gone/NEWS.ASC!\n" + kNoSuchFile +
                kComplete);
  // The article consists of a headline alone, so the bar is followed by its blank line and the
  // empty line that closes an article, with nothing between.
  EXPECT_EQ(
      d.files.content("NEWS.ANS"),
      kHeader + "\r\n\r\n\r\n" + ansi_bar("Board news", 36, "12/21/93 at 10:07") + "\r\n\r\n\r\n");
  EXPECT_EQ(d.files.file_names(),
            (std::vector<std::string>{".kovran-lock", "ARTICLE.TXT", "KOVRAN.CFG", "KOVRAN.LCK",
                                      "NEWS.ANS"}));
}

// Help and version texts come out bare: no banner, no completion message and no cleared screen, so
// that they can be piped to another program.
TEST(RunDriver, LookingOptionsWriteNothingAndRunBesideALockedRun) {
  const struct {
    std::vector<std::string> args;
    int exit_status;
    std::string output;
  } cases[] = {
      {{"--help"}, kExitSuccess, std::string(kHelpText)},
      {{"-h"}, kExitSuccess, std::string(kHelpText)},
      {{"--version"}, kExitSuccess, "Kovran Version " + kVersion + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Driver d;
    d.files.add_file("KOVRAN.CFG", Config().text());
    d.add_previous_bulletins();
    d.files.hold_lock("KOVRAN.LCK");  // a run that waited for it would wait for ever
    const Files before = d.snapshot();

    EXPECT_EQ(d.run(c.args), c.exit_status);

    EXPECT_EQ(d.console.output, c.output);
    EXPECT_EQ(d.console.clears, 0);
    // Everything written was also flushed, so no text is left behind in a buffer when the program
    // ends.
    EXPECT_EQ(d.console.flushed, d.console.output.size());
    EXPECT_EQ(d.snapshot(), before);
  }
}

// Another run holds a lock: the run says whom it waits for, once, and goes
// on when that run is done; the waiting is the clock's, not real time.
TEST(RunDriver, WaitsForALockThatAnotherRunHoldsAndGoesOnOnceItIsFree) {
  // The two locks differ in scope, and so do the messages: one covers runs in this directory, the
  // other runs that write into the folder of a bulletin.
  const struct {
    const char* lock;
    std::string waiting;
  } cases[] = {
      {"KOVRAN.LCK", " \xFE Waiting for another run in this directory to finish.\n"},
      {".kovran-lock", " \xFE Waiting for another run that writes NEWS.ASC.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    Driver d;
    d.files.add_file("KOVRAN.CFG", Config().text());
    d.add_previous_bulletins();
    d.files.hold_lock(c.lock);
    // The other run is done after 42 seconds of waiting.
    d.clock.on_pause([&] {
      if (d.clock.paused() >= std::chrono::seconds(42)) d.files.release_lock(c.lock);
    });

    EXPECT_EQ(d.run({}), kExitSuccess) << d.console.output;

    const std::string& out = d.console.output;
    // Looking for date line and message as one string, at the position right after the banner,
    // proves that nothing is printed between them.
    ASSERT_EQ(out.find(kDateLine + c.waiting), kBanner.size()) << out;
    // Starts one character past the beginning of the first match, which keeps that match from
    // being found again.
    EXPECT_EQ(out.find(c.waiting, kBanner.size() + kDateLine.size() + 1), std::string::npos)
        << "said more than once: " << out;
    EXPECT_NE(out.find("Copying complete newspaper"), std::string::npos) << out;
    EXPECT_GE(d.clock.paused(), std::chrono::seconds(42));
    // Tried again at least every half second once the pauses have grown.
    EXPECT_LT(d.clock.paused(), std::chrono::milliseconds(42500));
  }
}

// A run that has waited as long as it may, for its locks together, gives
// up with a File Error line and exit 1, having changed nothing; --undo and
// --remove take the same locks the same way.
TEST(RunDriver, GivesUpOnLocksHeldLongerThanItWaits) {
  // Printed when a run first finds KOVRAN.LCK taken. It comes before the folder's message because
  // this lock is taken first.
  const std::string directory_waiting =
      " \xFE Waiting for another run in this directory to finish.\n";
  const std::string folder_waiting = " \xFE Waiting for another run that writes NEWS.ASC.\n";
  // The limit is one budget for all locks. In the --remove case KOVRAN.LCK is free after 400
  // seconds, which leaves 200 for .kovran-lock; the report still says 600. With --wait=0 the run
  // tries, says that it waits and gives up without a pause.
  const struct {
    std::vector<std::string> args;
    std::vector<const char*> held;  // KOVRAN.LCK only for the first 400 seconds
    long seconds;                   // waited in all
    std::string output;             // after the date line
  } cases[] = {
      {{},
       {"KOVRAN.LCK"},
       600,
       directory_waiting +
           "File Error: Error occured trying to lock KOVRAN.LCK!\n"
           "   (another run held the lock for 600 seconds; --wait=SECONDS waits longer)\n"},
      {{"--wait=5", "ARTICLE.TXT"},
       {".kovran-lock"},
       5,
       folder_waiting +
           "File Error: Error occured trying to lock .kovran-lock!\n"
           "   (another run held the lock for 5 seconds; --wait=SECONDS waits longer)\n"},
      {{"--wait=0"},
       {"KOVRAN.LCK"},
       0,
       directory_waiting + "File Error: Error occured trying to lock KOVRAN.LCK!\n"
                           "   (another run holds the lock; --wait=SECONDS waits for it)\n"},
      {{"--remove", "1"},
       {"KOVRAN.LCK", ".kovran-lock"},
       600,
       directory_waiting + folder_waiting +
           "File Error: Error occured trying to lock .kovran-lock!\n"
           "   (another run held the lock for 600 seconds; --wait=SECONDS waits longer)\n"},
      {{"--undo", "--wait=3"},
       {".kovran-lock"},
       3,
       folder_waiting +
           "File Error: Error occured trying to lock .kovran-lock!\n"
           "   (another run held the lock for 3 seconds; --wait=SECONDS waits longer)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
    Driver d;
    d.files.add_file("KOVRAN.CFG", Config().text());
    d.files.add_file("ARTICLE.TXT", "Board news\r\n");
    d.add_previous_bulletins();
    for (const char* lock : c.held) d.files.hold_lock(lock);
    // Two held locks mark the case of the shared budget: the first is let go on the way, the
    // second never.
    if (c.held.size() > 1) {
      d.clock.on_pause([&] {
        if (d.clock.paused() >= std::chrono::seconds(400)) d.files.release_lock("KOVRAN.LCK");
      });
    }
    const Files before = d.snapshot();

    EXPECT_EQ(d.run(c.args), kExitFailure);

    // A run with --undo prints no date line, so the waiting message follows the banner directly.
    const bool undoing = !c.args.empty() && c.args[0] == "--undo";
    EXPECT_EQ(d.console.output, kBanner + (undoing ? "" : kDateLine) + c.output + kComplete);
    // Compared for equality, so the last pause has to end exactly at the limit. A run that always
    // paused half a second would pass 600 but not a limit it does not divide.
    EXPECT_EQ(d.clock.paused(), std::chrono::seconds(c.seconds));
    Files after = d.snapshot();
    // A run may create the lock file that it did get hold of. Such a file is left out of the
    // comparison unless it was there before.
    for (const char* lock : {"KOVRAN.LCK", ".kovran-lock"}) {
      if (before.count(lock) == 0) after.erase(lock);
    }
    EXPECT_EQ(after, before);
  }
}

// The held lock is the proof: a run that asked for it would wait out its limit and end with exit
// status 1.
TEST(RunDriver, CheckTakesNoLockAndWritesNothing) {
  Driver d;
  d.files.add_file("KOVRAN.CFG", Config().text());
  d.add_previous_bulletins();
  d.files.hold_lock("KOVRAN.LCK");
  const Files before = d.snapshot();

  EXPECT_EQ(d.run({"--check"}), kExitSuccess);

  EXPECT_NE(d.console.output.find("line 15  bar style"), std::string::npos) << d.console.output;
  EXPECT_EQ(d.snapshot(), before);
}

// The options are checked as a whole before anything is done, so a mistake anywhere on the command
// line stops the run.
TEST(RunDriver, WrongCommandLinesTouchNothing) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"--remove"}, "--remove needs an article number from 1"},
      {{"--remove", "0"}, "--remove needs an article number from 1"},
      {{"--help", "ARTICLE.TXT"}, "--help does not go with the article 'ARTICLE.TXT'"},
      {{"-q", "a", "b"}, "a second article 'b'"},
  };
  for (const auto& [args, problem] : cases) {
    SCOPED_TRACE(args[0]);
    Driver d;
    d.files.add_file("KOVRAN.CFG", Config().text());
    d.add_previous_bulletins();

    EXPECT_EQ(d.run(args), kExitUsage);

    EXPECT_EQ(d.console.output, kBanner + usage_error(problem) + kComplete);
    EXPECT_EQ(d.files.operation_count(), 0);
  }
}

// After "--" a leading dash no longer marks an option; without it "-news.txt" would be refused as
// an unknown one.
TEST(RunDriver, AnArticleAfterTheEndOfOptionsIsPosted) {
  Driver d;
  d.files.add_file("KOVRAN.CFG", Config().text());
  d.files.add_file("-news.txt", "Board news\r\nThe board moves.\r\n");

  EXPECT_EQ(d.run({"--", "-news.txt"}), kExitSuccess);

  EXPECT_NE(d.files.content("NEWS.ASC")->find(ascii_bar("Board news", 36, "12/21/93 at 10:07")),
            std::string::npos);
}

// A run whose configuration has a probable mistake and whose ASCII
// bulletin cannot be published: warnings, failures and progress at once.
struct TroubledRun {
  // The run happens inside the constructor, so an object of this type is already a finished run to
  // compare. Both members below are initialized before this body starts.
  explicit TroubledRun(const std::vector<std::string>& args) {
    Config config;
    config.ascii = "gone/NEWS.ASC";
    config.keep = "3 days";
    d.files.add_file("KOVRAN.CFG", config.text());
    d.files.add_file("ARTICLE.TXT", "Board news\r\n");
    exit_status = d.run(args);
  }
  Driver d;
  // A value that run_driver does not return, so it cannot be mistaken for a result.
  int exit_status = -1;
};

// In the order of the configuration's lines, 1 before 6. Both settings are still used: the path as
// it stands, and 3 days.
const std::string kTroubles =
    "Warning: KOVRAN.CFG line 1 (ASCII bulletin): the folder \"gone\" does not exist; the path "
    "is used as it is.\n"
    "Warning: KOVRAN.CFG line 6 (keeping days): \"3 days\" has text after the number; 3 is "
    "used.\n";

// The same run twice, once with --quiet. The option may change what is printed but neither the
// exit status nor a single file.
TEST(RunDriver, QuietRunShowsOnlyWarningsAndFailures) {
  TroubledRun loud({"ARTICLE.TXT"});
  TroubledRun quiet({"--quiet", "ARTICLE.TXT"});

  // Warnings come before the first progress line and the failure after the last, so the quiet
  // output below is this one with the banner, date, progress and completion lines taken out.
  EXPECT_EQ(
      loud.d.console.output,
      kBanner + kDateLine + kTroubles + block("Posting NEW article to ASCII and ANSI files.") +
          block("Copying complete newspaper and Deleting temporary files") +
          "File Error: Error occured trying to write gone/NEWS.ASC!\n" + kNoSuchFile + kComplete);
  EXPECT_EQ(quiet.d.console.output,
            kTroubles + "File Error: Error occured trying to write gone/NEWS.ASC!\n" + kNoSuchFile);
  EXPECT_EQ(quiet.d.console.clears, 0);
  EXPECT_EQ(quiet.d.console.flushed, quiet.d.console.output.size());
  EXPECT_EQ(quiet.exit_status, loud.exit_status);
  EXPECT_EQ(quiet.exit_status, kExitFailure);
  EXPECT_EQ(quiet.d.snapshot(), loud.d.snapshot());
}

// "Stale" is deleted in this run, yet nothing is printed: a routine deletion is progress, not a
// warning.
TEST(RunDriver, QuietRunThatGoesWellSaysNothing) {
  Driver d;
  d.files.add_file("KOVRAN.CFG", Config().text());
  d.add_previous_bulletins();

  EXPECT_EQ(d.run({"-q"}), kExitSuccess);

  EXPECT_EQ(d.console.output, "");
  EXPECT_EQ(d.files.content("NEWS.ASC"),
            kHeader + "\r\n\r\n\r\n" + old_ascii_article("Recent", "12/19/93 at 09:30"));
}

// Compares two runs that should differ by the warnings alone: `clean` has a plain configuration,
// `odd` one with slips that still lead to the same settings.
TEST(RunDriver, ConfigurationWarningsChangeNothingElse) {
  Driver clean;
  clean.files.add_file("KOVRAN.CFG", Config().text());
  clean.files.add_file("ARTICLE.TXT", "Board news\r\n");
  clean.add_previous_bulletins();
  ASSERT_EQ(clean.run({"ARTICLE.TXT"}), kExitSuccess);

  Driver odd;
  Config config;
  // Counts as no by its first letter and draws no warning, while the "1" for `more` does. Both end
  // up off, as in the clean run.
  config.extra = "No thanks";
  config.more = "1";
  odd.files.add_file("KOVRAN.CFG",
                     "\xEF\xBB\xBF" + config.text() + "\r\n\r\n\r\n\r\nextra line\r\n");
  odd.files.add_file("ARTICLE.TXT", "Board news\r\n");
  odd.add_previous_bulletins();

  EXPECT_EQ(odd.run({"ARTICLE.TXT"}), kExitSuccess);

  const std::string warnings =
      "Warning: KOVRAN.CFG line 5 (more prompt): \"1\" does not begin with Y, y, N or n; off is "
      "used.\n"
      "Warning: KOVRAN.CFG line 20: \"extra line\" is not a setting (name = value); it is "
      "ignored.\n";
  // The warnings are cut into the clean output right after banner and date line; everything around
  // them must match exactly.
  const std::string expected = clean.console.output;
  EXPECT_EQ(odd.console.output, expected.substr(0, (kBanner + kDateLine).size()) + warnings +
                                    expected.substr((kBanner + kDateLine).size()));
  EXPECT_EQ(odd.files.content("NEWS.ASC"), clean.files.content("NEWS.ASC"));
  EXPECT_EQ(odd.files.content("NEWS.ANS"), clean.files.content("NEWS.ANS"));
}

// When one bulletin is lost, its articles are taken from the other one, and the run says so. With
// both gone there is nothing to rebuild from, so it stays silent, as it does when both are there.
TEST(RunDriver, SaysWhichPreviousBulletinIsMissing) {
  const struct {
    const char* name;
    bool ascii;  // NEWS.ASC there
    bool ansi;
    bool ascii_folder;  // a folder where NEWS.ASC should be
    std::string said;
  } cases[] = {
      {"ANSI missing", true, false, false,
       block("No previous ANSI bulletin: rebuilt from the ASCII bulletin.")},
      {"ASCII missing", false, true, false,
       block("No previous ASCII bulletin: rebuilt from the ANSI bulletin.")},
      {"both missing", false, false, false, ""},
      {"both there", true, true, false, ""},
      {"a folder for NEWS.ASC, ANSI missing: nothing to rebuild from", false, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    d.files.add_file("KOVRAN.CFG", Config().text());
    d.files.add_file("ARTICLE.TXT", "Board news\r\n");
    d.add_previous_bulletins();
    if (!c.ascii) {
      EXPECT_OK(d.files.remove("NEWS.ASC"));
    }
    if (!c.ansi) {
      EXPECT_OK(d.files.remove("NEWS.ANS"));
    }
    // Comes after the removal above, so that the name is free for the folder.
    if (c.ascii_folder) d.files.add_directory("NEWS.ASC");

    const int exit_status = d.run({"ARTICLE.TXT"});
    // A folder cannot be replaced by a bulletin, so the ASCII side fails, but the ANSI bulletin
    // must still be published.
    EXPECT_EQ(exit_status, c.ascii_folder ? kExitFailure : kExitSuccess);
    EXPECT_TRUE(d.files.content("NEWS.ANS").has_value());

    const std::string& out = d.console.output;
    const std::size_t posted = out.find(block("Posting NEW article to ASCII and ANSI files."));
    ASSERT_NE(posted, std::string::npos) << out;
    const std::size_t after_posting =
        posted + block("Posting NEW article to ASCII and ANSI files.").size();
    // Checks the place right behind the posting block. For an empty text this compares nothing,
    // and the search below takes over.
    EXPECT_EQ(out.substr(after_posting, c.said.size()), c.said) << out;
    const std::size_t said = out.find("No previous");
    if (c.said.empty()) {
      EXPECT_EQ(said, std::string::npos) << out;
    } else {
      // Before the first carry-over report.
      EXPECT_LT(said, out.find("Article posted")) << out;
    }
  }
}

// The article to take out is the one listed in the bulletin that is
// there; the rebuilt one loses it as well.
TEST(RunDriver, RemovesTheArticleFromARebuiltBulletinToo) {
  // Both directions are tried, since either bulletin may have to serve as the source for the
  // other.
  for (const char* lost : {"NEWS.ASC", "NEWS.ANS"}) {
    SCOPED_TRACE(lost);
    Driver d;
    d.files.add_file("KOVRAN.CFG", Config().text());
    d.add_previous_bulletins();
    EXPECT_OK(d.files.remove(lost));

    EXPECT_EQ(d.run({"--remove", "1"}), kExitSuccess) << d.console.output;

    const std::string& out = d.console.output;
    EXPECT_NE(out.find(block("ASCII Article removed.")), std::string::npos) << out;
    EXPECT_NE(out.find(block("ANSI Article removed.")), std::string::npos) << out;
    EXPECT_EQ(out.find("Warning:"), std::string::npos) << out;
    // Article 1 is "Recent". If the rebuilding copied the surviving bulletin without regard to the
    // removal, the article would come back in the lost one.
    for (const char* path : {"NEWS.ASC", "NEWS.ANS"}) {
      const std::optional<std::string> bulletin = d.files.content(path);
      ASSERT_TRUE(bulletin.has_value()) << path;
      EXPECT_EQ(bulletin->find("Recent"), std::string::npos) << path;
    }
  }
}

// A NEWS.ASC that is there but cannot be opened.
// Published anew, the lost bulletin would never get the articles that the
// unreadable one may hold; both are left as they are.
TEST(RunDriver, DoesNotWriteALostBulletinWhoseTwinCannotBeRead) {
  MemoryFileSystem files;
  files.add_file("KOVRAN.CFG", Config().text());
  files.add_file("NEWS.ASC",
                 kHeader + "\r\n\r\n\r\n" + old_ascii_article("Recent", "12/19/93 at 09:30"));
  // The file exists but refuses to be read, which has to be told apart from a file that is
  // missing: a missing one would count as lost and be rebuilt.
  files.deny_reading("NEWS.ASC");
  FixedClock clock{LocalTime{1993, 12, 21, 10, 7, 42}};
  RecordingConsole console;
  EXPECT_EQ(run_driver({}, files, clock, console), kExitFailure);
  EXPECT_NE(console.output.find(
                block("No previous ANSI bulletin: not written while the ASCII bulletin cannot be "
                      "read.")),
            std::string::npos)
      << console.output;
  EXPECT_FALSE(files.content("NEWS.ANS").has_value());
  // The test can still see the content because content() looks past the refusal, which applies to
  // the run.
  EXPECT_EQ(files.content("NEWS.ASC"),
            kHeader + "\r\n\r\n\r\n" + old_ascii_article("Recent", "12/19/93 at 09:30"));
}

// A run elsewhere publishes NEWS.ASC meanwhile: for a moment the
// replacement beside NEWS.ANS looks like the file NEWS.ASC is (its inode was
// freed and taken again). Only a clash that lasts is a refusal.
class PublishingMeanwhile : public MemoryFileSystem {
 public:
  explicit PublishingMeanwhile(int clashes) : clashes_(clashes) {}
  // Hands out the real folder in a wrapper, so all access through folders passes Clashing::look. A
  // failure to open is passed on unchanged.
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override {
    Result<std::unique_ptr<Folder>> folder = MemoryFileSystem::open_folder(path);
    if (!folder.ok()) return folder;
    return std::unique_ptr<Folder>(std::make_unique<Clashing>(std::move(folder.value()), clashes_));
  }

 private:
  // Looks at the replacement's name as at the other bulletin, while the
  // clash lasts; does the rest as it is asked.
  class Clashing : public ForwardingFolder {
   public:
    // Holds a reference to the counter in the file system, so the clashes are counted across all
    // folders opened in a run. A folder must therefore not outlive its file system.
    Clashing(std::unique_ptr<Folder> target, int& clashes)
        : ForwardingFolder(std::move(target)), clashes_(clashes) {}
    Result<FileInfo> look(const std::string& name) override {
      // Answers for the replacement with the data of NEWS.ASC, which makes two names look like one
      // file. Starting at 1, the counter reaches 0 after one look; starting at -1 it moves away
      // from 0, so the clash does not end.
      if (name == "NEWS.ANS.kovran-new" && clashes_ != 0) {
        --clashes_;
        return ForwardingFolder::look("NEWS.ASC");
      }
      return ForwardingFolder::look(name);
    }

   private:
    int& clashes_;
  };

  int clashes_;
};

TEST(RunDriver, PathGuardRefusesOnlyAClashThatLastsUnderTheLocks) {
  const std::string refusal =
      "File Error: bulletin path NEWS.ASC names another file of this run!\n";
  // With 1 the first look clashes and the next is true, so the run gets through only if it looks
  // again before it refuses.
  for (const int clashes : {1, -1}) {
    SCOPED_TRACE(clashes == 1 ? "a passing clash" : "a lasting clash");
    PublishingMeanwhile files(clashes);
    files.add_file("KOVRAN.CFG", Config().text());
    files.add_file("NEWS.ASC", "old ascii\r\n");
    files.add_file("NEWS.ANS", "old ansi\r\n");
    files.add_file("KOVRAN.LCK", "", 0600);
    FixedClock clock{LocalTime{1993, 12, 21, 10, 7, 42}};
    RecordingConsole console;

    const int exit_status = run_driver({}, files, clock, console);

    if (clashes == 1) {
      EXPECT_EQ(exit_status, kExitSuccess) << console.output;
      EXPECT_EQ(console.output.find(refusal), std::string::npos) << console.output;
      // The old text held no bar line, so a published bulletin cannot equal it.
      EXPECT_NE(files.content("NEWS.ASC"), "old ascii\r\n");
    } else {
      EXPECT_EQ(exit_status, kExitFailure);
      EXPECT_NE(console.output.find(refusal), std::string::npos) << console.output;
      // The refusal comes before either bulletin is replaced, so both must keep their bytes.
      EXPECT_EQ(files.content("NEWS.ASC"), "old ascii\r\n");
      EXPECT_EQ(files.content("NEWS.ANS"), "old ansi\r\n");
    }
  }
}

// Someone who may write where the article lies swaps it, at each moment of
// the run in turn, for a second name of the ASCII bulletin. The guard
// judges the very file that is read: the run refuses it and changes
// nothing, or posts the article it was given.
TEST(RunDriver, PathGuardJudgesTheArticleThatIsRead) {
  const std::string refusal =
      "File Error: bulletin path NEWS.ASC names another file of this run!\n";
  const auto set_up = [](Driver& d) {
    d.files.add_file("KOVRAN.CFG", Config().text());
    d.files.add_file("ARTICLE.TXT", "Board news\r\nThe board moves.\r\n");
    d.add_previous_bulletins();
  };
  // A first run without a swap tells how many file operations there are, which gives the range of
  // moments to try below.
  Driver undisturbed;
  set_up(undisturbed);
  ASSERT_EQ(undisturbed.run({"ARTICLE.TXT"}), kExitSuccess) << undisturbed.console.output;
  int refused = 0;
  // Operations are counted from 1. Each pass repeats the same setup with the swap one operation
  // later, so each point between two operations gets its turn.
  for (long k = 1; k <= undisturbed.files.operation_count(); ++k) {
    SCOPED_TRACE("swapped before operation " + std::to_string(k));
    Driver d;
    set_up(d);
    const std::optional<std::string> ascii = d.files.content("NEWS.ASC");
    const std::optional<std::string> ansi = d.files.content("NEWS.ANS");
    // From this moment ARTICLE.TXT is a second name of the bulletin itself. Posting it would put
    // the old news inside the new article.
    d.files.before_operation(k, [&] { d.files.add_second_name("ARTICLE.TXT", "NEWS.ASC"); });

    const int exit_status = d.run({"ARTICLE.TXT"});

    const std::string& out = d.console.output;
    // Two outcomes are allowed: refused with both bulletins unchanged, or posted with the real
    // text. Anything between them fails the test.
    if (out.find(refusal) != std::string::npos) {
      ++refused;
      EXPECT_EQ(exit_status, kExitFailure);
      EXPECT_EQ(d.files.content("NEWS.ASC"), ascii);
      EXPECT_EQ(d.files.content("NEWS.ANS"), ansi);
      continue;
    }
    EXPECT_EQ(exit_status, kExitSuccess) << out;
    const std::string posted = d.files.content("NEWS.ASC").value_or("");
    EXPECT_NE(posted.find("The board moves."), std::string::npos) << posted;
    // Carried over once, and not posted again inside the article.
    const std::size_t first = posted.find("Recent in detail.");
    EXPECT_NE(first, std::string::npos) << posted;
    EXPECT_EQ(posted.find("Recent in detail.", first + 1), std::string::npos) << posted;
  }
  // The swap came before the article was opened, and was seen.
  EXPECT_GT(refused, 0);
}

// Someone who may write in the bulletins' folder gives the ASCII
// bulletin's name another bulletin, at each moment of a run in turn. What
// the run reads of the ASCII bulletin a second time, to rebuild a lost ANSI
// bulletin or to number the articles for --remove, is the very file it
// carries over.
TEST(RunDriver, ReadsAgainTheBulletinItCarriesOverNotWhatHasItsNameNow) {
  // Recognizable by its headline and by its age of one day. Any trace of it in a result shows that
  // the run went by the name and not by the file it had open.
  const std::string planted =
      kHeader + "\r\n\r\n\r\n" + old_ascii_article("Planted", "12/20/93 at 08:00");
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool ansi_lost;
  } cases[] = {
      {"a lost ANSI bulletin rebuilt", {}, true},
      {"article 1 removed", {"--remove", "1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto set_up = [&](Driver& d) {
      Config config;
      // With 9 days none of the articles expires, so what is missing from a result was not deleted
      // for its age.
      config.keep = "9";
      d.files.add_file("KOVRAN.CFG", config.text());
      d.add_previous_bulletins();
      if (c.ansi_lost) {
        EXPECT_OK(d.files.remove("NEWS.ANS"));
      }
      d.files.add_file("PLANTED.ASC", planted);
    };
    Driver undisturbed;
    set_up(undisturbed);
    ASSERT_EQ(undisturbed.run(c.args), kExitSuccess) << undisturbed.console.output;
    int compared = 0;
    for (long k = 1; k <= undisturbed.files.operation_count(); ++k) {
      SCOPED_TRACE("swapped before operation " + std::to_string(k));
      Driver d;
      set_up(d);
      d.files.before_operation(k, [&] { d.files.add_second_name("NEWS.ASC", "PLANTED.ASC"); });

      EXPECT_EQ(d.run(c.args), kExitSuccess) << d.console.output;

      // Swapped before the run opened the ASCII bulletin, it carried over
      // the other file all along; only the old bulletin holds a 5-day-old
      // article.
      if (d.console.output.find("ASCII Article posted 5 days") == std::string::npos) continue;
      std::vector<std::string> read_again = {d.files.content("NEWS.ANS").value_or("")};
      // Unless swapped once the new one was in place.
      const std::string ascii = d.files.content("NEWS.ASC").value_or("");
      // If the swap came after publishing, the name leads to the planted file, which says nothing
      // about what the run wrote.
      if (ascii != planted) read_again.push_back(ascii);
      ++compared;
      for (const std::string& bulletin : read_again) {
        // "Recent" is article 1: it must be there after a rebuild and gone after --remove 1.
        // Numbering by the planted bulletin would have made article 1 a different one.
        EXPECT_EQ(bulletin.find("Recent in detail.") == std::string::npos, !c.ansi_lost)
            << bulletin;
        EXPECT_NE(bulletin.find("Stale in detail."), std::string::npos) << bulletin;
        EXPECT_EQ(bulletin.find("Planted in detail."), std::string::npos) << bulletin;
      }
    }
    // Passes may be skipped above, so at least one must have been compared for the test to mean
    // anything.
    EXPECT_GT(compared, 0);
  }
}

// Runs with the extra information switched on and no article, and looks at the part of the
// bulletins just below the header. The file system belongs to the fixture, so a second run_with
// finds the bulletins of the first.
class ExtraInformation : public ::testing::Test {
 protected:
  // Keeps articles 14 days. Clock and console are new for each call, so `output` holds the text of
  // the latest run alone.
  void run_with(const std::string& xtrainfo) {
    files.add_file("KOVRAN.CFG",
                   "NEWS.ASC\r\nNEWS.ANS\r\nYes\r\nNo\r\nNo\r\n14\r\n14\r\n4\r\n15\r\n4\r\n11\r\n"
                   "4\r\n7\r\n0\r\n1\r\n");
    files.add_file("XTRAINFO.TXT", xtrainfo);
    FixedClock clock(LocalTime{1993, 12, 21, 10, 7, 0});
    RecordingConsole console;
    exit_status = run_driver({}, files, clock, console);
    output = console.output;
  }
  // The part of a bulletin after the header line and its blank line.
  std::string after_header(const std::string& path) const {
    const std::string bulletin = files.content(path).value_or("<missing>");
    const std::string start = kHeader + "\r\n\r\n";
    // Tests for the prefix. The marker strings returned here and above make a missing file or
    // header readable in the failure message.
    if (bulletin.rfind(start, 0) != 0) return "<no header>" + bulletin;
    return bulletin.substr(start.size());
  }

  MemoryFileSystem files;
  int exit_status = -1;
  std::string output;
};

TEST_F(ExtraInformation, ShowsOnlyTheFirstFourOfSixLines) {
  run_with("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n");
  ASSERT_EQ(exit_status, 0) << output;
  const std::string shown = "one\r\ntwo\r\nthree\r\nfour\r\n\r\n\r\n";
  for (const char* path : {"NEWS.ASC", "NEWS.ANS"}) {
    SCOPED_TRACE(path);
    const std::string rest = after_header(path);
    EXPECT_EQ(rest.substr(0, shown.size()), shown);
    EXPECT_EQ(rest.find("five"), std::string::npos);
  }
}

// 100 characters are two pieces, 78 and 22, so with "second" and "third" the four are used up and
// "fourth" is dropped. In the bulletin the pieces stand on one line again, with no break between
// them.
TEST_F(ExtraInformation, CountsEachPieceOfALongLineAsOneOfTheFour) {
  const std::string long_line = std::string(78, 'a') + std::string(22, 'b');
  run_with(long_line + "\r\nsecond\r\nthird\r\nfourth\r\n");
  ASSERT_EQ(exit_status, 0) << output;
  const std::string shown =
      std::string(78, 'a') + std::string(22, 'b') + "\r\nsecond\r\nthird\r\n\r\n\r\n";
  for (const char* path : {"NEWS.ASC", "NEWS.ANS"}) {
    SCOPED_TRACE(path);
    const std::string rest = after_header(path);
    EXPECT_EQ(rest.substr(0, shown.size()), shown);
    EXPECT_EQ(rest.find("fourth"), std::string::npos);
  }
}

// A line of XTRAINFO.TXT that ends as a bar line ends, in either bulletin,
// gets a blank after it: else the next run would take it for an article
// and carry it over under the new header, once more each run.
TEST_F(ExtraInformation, KeepsALineThatEndsAsABarLineEndsInTheHeader) {
  // This cap differs from the one of the configured bar style 1, so lines have to be protected
  // whatever style they imitate.
  const std::string stamp_and_cap = "POSTED: 12/01/93 at 10:00\xC6\xCD\xCD";
  // The second line keeps its colour sequence in the ASCII bulletin as well, unlike the lines of a
  // posted article. The long line has 172 + 28 = 200 characters, in pieces of 78, 78 and 44; with
  // the line after it that makes four.
  const std::vector<std::string> files_of_lines[] = {
      {"Last meeting " + stamp_and_cap,
       "In the ANSI bulletin only POSTED: 12/02/93 at 10:00\x1b[1;33m\xC3\xC4\xC4"},
      // In three chunks, read back in two, the second from its 160th character.
      {std::string(172, 'x') + stamp_and_cap, "Call 555-0199"},
  };
  for (const std::vector<std::string>& lines : files_of_lines) {
    SCOPED_TRACE(lines.front());
    std::string file;
    std::string shown;
    for (const std::string& line : lines) {
      file += line + "\r\n";
      // Only lines with a stamp get the blank; "Call 555-0199" stays as it is.
      shown += line + (line.find("POSTED: ") != std::string::npos ? " \r\n" : "\r\n");
    }
    // A fresh disk, so that the first run of each case finds no bulletins from the case before.
    files = MemoryFileSystem();
    run_with(file);
    ASSERT_EQ(exit_status, 0) << output;
    std::map<std::string, std::string> first;
    for (const char* path : {"NEWS.ASC", "NEWS.ANS"}) {
      SCOPED_TRACE(path);
      // The 4 extra characters are the two line ends that close the extra information.
      EXPECT_EQ(after_header(path).substr(0, shown.size() + 4), shown + "\r\n\r\n");
      first[path] = *files.content(path);
    }
    run_with(file);
    ASSERT_EQ(exit_status, 0) << output;
    // The second run reads the first one's bulletins. Any report about an article would mean that
    // a header line was taken for a bar; equal contents show that the header did not grow.
    EXPECT_EQ(output.find("Article"), std::string::npos) << output;
    for (const char* path : {"NEWS.ASC", "NEWS.ANS"}) EXPECT_EQ(files.content(path), first[path]);
  }
}

// XTRAINFO.TXT in UTF-8 is converted like an article, before it is cut
// into chunks, so that a chunk still holds 78 characters.
TEST_F(ExtraInformation, ConvertsUtf8AndPassesCodePage437) {
  const std::string e78 = "\xC3\xA9" + std::string(77, 'e');  // 78 characters, 79 bytes
  const struct {
    const char* name;
    std::string file;
    std::string shown;
    bool converted;
  } cases[] = {
      {"UTF-8",
       "\xE2\x95\x94\xE2\x95\x90 Caf\xC3\xA9 \xE2\x82\xAC \xE2\x99\xA3\r\n" + e78 + "x\r\n",
       "\xC9\xCD Caf\x82 EUR ?\r\n\x82" + std::string(77, 'e') + "x\r\n\r\n\r\n", true},
      {"code page 437", "\xC9\xCD Caf\x82 \xB0\xB1\r\n", "\xC9\xCD Caf\x82 \xB0\xB1\r\n\r\n\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with(c.file);
    ASSERT_EQ(exit_status, 0) << output;
    for (const char* path : {"NEWS.ASC", "NEWS.ANS"}) {
      EXPECT_EQ(after_header(path).substr(0, c.shown.size()), c.shown) << path;
    }
    const std::string notice = " \xFE XTRAINFO.TXT is UTF-8: converted to code page 437.\n";
    EXPECT_EQ(output.find(notice) != std::string::npos, c.converted) << output;
    // The warning names just U+2663: the euro sign was replaced by text and is not counted as
    // lost.
    EXPECT_EQ(output.find("Warning: XTRAINFO.TXT holds characters that code page 437 lacks; "
                          "each became ?: U+2663.\n") != std::string::npos,
              c.converted)
        << output;
  }
}

// The page and the feed follow the bulletins: whatever run writes the one writes the others, from
// the same articles.
TEST(RunDriver, EveryRunThatWritesBulletinsWritesTheWebPageAndTheFeedAndNoLookingCommandDoes) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool lost_ansi;  // the ANSI bulletin is gone: the run rebuilds it from its twin
    bool writes;
    // Null where no article is left: --remove takes out "Recent", and "Stale" expires in the same
    // run at 5 days.
    const char* newest;  // the headline on top of the page and the feed
  } cases[] = {
      {"posting", {"ARTICLE.TXT"}, false, true, "Board news"},
      {"maintenance", {}, false, true, "Recent"},
      {"--remove", {"--remove", "1"}, false, true, nullptr},
      {"rebuilding a lost bulletin", {}, true, true, "Recent"},
      {"--list", {"--list"}, false, false, nullptr},
      {"--check", {"--check"}, false, false, nullptr},
      {"--help", {"--help"}, false, false, nullptr},
      {"--version", {"--version"}, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    // The four added lines are 16 to 19 of the configuration: the page, the feed, the title used
    // in the feed, and an address.
    d.files.add_file("KOVRAN.CFG",
                     Config().text() + dos_lines({"news.html", "news.atom", "Night Owl",
                                                  "https://bbs.example.org/"}));
    d.files.add_file("ARTICLE.TXT", "Board news\r\nThe board moves.\r\n");
    d.add_previous_bulletins();
    if (c.lost_ansi) {
      ASSERT_OK(d.files.remove("NEWS.ANS"));
    }
    // An existing page shows whether a run wrote to it. There is no such file for the feed, so a
    // command that just looks must not create one.
    d.files.add_file("news.html", "old page");

    d.run(c.args);

    const std::string page = d.files.content("news.html").value_or("");
    const std::string feed = d.files.content("news.atom").value_or("");
    if (!c.writes) {
      EXPECT_EQ(page, "old page");
      EXPECT_EQ(feed, "");
      continue;
    }
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 60);
    EXPECT_NE(feed.find("<title>Night Owl</title>"), std::string::npos) << feed;
    const std::size_t page_top = page.find("<h2>");
    const std::size_t feed_top = feed.find("<entry>\n<title>");
    // Without articles the page carries the notice in place of a headline, and the feed has no
    // entry.
    if (c.newest == nullptr) {  // the one article left was taken out
      EXPECT_EQ(page_top, std::string::npos);
      EXPECT_EQ(feed_top, std::string::npos);
      EXPECT_NE(page.find("THERE IS NO NEWS"), std::string::npos);
    } else {
      // The first headline in the page must be the newest; the 4 is the length of the opening tag.
      // Had no headline been found, substr would throw and the test would fail.
      EXPECT_EQ(page.substr(page_top, 4 + std::string(c.newest).size()),
                "<h2>" + std::string(c.newest));
      // 15 is the length of the text searched for above: 7 for the entry tag, 1 for the line end
      // and 7 for the title tag.
      EXPECT_EQ(feed.substr(feed_top + 15, std::string(c.newest).size()), c.newest);
    }
  }
}

}  // namespace
}  // namespace kovran
