#include "run/article_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

const LocalTime kToday{1993, 12, 21, 10, 7, 0};
const std::string kConfig =
    "NEWS.ASC\r\nNEWS.ANS\r\nN\r\nN\r\nY\r\n3\r\n14\r\n4\r\n15\r\n4\r\n11\r\n4\r\n7\r\n0\r\n1\r\n";
const ColorSequences kColors = testing::sample_colors();

std::string article(Kind kind, const std::string& headline, const std::string& date,
                    const std::string& time = "08:15") {
  const std::string colors = kind == Kind::ansi ? kColors.article_colors : "";
  return compose_bar_line(kind, select_bar_style(1), kColors, headline, date, time) + "\r\n\r\n" +
         colors + "Body of " + headline + "\r\n\r\n";
}

std::string bulletin(Kind kind, const std::vector<std::string>& articles) {
  std::string text = " -=- Kovran Version 1.10 =-=  -=- \r\n\r\n\r\n";
  for (const std::string& a : articles) text += a;
  return text + (kind == Kind::ansi ? kColors.article_colors : "") + "\x05\x10\r\n";
}

struct Listing {
  Listing(const std::optional<std::string>& ascii, const std::optional<std::string>& ansi) {
    files.add_file("KOVRAN.CFG", kConfig);
    if (ascii) files.add_file("NEWS.ASC", *ascii);
    if (ansi) files.add_file("NEWS.ANS", *ansi);
    const std::vector<std::string> before = files.file_names();
    FixedClock clock(kToday);
    exit_status = list_articles(files, clock, console);
    EXPECT_EQ(files.file_names(), before) << "a listing writes nothing";
  }

  MemoryFileSystem files;
  RecordingConsole console;
  int exit_status = -1;
};

