#include "web/web_publishing.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bulletin/file_error.h"
#include "bulletin/layout.h"
#include "bulletin/test_publishing.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kArticleColors;
using testing::Names;
using testing::Publishing;

// A run that makes the web page and the feed too, of new bulletins that
// hold one article, `headline` posted on `date`.
struct WebPublishing : Publishing {
  explicit WebPublishing(const std::string& headline = "Board news",
                         const std::string& date = "12/21/26")
      : Publishing(" -=- header -=-\n\n" + bar(Kind::ascii, headline, date) + "\n\nBody.\n\n",
                   " -=- header -=-\n\n" + bar(Kind::ansi, headline, date) + "\n\n" +
                       std::string(kArticleColors) + "Body.\n\n") {
    files.add_directory("www");
    paper.web.page.pathname = "www/news.html";
    paper.web.feed.pathname = "www/news.atom";
    paper.web.board_name = "Night Owl";
    paper.web.web_address = "https://bbs.example.org/";
    paper.web.run_time = LocalTime{2026, 12, 21, 10, 7, 0};
    paper.web.utc_offset = [](const LocalTime&) { return 60; };
    web_edition = publish_web_edition;
  }

  static std::string bar(Kind kind, const std::string& headline, const std::string& date) {
    return compose_bar_line(kind, select_bar_style(1), testing::sample_colors(), headline, date,
                            "10:07", kDefaultMorePromptCode);
  }
};

TEST(PublishNewspaper, WritesTheWebPageAndTheFeedOfTheNewBulletins) {
  WebPublishing publishing;
  publishing.files.add_file("www/news.html", "old page");
  ASSERT_OK(publishing.publish());
  const std::string page = publishing.files.content("www/news.html").value_or("");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 100);
  EXPECT_NE(page.find("<title>Night Owl</title>"), std::string::npos);
  EXPECT_NE(page.find("<article id=\"posted-2026-12-21-1007-board-news\">"), std::string::npos);
  EXPECT_NE(page.find("<meta name=\"description\" content=\"Board news\">"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Night Owl\" "
                      "href=\"https://bbs.example.org/news.atom\">"),
            std::string::npos);
  const std::string feed = publishing.files.content("www/news.atom").value_or("");
  EXPECT_NE(feed.find("<title>Board news</title>"), std::string::npos) << feed;
  EXPECT_NE(feed.find("<published>2026-12-21T10:07:00+01:00</published>"), std::string::npos);
  EXPECT_NE(
      feed.find("href=\"https://bbs.example.org/news.html#posted-2026-12-21-1007-board-news\""),
      std::string::npos);
  EXPECT_EQ(publishing.files.file_names(),
            (Names{"NEWS.ANS", "NEWS.ASC", "www/news.atom", "www/news.html"}));
}

