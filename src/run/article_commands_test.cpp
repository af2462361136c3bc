/*
 * Runs the listing, the search for an article to remove, and the message about it against an
 * in-memory file system, a fixed clock and a console that keeps its output. The helpers build
 * bulletins as text: one composes an article, one joins articles under a header, and two structs
 * put the result under the two bulletin names. From there the listing goes in through the
 * configuration file, while the search gets a newspaper whose bulletins are already open. The
 * tests compare whole messages, so a change of wording, spacing or numbering fails them.
 */
#include "run/article_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "platform/version.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kHeaderLine;

// Every age in the expected listings counts back from this day: 12/20/93 is 1 day, 12/01/93 is 20
// days, and 12/24/93 lies after it, so it gets no count.
const LocalTime kToday{1993, 12, 21, 10, 7, 0};
// The lines go by position, not by key: the first two name the bulletins, and these must stay the
// names under which the tests add their files.
const std::string kConfig =
    "NEWS.ASC\r\nNEWS.ANS\r\nN\r\nN\r\nY\r\n3\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n1\r\n";
const ColorSequences kColors = testing::sample_colors();

// Gives one article as it stands in a bulletin: bar line, blank line, body, blank line. The same
// headline, date and time with the other kind gives the counterpart that the listing must
// recognise as the same article, though the bytes differ.
std::string article(Kind kind, const std::string& headline, const std::string& date,
                    const std::string& time = "08:15") {
  // An ASCII article gets no colour sequence before its body.
  const std::string colors = kind == Kind::ansi ? kColors.article_colors : "";
  return compose_bar_line(kind, select_bar_style(1), kColors, headline, date, time,
                          kDefaultMorePromptCode) +
         "\r\n\r\n" + colors + "Body of " + headline + "\r\n\r\n";
}

// Joins the articles in the order given and sorts nothing, so callers pass the newest first. An
// empty list still gives a bulletin, with its header and closing line, which is a different case
// from a file that does not exist.
std::string bulletin(Kind kind, const std::vector<std::string>& articles) {
  std::string text = kHeaderLine + "\r\n\r\n\r\n";
  for (const std::string& a : articles) text += a;
  return text + (kind == Kind::ansi ? kColors.article_colors : "") + "\x05\x10\r\n";
}

// Sets up the files and runs one listing in the constructor; a test then looks at the status and
// the output. std::nullopt leaves a bulletin out altogether. The members below are initialised
// before the constructor body uses them.
struct Listing {
  Listing(const std::optional<std::string>& ascii, const std::optional<std::string>& ansi) {
    files.add_file("KOVRAN.CFG", kConfig);
    if (ascii) files.add_file("NEWS.ASC", *ascii);
    if (ansi) files.add_file("NEWS.ANS", *ansi);
    // Taken after the set-up and before the run, so that a file the listing creates or deletes, a
    // lock file for example, shows as a difference in the names.
    const std::vector<std::string> before = files.file_names();
    FixedClock clock(kToday);
    exit_status = list_articles(files, clock, console);
    // EXPECT and not ASSERT: a fatal assertion returns from the function, which GoogleTest does
    // not support in a constructor.
    EXPECT_EQ(files.file_names(), before) << "a listing writes nothing";
  }

  MemoryFileSystem files;
  RecordingConsole console;
  int exit_status = -1;
};