TEST(ListArticles, ListsTheAsciiBulletinOrTheAnsiOneWhenThereIsNoAsciiBulletin) {
  const std::string ascii =
      bulletin(Kind::ascii,
               {article(Kind::ascii, "Board news", "12/21/93", "10:07"),
                article(Kind::ascii, "Caf\x82 opens", "12/20/93"),
                article(Kind::ascii, "Old", "12/01/93"), article(Kind::ascii, "Odd", "12/24/93")});
  const std::string ansi = bulletin(Kind::ansi, {article(Kind::ansi, "Only in ANSI", "12/19/93")});
  const struct {
    const char* name;
    std::optional<std::string> ascii, ansi;
    std::string output;
  } cases[] = {
      {"both: the ASCII one", ascii, ansi,
       "Articles in NEWS.ASC, newest first:\n"
       "    1  12/21/93 at 10:07       0 days  Board news\n"
       "    2  12/20/93 at 08:15       1 day   Caf\x82 opens\n"
       "    3  12/01/93 at 08:15      20 days  Old\n"
       "    4  12/24/93 at 08:15  after today  Odd\n"},
      {"no ASCII bulletin", std::nullopt, ansi,
       "Articles in NEWS.ANS, newest first:\n"
       "    1  12/19/93 at 08:15       2 days  Only in ANSI\n"},
      {"no ANSI bulletin",
       bulletin(Kind::ascii, {article(Kind::ascii, "Board news", "12/21/93", "10:07")}),
       std::nullopt,
       "Articles in NEWS.ASC, newest first:\n"
       "    1  12/21/93 at 10:07       0 days  Board news\n"},
      {"no articles", bulletin(Kind::ascii, {}), ansi,
       "Articles in NEWS.ASC, newest first:\nNEWS.ASC holds no articles.\n"},
      {"no bulletin", std::nullopt, std::nullopt,
       "Neither NEWS.ASC nor NEWS.ANS exists: there are no articles.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listing listing(c.ascii, c.ansi);
    EXPECT_EQ(listing.exit_status, 0);
    EXPECT_EQ(listing.console.output, c.output);
  }
}

TEST(ListArticles, ReportsWhatCannotBeRead) {
  MemoryFileSystem files;
  files.add_file("KOVRAN.CFG", kConfig);
  files.add_directory("NEWS.ASC");
  files.add_file("NEWS.ANS", bulletin(Kind::ansi, {article(Kind::ansi, "News", "12/19/93")}));
  FixedClock clock(kToday);
  RecordingConsole console;
  // An ASCII bulletin that is there but cannot be read is not passed over.
  EXPECT_EQ(list_articles(files, clock, console), 1);
  EXPECT_EQ(console.output, "File Error: Error occured trying to read NEWS.ASC!\n");

  MemoryFileSystem no_config;
  RecordingConsole quiet;
  EXPECT_EQ(list_articles(no_config, clock, quiet), 1);
  EXPECT_EQ(
      quiet.output,
      "File Error: Error occured trying to open KOVRAN.CFG!\n   (No such file or directory)\n");
}

// The previous bulletins of a run, opened as the driver opens them.
struct OpenedPair {
  OpenedPair(const std::optional<std::string>& ascii, const std::optional<std::string>& ansi) {
    paper.ascii.pathname = "NEWS.ASC";
    paper.ansi.pathname = "NEWS.ANS";
    if (ascii) files.add_file("NEWS.ASC", *ascii);
    if (ansi) files.add_file("NEWS.ANS", *ansi);
    for (Bulletin* b : {&paper.ascii, &paper.ansi}) {
      Result<std::unique_ptr<ReadableFile>> old = files.open_for_reading(b->pathname);
      if (old.ok()) b->old = std::move(old.value());
    }
  }

  MemoryFileSystem files;
  Newspaper paper;
};

TEST(FindRemoval, NamesTheArticleByNumberInTheListedBulletin) {
  const std::string ascii = bulletin(Kind::ascii, {article(Kind::ascii, "One", "12/21/93"),
                                                   article(Kind::ascii, "Two", "12/20/93")});
  const std::string ansi = bulletin(Kind::ansi, {article(Kind::ansi, "Two", "12/20/93")});
  const struct {
    const char* name;
    std::optional<std::string> ascii, ansi;
    int number;
    Kind listed;
    std::string headline;  // or the failure
  } cases[] = {
      {"ASCII numbers", ascii, ansi, 2, Kind::ascii, "Two"},
      {"ANSI numbers without an ASCII bulletin", std::nullopt, ansi, 1, Kind::ansi, "Two"},
      {"beyond the last", ascii, ansi, 3, Kind::ascii,
       "There is no article 3 in NEWS.ASC: it holds 2 articles.\n"},
      {"one article", std::nullopt, ansi, 2, Kind::ansi,
       "There is no article 2 in NEWS.ANS: it holds 1 article.\n"},
      {"no bulletin", std::nullopt, std::nullopt, 1, Kind::ascii,
       "There is no article 1 to remove: there is no bulletin to take it from.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedPair pair(c.ascii, c.ansi);
    Result<Removal> removal = find_removal(pair.files, pair.paper, c.number, kToday);
    if (c.headline.back() == '\n') {
      ASSERT_FALSE(removal.ok());
      EXPECT_EQ(removal.status().message(), c.headline);
      continue;
    }
    ASSERT_OK(removal);
    EXPECT_EQ(removal.value().listed, c.listed);
    EXPECT_EQ(removal.value().number, c.number);
    EXPECT_EQ(removal.value().id, (ArticleId{"12/20/93", "08:15", c.headline}));
  }
}

TEST(FindRemoval, TakesNoNumberFromAnAsciiBulletinThatCouldNotBeOpened) {
  OpenedPair pair(std::nullopt, bulletin(Kind::ansi, {article(Kind::ansi, "Two", "12/20/93")}));
  pair.paper.ascii.publishable = false;  // there, but it could not be read
  EXPECT_EQ(listed_bulletin(pair.paper), nullptr);
  EXPECT_FALSE(find_removal(pair.files, pair.paper, 1, kToday).ok());
}

TEST(ReportRemoval, SaysWhichArticle) {
  Removal removal{Kind::ascii, 2, {"12/20/93", "08:15", "Caf\x82\tnews"}};
  RecordingConsole console;
  report_removal(removal, "NEWS.ASC", console);
  EXPECT_EQ(console.output,
            " \xFE Removing article 2 of NEWS.ASC, posted 12/20/93 at 08:15: Caf\x82?news\n");

  Removal odd{Kind::ascii,
              1,
              {std::string("12\x07"
                           "20\0"
                           "93",
                           8),
               "", "Odd"}};
  RecordingConsole odd_console;
  report_removal(odd, "NEWS.ASC", odd_console);
  EXPECT_EQ(odd_console.output, " \xFE Removing article 1 of NEWS.ASC, posted 12?20?93: Odd\n");
}

}  // namespace
}  // namespace kovran