// The page links its feed where the feed says it is served, or beside the
// page where no web address is said; a feed elsewhere it cannot name.
TEST(PublishNewspaper, LinksThePageToItsFeedAsTheFeedsOwnLinksAreMade) {
  const struct {
    const char* page;
    const char* feed;
    const char* address;
    const char* link;
  } cases[] = {
      {"www/news.html", "www/news.atom", "https://bbs.example.org/",
       "https://bbs.example.org/news.atom"},
      {"news.html", "feeds/my feed.atom", "http://bbs.example.org/news",
       "http://bbs.example.org/news/my%20feed.atom"},
      {"www/news.html", "www/news.atom", "", "news.atom"},
      {"news.html", "news.atom", "  ", "news.atom"},
      {"news.html", "./n:ws.atom", "bbs.example.org", "n%3Aws.atom"},
      {"www/news.html", "feeds/news.atom", "", ""},
      {"www/news.html", "  ", "https://bbs.example.org/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.feed + " " + c.address);
    WebEdition web;
    web.page.pathname = c.page;
    web.feed.pathname = c.feed;
    web.web_address = c.address;
    EXPECT_EQ(feed_link(web), c.link);
  }
}

TEST(PublishNewspaper, KeepsTheOldWebFileThatCannotBeWrittenAndPublishesTheRest) {
  // The page's bulletin is not sound, or the feed's folder is missing.
  for (const bool spoiled_ansi : {true, false}) {
    SCOPED_TRACE(spoiled_ansi);
    WebPublishing publishing;
    publishing.files.add_file("www/news.html", "old page");
    if (spoiled_ansi) {
      publishing.paper.ansi.publishable = false;
    } else {
      publishing.paper.web.feed.pathname = "gone/news.atom";
    }
    const Status status = publishing.publish();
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

TEST(PublishNewspaper, AFailureAnywhereInTheWebFilesLeavesThemWholeOldOrNew) {
  // Every operation from k on fails, once or for good: each web file holds
  // its old content or its whole new one, with the old one's attributes
  // either way, and nothing is left beside it.
  std::string new_page;
  {
    WebPublishing publishing;
    ASSERT_OK(publishing.publish());
    new_page = *publishing.files.content("www/news.html");
  }
  for (const bool persistent : {false, true}) {
    for (long k = 1; k < 80; ++k) {
      SCOPED_TRACE(std::to_string(k) + (persistent ? " for good" : " once"));
      WebPublishing publishing;
      publishing.files.add_file("www/news.html", "old page");
      publishing.files.set_attribute("www/news.html", "user.x", "kept");
      publishing.files.fail_from(publishing.files.operation_count() + k, persistent);
      const Status status = publishing.publish();
      const std::optional<std::string> page = publishing.files.content("www/news.html");
      EXPECT_TRUE(page == "old page" || page == new_page);
      EXPECT_EQ(publishing.files.attributes("www/news.html"),
                (std::map<std::string, std::string>{{"user.x", "kept"}}));
      if (page == "old page" && publishing.files.failed()) {
        EXPECT_FALSE(status.ok());
      }
      EXPECT_FALSE(publishing.files.content("www/news.html.kovran-new").has_value() &&
                   !publishing.files.failed());
    }
  }
}

// A new bulletin that does not take its bulletin's place puts nothing on
// the web, whichever operation of its placing fails: its web file (the
// page for the ANSI bulletin, the feed for the ASCII one) is made from the
// bulletin callers still see, also where the web file lagged behind it;
// the other web file is made from its new bulletin, which is in place.
TEST(PublishNewspaper, TheWebFileOfABulletinNotPlacedIsMadeFromTheOneInPlace) {
  struct Edition {
    std::string ascii, ansi, page, feed;
  };
  const auto published = [](WebPublishing& publishing) {
    EXPECT_OK(publishing.copy());
    const auto content = [&](const char* path) {
      return publishing.files.content(path).value_or("<missing>");
    };
    return Edition{content("NEWS.ASC"), content("NEWS.ANS"), content("www/news.html"),
                   content("www/news.atom")};
  };
  WebPublishing before_run("Old news", "12/20/26");
  before_run.resolve();
  const Edition before = published(before_run);
  WebPublishing clean_run;
  clean_run.resolve();
  const long clean_start = clean_run.files.operation_count();
  const Edition fresh = published(clean_run);
  const long operations = clean_run.files.operation_count() - clean_start;
  ASSERT_NE(before.page, fresh.page);
  ASSERT_NE(before.feed, fresh.feed);

  std::map<Kind, int> not_placed;
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE(k);
    WebPublishing publishing;
    publishing.files.add_file("NEWS.ASC", before.ascii);
    publishing.files.add_file("NEWS.ANS", before.ansi);
    // Of a run before that could not write them.
    publishing.files.add_file("www/news.html", "a lagging page");
    publishing.files.add_file("www/news.atom", "a lagging feed");
    publishing.resolve();
    publishing.files.fail_from(publishing.files.operation_count() + k, false);
    const Status status = publishing.copy();
    const std::optional<std::string> ascii = publishing.files.content("NEWS.ASC");
    const std::optional<std::string> ansi = publishing.files.content("NEWS.ANS");
    const std::optional<std::string> page = publishing.files.content("www/news.html");
    const std::optional<std::string> feed = publishing.files.content("www/news.atom");
    // Whatever failed, no web file shows a bulletin other than its own.
    EXPECT_TRUE(page == "a lagging page" || page == (ansi == fresh.ansi ? fresh : before).page);
    EXPECT_TRUE(feed == "a lagging feed" || feed == (ascii == fresh.ascii ? fresh : before).feed);
    // A new bulletin that was written whole and not placed; one whose
    // writing failed is known to be wrong and makes nothing.
    for (const Kind kind : {Kind::ascii, Kind::ansi}) {
      const bool ansi_left = kind == Kind::ansi;
      const Bulletin& left = ansi_left ? publishing.paper.ansi : publishing.paper.ascii;
      const Edition& ansi_of = ansi_left ? before : fresh;
      const Edition& ascii_of = ansi_left ? fresh : before;
      if (!left.publishable || ansi != ansi_of.ansi || ascii != ascii_of.ascii) continue;
      ++not_placed[kind];
      EXPECT_FALSE(status.ok());
      EXPECT_EQ(page, ansi_of.page);
      EXPECT_EQ(feed, ascii_of.feed);
      EXPECT_EQ(publishing.asked_in_place, Names{ansi_left ? "NEWS.ANS" : "NEWS.ASC"});
    }
  }
  EXPECT_GT(not_placed[Kind::ascii], 0);
  EXPECT_GT(not_placed[Kind::ansi], 0);
}

// The page and the feed keep what a bulletin keeps of the file they
// replace, under the same owner rule: a file of the sysop's keeps its
// owner, mode, access list and attributes; one that another user may have
// planted in a shared folder keeps none of them, and the console says so.
TEST(PublishNewspaper, TheWebFilesKeepWhatABulletinKeepsUnderTheSameOwnerRule) {
  constexpr std::uint32_t kSysop = 1002;
  const std::map<std::string, std::string> attributes = {
      {"system.posix_acl_access", "web server may read"}, {"user.x", "kept"}};
  struct Case {
    const char* path;
    bool planted;
  } cases[] = {
      {"www/news.html", false},
      {"www/news.atom", false},
      {"pub/news.html", true},
      {"pub/news.atom", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WebPublishing publishing;
    publishing.files.set_umask(027);
    publishing.files.name_user(1001, "mallory");
    publishing.files.add_directory("pub", 01777);
    const bool page = std::string_view(c.path).ends_with(".html");
    (page ? publishing.paper.web.page : publishing.paper.web.feed).pathname = c.path;
    publishing.files.add_file(c.path, "old", 0604);
    publishing.files.set_owner(c.path, c.planted ? 1001 : kSysop, c.planted ? 1001 : kSysop);
    for (const auto& [name, value] : attributes)
      publishing.files.set_attribute(c.path, name, value);

    ASSERT_OK(publishing.publish());

    const std::optional<FileInfo> info = publishing.files.info(c.path);
    ASSERT_TRUE(info);
    EXPECT_NE(publishing.files.content(c.path), "old");
    EXPECT_EQ(info->owner, c.planted ? 0u : kSysop);
    EXPECT_EQ(info->group, c.planted ? 0u : kSysop);
    EXPECT_EQ(info->mode, c.planted ? 0640u : 0604u);
    EXPECT_EQ(publishing.files.attributes(c.path),
              (c.planted ? std::map<std::string, std::string>() : attributes));
    const std::string warning =
        "Warning: " + std::string(c.path) +
        " belonged to mallory, who may write in its folder; the new file belongs to root.\n"
        "   (its mode and access list are not kept either: the new file has mode 0640)\n";
    EXPECT_EQ(publishing.console.output.find(warning) != std::string::npos, c.planted)
        << publishing.console.output;
    EXPECT_EQ(publishing.console.output.find("Warning:") != std::string::npos, c.planted);
  }
}

}  // namespace
}  // namespace kovran