TEST(ListArticles, ListsEachArticleOfEitherBulletinOnce) {
  // The last article has the latest date on purpose: it is still listed as number 4, because the
  // place in the bulletin decides the order, not the date.
  const std::vector<std::string> ascii_articles = {
      article(Kind::ascii, "Board news", "12/21/93", "10:07"),
      article(Kind::ascii, "Caf\x82 opens", "12/20/93"), article(Kind::ascii, "Old", "12/01/93"),
      article(Kind::ascii, "Odd", "12/24/93")};
  // Matches the ASCII list entry by entry, so the same index in both lists is one article. The
  // out-of-step case below relies on that when it picks entries by index.
  const std::vector<std::string> ansi_articles = {
      article(Kind::ansi, "Board news", "12/21/93", "10:07"),
      article(Kind::ansi, "Caf\x82 opens", "12/20/93"), article(Kind::ansi, "Old", "12/01/93"),
      article(Kind::ansi, "Odd", "12/24/93")};
  const std::string ascii = bulletin(Kind::ascii, ascii_articles);
  const std::string ansi = bulletin(Kind::ansi, ansi_articles);
  // The table without the column that tells the bulletins apart, expected whenever there is
  // nothing to tell apart: both hold the same articles, or one bulletin does not exist.
  const std::string in_step =
      "Articles in NEWS.ASC, newest first:\n"
      "    1  12/21/93 at 10:07       0 days  Board news\n"
      "    2  12/20/93 at 08:15       1 day   Caf\x82 opens\n"
      "    3  12/01/93 at 08:15      20 days  Old\n"
      "    4  12/24/93 at 08:15  after today  Odd\n";
  const std::string only_ansi = article(Kind::ansi, "Only in ANSI", "12/19/93");
  // In the out-of-step case the ASCII bulletin holds three articles and the ANSI one four. Two are
  // shared, so the listing has 3 + 4 - 2 = 5 rows, numbered straight through. An ASCII bulletin
  // that exists but is empty also counts as out of step and brings up the column, while an absent
  // one does not.
  const struct {
    const char* name;
    std::optional<std::string> ascii, ansi;
    std::string output;
  } cases[] = {
      {"both hold the same articles", ascii, ansi, in_step},
      {"only the ASCII bulletin", ascii, std::nullopt, in_step},
      {"only the ANSI bulletin", std::nullopt, ansi,
       "Articles in NEWS.ANS, newest first:\n" + in_step.substr(in_step.find('\n') + 1)},
      {"out of step",
       bulletin(Kind::ascii, {ascii_articles[0], ascii_articles[1], ascii_articles[3]}),
       bulletin(Kind::ansi, {ansi_articles[0], only_ansi, ansi_articles[2], ansi_articles[3]}),
       "Articles in NEWS.ASC and NEWS.ANS, newest first:\n"
       "    1  12/21/93 at 10:07       0 days              Board news\n"
       "    2  12/20/93 at 08:15       1 day   ASCII only  Caf\x82 opens\n"
       "    3  12/19/93 at 08:15       2 days  ANSI only   Only in ANSI\n"
       "    4  12/01/93 at 08:15      20 days  ANSI only   Old\n"
       "    5  12/24/93 at 08:15  after today              Odd\n"},
      {"no articles in either", bulletin(Kind::ascii, {}), bulletin(Kind::ansi, {}),
       "Articles in NEWS.ASC, newest first:\nNEWS.ASC holds no articles.\n"},
      {"articles in the ANSI bulletin alone", bulletin(Kind::ascii, {}),
       bulletin(Kind::ansi, {only_ansi}),
       "Articles in NEWS.ASC and NEWS.ANS, newest first:\n"
       "    1  12/19/93 at 08:15       2 days  ANSI only   Only in ANSI\n"},
      {"no bulletin", std::nullopt, std::nullopt,
       "Neither NEWS.ASC nor NEWS.ANS exists: there are no articles.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listing listing(c.ascii, c.ansi);
    // Having no articles, or no bulletin at all, is an answer and not a failure, so the status is
    // 0 in every case here.
    EXPECT_EQ(listing.exit_status, 0);
    EXPECT_EQ(listing.console.output, c.output);
  }
}

// A bulletin that is there but cannot be read is not passed over: the
// numbers would not be the newspaper's.
TEST(ListArticles, ReportsWhatCannotBeRead) {
  FixedClock clock(kToday);
  const std::string news = "News";
  for (const Kind unreadable : {Kind::ascii, Kind::ansi}) {
    const Kind readable = unreadable == Kind::ascii ? Kind::ansi : Kind::ascii;
    const std::string name = unreadable == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS";
    MemoryFileSystem files;
    files.add_file("KOVRAN.CFG", kConfig);
    // A directory under the bulletin's name is there but is no file, which must give a read error
    // and not count as a missing bulletin.
    files.add_directory(name);
    // The other bulletin holds an article, so a listing that skipped the unreadable one would have
    // something to print. The comparison of the whole output below shows that not even the title
    // came out before the error.
    files.add_file(readable == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS",
                   bulletin(readable, {article(readable, news, "12/19/93")}));
    RecordingConsole console;
    EXPECT_EQ(list_articles(files, clock, console), 1);
    EXPECT_EQ(console.output, "File Error: Error occured trying to read " + name + "!\n");
  }

  MemoryFileSystem no_config;
  RecordingConsole quiet;
  EXPECT_EQ(list_articles(no_config, clock, quiet), 1);
  EXPECT_EQ(
      quiet.output,
      "File Error: Error occured trying to open KOVRAN.CFG!\n   (No such file or directory)\n");
}

// Someone who may write in the bulletins' folder puts a pipe under the
// ASCII bulletin's name at each moment of a listing in turn: a pipe is
// refused when it is opened, as when it is looked at, never read (a pipe
// that nothing writes into would be waited for for ever).
TEST(ListArticles, ReadsNoPipePutUnderTheNameAfterTheLook) {
  // Shared by the undisturbed run and the disturbed ones, so that operation k falls at the same
  // point of the listing in each.
  const auto set_up = [](MemoryFileSystem& files) {
    files.add_file("KOVRAN.CFG", kConfig);
    files.add_file("NEWS.ASC", bulletin(Kind::ascii, {article(Kind::ascii, "Real", "12/20/93")}));
  };
  FixedClock clock(kToday);
  MemoryFileSystem undisturbed;
  set_up(undisturbed);
  RecordingConsole quiet;
  // Has to succeed before the loop, since the number of operations of a complete listing is what
  // bounds it.
  ASSERT_EQ(list_articles(undisturbed, clock, quiet), 0) << quiet.output;
  int refused = 0;
  for (long k = 1; k <= undisturbed.operation_count(); ++k) {
    SCOPED_TRACE("a pipe from operation " + std::to_string(k));
    MemoryFileSystem files;
    set_up(files);
    files.before_operation(k, [&] {
      // The pipe is given a readable article with a headline of its own, so that any reading of it
      // would show in the output.
      files.replace_with_file("NEWS.ASC",
                              bulletin(Kind::ascii, {article(Kind::ascii, "Piped", "12/20/93")}));
      files.set_type("NEWS.ASC", FileType::fifo);
    });
    RecordingConsole console;

    const int exit_status = list_articles(files, clock, console);

    EXPECT_EQ(console.output.find("Piped"), std::string::npos) << console.output;
    // Both endings are allowed, as a swap that comes after the bulletin was opened may leave the
    // listing to finish. If it fails, it must be with this one message.
    if (exit_status != 0) {
      ++refused;
      EXPECT_EQ(console.output, "File Error: Error occured trying to read NEWS.ASC!\n");
    }
  }
  // Without this the test would also pass if no swap ever led to a refusal.
  EXPECT_GT(refused, 0);
}

// The previous bulletins of a run, opened as the driver opens them.
struct OpenedPair {
  OpenedPair(const std::optional<std::string>& ascii, const std::optional<std::string>& ansi) {
    paper.ascii.pathname = "NEWS.ASC";
    paper.ansi.pathname = "NEWS.ANS";
    if (ascii) files.add_file("NEWS.ASC", *ascii);
    if (ansi) files.add_file("NEWS.ANS", *ansi);
    // A bulletin that does not open keeps a null `old`, which is how the search sees one that does
    // not exist.
    for (Bulletin* b : {&paper.ascii, &paper.ansi}) {
      Result<std::unique_ptr<ReadableFile>> old = files.open_for_reading(b->pathname);
      if (old.ok()) b->old = std::move(old.value());
    }
  }

  // Declared before `paper`, so that the files opened in `paper` are destroyed before the file
  // system they came from.
  MemoryFileSystem files;
  Newspaper paper;
};

TEST(FindRemoval, NamesTheArticleByItsNumberInTheNewspaper) {
  const std::string one = article(Kind::ascii, "One", "12/21/93");
  const std::string two = article(Kind::ascii, "Two", "12/20/93");
  const std::string ansi_one = article(Kind::ansi, "One", "12/21/93");
  const std::string ansi_two = article(Kind::ansi, "Two", "12/20/93");
  const std::string ansi_new = article(Kind::ansi, "New", "12/21/93");
  // `number` is the number in the merged newspaper, the next two are the article's places in each
  // bulletin, 0 where it is not held. With New and Two in the ANSI bulletin and Two alone in the
  // ASCII one, number 2 is Two: first in ASCII, second in ANSI.
  const struct {
    const char* name;
    std::optional<std::string> ascii, ansi;
    int number;
    int ascii_number, ansi_number;
    std::string headline;  // or the failure
  } cases[] = {
      {"in step", bulletin(Kind::ascii, {one, two}), bulletin(Kind::ansi, {ansi_one, ansi_two}), 2,
       2, 2, "Two"},
      {"ANSI lacks it", bulletin(Kind::ascii, {one, two}), bulletin(Kind::ansi, {ansi_one}), 2, 2,
       0, "Two"},
      {"ANSI holds one more on top", bulletin(Kind::ascii, {two}),
       bulletin(Kind::ansi, {ansi_new, ansi_two}), 2, 1, 2, "Two"},
      {"only ANSI holds it", bulletin(Kind::ascii, {two}),
       bulletin(Kind::ansi, {ansi_new, ansi_two}), 1, 0, 1, "New"},
      {"no ASCII bulletin", std::nullopt, bulletin(Kind::ansi, {ansi_two}), 1, 0, 1, "Two"},
      {"beyond the last", bulletin(Kind::ascii, {one, two}),
       bulletin(Kind::ansi, {ansi_one, ansi_two}), 3, 0, 0,
       "There is no article 3 in NEWS.ASC: it holds 2 articles.\n"},
      {"beyond the last out of step", bulletin(Kind::ascii, {two}),
       bulletin(Kind::ansi, {ansi_new, ansi_two}), 3, 0, 0,
       "There is no article 3 in NEWS.ASC and NEWS.ANS: together they hold 2 articles.\n"},
      {"one article", std::nullopt, bulletin(Kind::ansi, {ansi_two}), 2, 0, 0,
       "There is no article 2 in NEWS.ANS: it holds 1 article.\n"},
      {"no bulletin", std::nullopt, std::nullopt, 1, 0, 0,
       "There is no article 1 to remove: there is no bulletin to take it from.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedPair pair(c.ascii, c.ansi);
    Result<Removal> removal = find_removal(pair.paper, c.number, kToday);
    // A line end marks the text as a failure message, as no headline in the table has one. The
    // zeros in those rows are not compared. back() needs a text that is not empty, so a new row
    // must give one.
    if (c.headline.back() == '\n') {
      ASSERT_FALSE(removal.ok());
      EXPECT_EQ(removal.status().message(), c.headline);
      continue;
    }
    ASSERT_OK(removal);
    const NewspaperEntry& found = removal.value().article;
    EXPECT_EQ(found.number, c.number);
    EXPECT_EQ(found.ascii_number, c.ascii_number);
    EXPECT_EQ(found.ansi_number, c.ansi_number);
    EXPECT_EQ(found.id.headline, c.headline);
  }
}

TEST(FindRemoval, TakesNoNumberWhileABulletinCouldNotBeOpened) {
  for (const Kind unreadable : {Kind::ascii, Kind::ansi}) {
    OpenedPair pair(bulletin(Kind::ascii, {article(Kind::ascii, "Two", "12/20/93")}),
                    bulletin(Kind::ansi, {article(Kind::ansi, "Two", "12/20/93")}));
    Bulletin& there = unreadable == Kind::ascii ? pair.paper.ascii : pair.paper.ansi;
    // A null `old` alone would mean that there is no bulletin; together with `publishable` being
    // false it means one that is there and could not be read. Article 1 is still in the other
    // bulletin, so the search must refuse and not number by that one alone.
    there.old.reset();
    there.publishable = false;  // there, but it could not be read
    const Result<Removal> removal = find_removal(pair.paper, 1, kToday);
    ASSERT_FALSE(removal.ok());
    EXPECT_EQ(removal.status().message(), "Nothing was removed: " + there.pathname +
                                              " cannot be read, so the articles cannot be "
                                              "numbered.\n");
  }
}

TEST(ReportRemoval, SaysWhichArticleOfWhichBulletin) {
  Newspaper paper;
  paper.ascii.pathname = "NEWS.ASC";
  paper.ansi.pathname = "NEWS.ANS";
  Removal removal;
  // The tab in the headline must come out as a question mark, while the byte \x82 passes
  // unchanged. As the ASCII bulletin holds the article, its name is the one given.
  removal.article = {2, {"12/20/93", "08:15", "Caf\x82\tnews"}, 1, 2, 2};
  RecordingConsole console;
  report_removal(removal, paper, console);
  EXPECT_EQ(console.output,
            " \xFE Removing article 2 of NEWS.ASC, posted 12/20/93 at 08:15: Caf\x82?news\n");

  Removal odd;
  // The length 8 is passed because the date contains a zero byte, at which a plain C string would
  // end. The literal is split after \x07 since the digits that follow would otherwise be read as
  // part of the escape. Both control bytes are expected as question marks, the empty time drops
  // the "at" part, and an article not in the ASCII bulletin is reported under the ANSI name.
  odd.article = {1,
                 {std::string("12\x07"
                              "20\0"
                              "93",
                              8),
                  "", "Odd"},
                 0,
                 0,
                 1};
  RecordingConsole odd_console;
  report_removal(odd, paper, odd_console);
  EXPECT_EQ(odd_console.output, " \xFE Removing article 1 of NEWS.ANS, posted 12?20?93: Odd\n");
}

}  // namespace
}  // namespace kovran
