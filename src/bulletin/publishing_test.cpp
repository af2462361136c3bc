#include "bulletin/publishing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/file_error.h"
#include "bulletin/layout.h"
#include "bulletin/test_paper.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kArticleColors;

using Names = std::vector<std::string>;

// A run whose NEWSTEMP files hold `ascii` and `ansi` so far.
struct Publishing : testing::PaperWithTemps {
  Publishing(const std::string& ascii, const std::string& ansi) {
    paper.ascii.temp->write(ascii);
    paper.ansi.temp->write(ansi);
  }
};

TEST(PlaceMorePrompt, AppendsThePromptLineOnlyWhenConfigured) {
  for (bool more_prompt : {true, false}) {
    SCOPED_TRACE(more_prompt);
    Publishing publishing("body\n", std::string(kArticleColors) + "body\n");
    place_more_prompt(publishing.paper, more_prompt);
    publishing.close_temps();
    const std::string ascii_tail = more_prompt ? "\x05\x10\r\n" : "";
    const std::string ansi_tail = more_prompt ? std::string(kArticleColors) + "\x05\x10\r\n" : "";
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ASC"), "body\r\n" + ascii_tail);
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ANS"),
              std::string(kArticleColors) + "body\r\n" + ansi_tail);
  }
}

TEST(CopyAndDelete, PublishesBothAndRemovesTheTemporaryFiles) {
  Publishing publishing(std::string("new ascii\n\x1A\0end\n", 16), "\x1b[0;37;40mnew ansi\n");
  publishing.files.add_file("NEWS.ASC", "old ascii\r\n");  // the ANSI one is a first
  ASSERT_OK(copy_and_delete(publishing.paper, publishing.files, publishing.console));
  EXPECT_EQ(publishing.console.output,
            " \xFE Copying complete newspaper and Deleting temporary files\n");
  EXPECT_EQ(publishing.files.content("NEWS.ASC"), std::string("new ascii\r\n\x1A\0end\r\n", 18));
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "\x1b[0;37;40mnew ansi\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS", "NEWS.ASC"}));
}

TEST(CopyAndDelete, KeepsTheOldBulletinThatIsNotPublishable) {
  for (Kind spoiled : {Kind::ascii, Kind::ansi}) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.add_file("NEWS.ANS", "old ansi\r\n");
    (spoiled == Kind::ascii ? publishing.paper.ascii : publishing.paper.ansi).publishable = false;
    const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
    const bool ascii_spoiled = spoiled == Kind::ascii;
    EXPECT_EQ(status.message(), std::string("File Error: Error occured trying to write ") +
                                    (ascii_spoiled ? "NEWS.ASC" : "NEWS.ANS") + "!\n");
    EXPECT_EQ(publishing.files.content("NEWS.ASC"),
              ascii_spoiled ? "old ascii\r\n" : "new ascii\r\n");
    EXPECT_EQ(publishing.files.content("NEWS.ANS"),
              ascii_spoiled ? "new ansi\r\n" : "old ansi\r\n");
    EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS", "NEWS.ASC"}));
  }
}

TEST(CopyAndDelete, ReportsABulletinInAMissingFolderAndPublishesTheOther) {
  Publishing publishing("new ascii\n", "new ansi\n");
  publishing.paper.ascii.pathname = "gone/NEWS.ASC";
  const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
  EXPECT_EQ(status.message(), "File Error: Error occured trying to write gone/NEWS.ASC!\n");
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "new ansi\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS"}));
}

TEST(CopyAndDelete, NamesTheReplacementThatCannotBeRemovedAfterAFailedRename) {
  // Every operation from k on fails; at one k the rename fails first and
  // the removal of the replacement after it.
  bool named = false;
  for (long k = 1; k < 100 && !named; ++k) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.fail_from(publishing.files.operation_count() + k, true);
    const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
    named = console_text(status).find(
                "File Error: Error occured trying to write NEWS.ASC!\n"
                "   (Input/output error)\n"
                "File Error: Error occured trying to delete NEWS.ASC.kovran-new!\n"
                "   (Input/output error)\n") != std::string::npos;
    EXPECT_EQ(publishing.files.content("NEWS.ASC"), "old ascii\r\n");
  }
  EXPECT_TRUE(named);
}

// A run that makes the web page and the feed too.
struct WebPublishing : Publishing {
  WebPublishing()
      : Publishing(" -=- header -=-\n\n" + bar(Kind::ascii) + "\n\nBody.\n\n",
                   " -=- header -=-\n\n" + bar(Kind::ansi) + "\n\n" + std::string(kArticleColors) +
                       "Body.\n\n") {
    files.add_directory("www");
    paper.web.page_pathname = "www/news.html";
    paper.web.feed_pathname = "www/news.atom";
    paper.web.board_name = "Night Owl";
    paper.web.web_address = "https://bbs.example.org/";
    paper.web.run_time = LocalTime{2026, 12, 21, 10, 7, 0};
    paper.web.utc_offset = [](const LocalTime&) { return 60; };
  }

  std::string bar(Kind kind) const {
    return compose_bar_line(kind, select_bar_style(1), testing::sample_colors(), "Board news",
                            "12/21/26", "10:07");
  }
};

TEST(CopyAndDelete, WritesTheWebPageAndTheFeedOfTheNewBulletins) {
  WebPublishing publishing;
  publishing.files.add_file("www/news.html", "old page");
  ASSERT_OK(copy_and_delete(publishing.paper, publishing.files, publishing.console));
  const std::string page = publishing.files.content("www/news.html").value_or("");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 100);
  EXPECT_NE(page.find("<title>Night Owl</title>"), std::string::npos);
  EXPECT_NE(page.find("<article id=\"posted-2026-12-21-1007-board-news\">"), std::string::npos);
  const std::string feed = publishing.files.content("www/news.atom").value_or("");
  EXPECT_NE(feed.find("<title>Board news</title>"), std::string::npos) << feed;
  EXPECT_NE(feed.find("<published>2026-12-21T10:07:00+01:00</published>"), std::string::npos);
  EXPECT_NE(
      feed.find("href=\"https://bbs.example.org/news.html#posted-2026-12-21-1007-board-news\""),
      std::string::npos);
  EXPECT_EQ(publishing.files.file_names(),
            (Names{"NEWS.ANS", "NEWS.ASC", "www/news.atom", "www/news.html"}));
}

TEST(CopyAndDelete, KeepsTheOldWebFileThatCannotBeWrittenAndPublishesTheRest) {
  // The page's bulletin is not sound, or the feed's folder is missing.
  for (const bool spoiled_ansi : {true, false}) {
    SCOPED_TRACE(spoiled_ansi);
    WebPublishing publishing;
    publishing.files.add_file("www/news.html", "old page");
    if (spoiled_ansi) {
      publishing.paper.ansi.publishable = false;
    } else {
      publishing.paper.web.feed_pathname = "gone/news.atom";
    }
    const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
    const std::string failed = spoiled_ansi
                                   ? "File Error: Error occured trying to write NEWS.ANS!\n"
                                     "File Error: Error occured trying to write "
                                     "www/news.html!\n"
                                   : "File Error: Error occured trying to write "
                                     "gone/news.atom!\n   (No such file or directory)\n";
    EXPECT_EQ(console_text(status), failed);
    EXPECT_EQ(publishing.files.content("www/news.html") == "old page", spoiled_ansi);
    EXPECT_TRUE(publishing.files.content("NEWS.ASC").has_value());
    EXPECT_EQ(publishing.files.content("www/news.atom").has_value(), spoiled_ansi);
    for (const std::string& name : publishing.files.file_names()) {
      EXPECT_FALSE(name.ends_with(".kovran-new") || name.starts_with("NEWSTEMP")) << name;
    }
  }
}

TEST(CopyAndDelete, AFailureAnywhereInTheWebFilesLeavesThemWholeOldOrNew) {
  // Every operation from k on fails, once or for good: each web file holds
  // its old content or its whole new one, and nothing is left beside it.
  std::string new_page;
  {
    WebPublishing publishing;
    ASSERT_OK(copy_and_delete(publishing.paper, publishing.files, publishing.console));
    new_page = *publishing.files.content("www/news.html");
  }
  for (const bool persistent : {false, true}) {
    for (long k = 1; k < 80; ++k) {
      SCOPED_TRACE(std::to_string(k) + (persistent ? " for good" : " once"));
      WebPublishing publishing;
      publishing.files.add_file("www/news.html", "old page");
      publishing.files.fail_from(publishing.files.operation_count() + k, persistent);
      const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
      const std::optional<std::string> page = publishing.files.content("www/news.html");
      EXPECT_TRUE(page == "old page" || page == new_page);
      if (page == "old page" && publishing.files.failed()) EXPECT_FALSE(status.ok());
      EXPECT_FALSE(publishing.files.content("www/news.html.kovran-new").has_value() &&
                   !publishing.files.failed());
    }
  }
}

}  // namespace
}  // namespace kovran
