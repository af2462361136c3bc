/*
 * Runs write_atom_feed over bulletins built in memory and looks for the expected parts in the text
 * it gives. ascii_bulletin composes the bulletin with the program's own bar lines, feed_of reads
 * it back through a memory file and joins what the sink receives, and all_of picks one field out
 * of every match of a pattern. The last tests call the helpers for dates, addresses and ids
 * directly, then check a head whose title and addresses hold forbidden characters.
 */
#include "web/atom_feed.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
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
using testing::kVersion;

// The 30 seconds matter: article stamps have none, so a time ending in :30 can only be that of the
// run.
const LocalTime kToday{2026, 12, 21, 10, 7, 30};

struct Article {
  std::string headline;
  std::string date;
  std::string time;
  std::string body;  // lines with "\r\n"
};

// Builds a whole bulletin: the header, then a bar line, a blank line and the body for each article
// in the order given, so callers list the newest first. Without articles the notice block takes
// their place.
std::string ascii_bulletin(const std::vector<Article>& articles, int style = 2) {
  const BarStyle bar = select_bar_style(style);
  std::string text = "\x0C\r\n" + kHeaderLine + "\r\n\r\n\r\n";
  for (const Article& a : articles) {
    text += compose_bar_line(Kind::ascii, bar, ColorSequences{}, a.headline, a.date, a.time,
                             kDefaultMorePromptCode);
    text += "\r\n\r\n" + a.body + "\r\n";
  }
  if (articles.empty()) text += compose_notice_block(Kind::ascii, bar, ColorSequences{});
  return text + "\x05\x10\r\n";
}

// Minutes east of UTC: an hour in winter, two in summer, as in Central Europe.
int central_europe(const LocalTime& t) { return t.month >= 4 && t.month <= 9 ? 120 : 60; }

// The feed is made with kToday as today's date, so the ages of the articles count from there.
std::string feed_of(const std::string& bulletin, const FeedHead& head) {
  MemoryFileSystem files;
  files.add_file("NEWS.ASC", bulletin);
  std::unique_ptr<ReadableFile> file = std::move(files.open_for_reading("NEWS.ASC").value());
  std::string feed;
  // The sink appends because the feed may arrive in several pieces.
  EXPECT_OK(write_atom_feed(*file, kToday, head, central_europe,
                            [&](std::string_view text) { feed += text; }));
  return feed;
}

// The pause code is left at its default, the same one ascii_bulletin composes its bar lines with.
FeedHead served_head() {
  return {"Night Owl & Co", "https://bbs.example.org/news.atom",
          "https://bbs.example.org/news.html", kToday};
}

// Gives the first group of each match, in order of appearance; `pattern` needs a group for that.
std::vector<std::string> all_of(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  // The iterator keeps a pointer to the expression, so it must be a named object that lives
  // through the loop.
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// Covers markup and colour sequences in headline and body, bytes outside ASCII, a control byte, a
// summer date and a pause typed into the text.
TEST(AtomFeed, HoldsTheArticlesNewestFirstWithTitlesDatesLinksAndBodies) {
  const std::string bulletin = ascii_bulletin({
      {"Board <news> & \x1b[1;31mmore\x1b[0m", "12/21/26", "10:07",
       "First line.\r\n\r\n  Indented \x1b[1;33myellow\x1b[0m <b>\r\n"},
      {"Summer \x82t\x82\x01", "07/04/26", "18:30", "\xC4\xC4\xC4 rule\r\n"},
      // A pause typed into the article: nothing for a feed reader to show.
      {"Old news", "01/02/03", "04:05", "Old.\r\nPress \x05\x10 to go on.\r\n"},
  });
  const std::string feed = feed_of(bulletin, served_head());
  // The feed's own <updated> is the first article's 10:07:00, not the run's 10:07:30.
  EXPECT_TRUE(
      feed.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                       "<title>Night Owl &amp; Co</title>\n"
                       "<id>https://bbs.example.org/news.atom</id>\n"
                       "<updated>2026-12-21T10:07:00+01:00</updated>\n"
                       "<author><name>Night Owl &amp; Co</name></author>\n"
                       "<link rel=\"self\" type=\"application/atom+xml\" "
                       "href=\"https://bbs.example.org/news.atom\"/>\n"
                       "<link rel=\"alternate\" type=\"text/html\" "
                       "href=\"https://bbs.example.org/news.html\"/>\n"))
      << feed.substr(0, 500);
  // Nothing may follow the last entry but the closing tag.
  EXPECT_TRUE(feed.ends_with("</entry>\n</feed>\n"));

  // The pattern starts at <entry>, which keeps the feed's own title out. Byte 82 is an e with an
  // acute accent in code page 437, and the control byte 01 shows as '?'.
  EXPECT_EQ(all_of(feed, "<entry>\n<title>([^<]*)</title>"),
            (std::vector<std::string>{"Board &lt;news&gt; &amp; more", "Summer \u00E9t\u00E9?",
                                      "Old news"}));
  // The July article gets +02:00 although the run is in December: the offset belongs to each
  // article's own time.
  EXPECT_EQ(all_of(feed, "<published>([^<]*)</published>"),
            (std::vector<std::string>{"2026-12-21T10:07:00+01:00", "2026-07-04T18:30:00+02:00",
                                      "2003-01-02T04:05:00+01:00"}));
  // In an entry the link follows <updated>, in the head the author does, so the tail of the
  // pattern leaves the feed's own date out.
  EXPECT_EQ(all_of(feed, "<updated>([^<]*)</updated>\n<link"),
            (std::vector<std::string>{"2026-12-21T10:07:00+01:00", "2026-07-04T18:30:00+02:00",
                                      "2003-01-02T04:05:00+01:00"}));
  // The "#" in the pattern passes over the feed's own link to the page. In "summer-t" the accented
  // letters count as gaps between words, and one at the end leaves no hyphen.
  EXPECT_EQ(all_of(feed, "<link rel=\"alternate\" type=\"text/html\" href=\"([^\"]*#[^\"]*)\""),
            (std::vector<std::string>{
                "https://bbs.example.org/news.html#posted-2026-12-21-1007-board-news-more",
                "https://bbs.example.org/news.html#posted-2026-07-04-1830-summer-t",
                "https://bbs.example.org/news.html#posted-2003-01-02-0405-old-news"}));
  // [^] matches line ends too, and the lazy *? stops at the first </pre>. The blank line inside
  // the first body stays while the ones around it go; the two blanks in "Press  to" stood on
  // either side of the pause.
  EXPECT_EQ(all_of(feed, "<pre>([^]*?)</pre>"),
            (std::vector<std::string>{"First line.\n\n  Indented yellow &lt;b&gt;",
                                      "\u2500\u2500\u2500 rule", "Old.\nPress  to go on."}));
  EXPECT_NE(feed.find("<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><pre>"),
            std::string::npos);
  const std::vector<std::string> ids = all_of(feed, "<entry>\n<title>[^<]*</title>\n<id>([^<]*)<");
  ASSERT_EQ(ids.size(), 3u);
  for (const std::string& id : ids) {
    // The third group must begin with 8, the version, and the fourth with 8, 9, a or b, which the
    // two variant bits allow.
    EXPECT_TRUE(std::regex_match(
        id,
        std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
  }
  // A set drops duplicates, so a size of 3 means three different ids.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
}

// A feed reader shows an entry with an empty title by its address alone.
TEST(AtomFeed, TitlesAnArticleWhoseBarShowsNoHeadline) {
  // An empty headline and one of blanks get the substitute title, while " - " has a character to
  // show and stays as it is, blanks included.
  const std::string feed = feed_of(ascii_bulletin({
                                       {"", "12/21/26", "10:07", "No headline.\r\n"},
                                       {"   ", "12/21/26", "09:00", "Blanks.\r\n"},
                                       {" - ", "12/20/26", "08:00", "A dash.\r\n"},
                                   }),
                                   served_head());
  EXPECT_EQ(all_of(feed, "<entry>\n<title>([^<]*)</title>"),
            (std::vector<std::string>{"(no headline)", "(no headline)", " - "}));
}

TEST(AtomFeed, KeepsAnEntrysIdWhileTheArticleStaysAndTellsArticlesApart) {
  // `same_stamp` differs from `old` only in its headline, and `again` only in its body, which
  // plays no part in the id.
  const Article old{"Board news", "12/20/26", "09:00", "Body.\r\n"};
  const Article same_stamp{"Other news", "12/20/26", "09:00", "Body.\r\n"};
  const Article again{"Board news", "12/20/26", "09:00", "Posted twice.\r\n"};
  const Article fresh{"Fresh", "12/21/26", "10:07", "New.\r\n"};
  const auto ids = [](const std::string& feed) {
    return all_of(feed, "<entry>\n<title>[^<]*</title>\n<id>([^<]*)<");
  };
  const std::vector<std::string> before = ids(feed_of(ascii_bulletin({old}, 2), served_head()));
  // A new article on top, another bar style, no web address: the old one keeps its id.
  const std::vector<std::string> after =
      ids(feed_of(ascii_bulletin({fresh, same_stamp, old}, 6), FeedHead{"Board", "", "", kToday}));
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 3u);
  // The newest comes first, so the old article has moved from place 0 to place 2.
  EXPECT_EQ(after[2], before[0]);
  EXPECT_NE(after[1], before[0]);
  EXPECT_NE(after[0], before[0]);
  // The same stamp and headline twice in a row still give two ids.
  const std::vector<std::string> twice = ids(feed_of(ascii_bulletin({again, old}), served_head()));
  ASSERT_EQ(twice.size(), 2u);
  // Both have the same stamp and headline; the "-2" that the second anchor gets is what makes the
  // names differ.
  EXPECT_NE(twice[0], twice[1]);
}

TEST(AtomFeed, WithoutAnAddressHasNoLinksAndAnIdOfItsOwn) {
  // With `self` and `page` empty, the head and the entries must both leave their links out.
  const std::string feed = feed_of(ascii_bulletin({{"News", "12/21/26", "10:07", "Body.\r\n"}}),
                                   {"Board", "", "", kToday});
  EXPECT_EQ(feed.find("<link"), std::string::npos);
  // 36 characters are 32 hex digits and 4 hyphens.
  EXPECT_TRUE(std::regex_search(feed, std::regex("<feed [^>]*>\n<title>Board</title>\n"
                                                 "<id>urn:uuid:[0-9a-f-]{36}</id>")));
}

TEST(AtomFeed, WithoutArticlesIsUpdatedAtTheRunAndHasNoEntry) {
  // No entry opens here, so the head is written by finish(), with the time of the run.
  const std::string feed = feed_of(ascii_bulletin({}), served_head());
  EXPECT_EQ(feed.find("<entry>"), std::string::npos);
  EXPECT_NE(feed.find("<updated>2026-12-21T10:07:30+01:00</updated>"), std::string::npos);
  EXPECT_TRUE(
      feed.ends_with("<generator version=\"" + kVersion + "\">Kovran</generator>\n</feed>\n"));
}

TEST(AtomFeed, HoldsTheNewestFiftyArticles) {
  std::vector<Article> articles;
  for (int i = 0; i < 60; ++i) {
    char time[8];
    // With i below 60 the hour stays 23 and the minutes fall from 59 to 00, so the articles stand
    // newest first as in a real bulletin.
    std::snprintf(time, sizeof time, "%02d:%02d", 23 - i / 60, 59 - i % 60);
    articles.push_back({"News " + std::to_string(i), "12/20/26", time, "Body.\r\n"});
  }
  const std::vector<std::string> titles =
      all_of(feed_of(ascii_bulletin(articles), served_head()), "<entry>\n<title>([^<]*)<");
  // 50 is kFeedEntries. Ending at "News 49" shows that the ten oldest are the ones left out.
  ASSERT_EQ(titles.size(), 50u);
  EXPECT_EQ(titles.front(), "News 0");
  EXPECT_EQ(titles.back(), "News 49");
}

TEST(AtomFeed, WritesDatesWithTheirOffsetFromUtc) {
  // One-digit fields show that each is padded to two digits.
  const LocalTime t{2026, 3, 9, 7, 5, 4};
  EXPECT_EQ(rfc3339(t, 0), "2026-03-09T07:05:04+00:00");
  EXPECT_EQ(rfc3339(t, 60), "2026-03-09T07:05:04+01:00");
  EXPECT_EQ(rfc3339(t, 330), "2026-03-09T07:05:04+05:30");
  EXPECT_EQ(rfc3339(t, -300), "2026-03-09T07:05:04-05:00");
  // 570 minutes are 9 hours 30. The sign must stand once, in front, and not again at the minutes.
  EXPECT_EQ(rfc3339(t, -570), "2026-03-09T07:05:04-09:30");
}

TEST(AtomFeed, MakesAddressesOfFileNames) {
  // A missing slash is added, while one already there is not doubled.
  EXPECT_EQ(address_of("https://bbs.example.org", "news.html"),
            "https://bbs.example.org/news.html");
  EXPECT_EQ(address_of("https://bbs.example.org/bbs/", "news.atom"),
            "https://bbs.example.org/bbs/news.atom");
  // A blank is 20, "&" is 26, and a byte outside ASCII is escaped by its own value without
  // conversion to UTF-8.
  EXPECT_EQ(address_of("http://h/", "my news&\x82.html"), "http://h/my%20news%26%82.html");
}

TEST(AtomFeed, TakesOnlyAbsoluteHttpAddressesForLinks) {
  // The scheme may be in capitals, and neither a path nor a final slash is needed.
  for (const char* good : {"https://bbs.example.org/", "http://bbs.example.org", "HTTPS://h/x/",
                           "https://h:8080/bbs/"}) {
    EXPECT_TRUE(is_web_address(good)) << good;
  }
  // Refused for a missing or other scheme, an empty host, or a blank or tab anywhere. With a blank
  // in front, the scheme itself no longer matches.
  for (const char* bad : {"", "bbs.example.org", "/var/www/", "ftp://h/", "https://", "https:///x",
                          "https://h/a b", " https://h/", "https://h/\t", "mailto:a@b"}) {
    EXPECT_FALSE(is_web_address(bad)) << bad;
  }
}

TEST(AtomFeed, NameUuidsAreStableAndDiffer) {
  EXPECT_EQ(name_uuid("a"), name_uuid("a"));
  // Two names of one byte each must already give different ids.
  EXPECT_NE(name_uuid("a"), name_uuid("b"));
  EXPECT_NE(name_uuid(""), name_uuid("a"));
}

// The board's name and the web address are the sysop's text: what XML does
// not allow, and the C1 controls, are left out of the title, the author,
// the id and the links, so that the feed stays well-formed.
TEST(AtomFeed, LeavesOutOfTitleAndLinksWhatXmlForbids) {
  // In UTF-8 these are U+FFFE, U+FFFF and the C1 control U+0085, then the control 01 and a lone
  // byte 85, which is not valid UTF-8.
  const std::string forbidden[] = {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xC2\x85", "\x01", "\x85"};
  std::string name = "Night Owl";
  std::string address = "https://bbs.example.org/";
  for (const std::string& c : forbidden) {
    name += c;
    // Goes in just before the final slash, so the address ends in "/" and the file names can
    // follow.
    address.insert(address.size() - 1, c);
  }
  const FeedHead head{name, address + "news.atom", address + "news.html", kToday};
  // The head is written from open_entry when there are articles and from finish() when there are
  // none, so both ways are tried.
  for (const bool articles : {true, false}) {
    SCOPED_TRACE(articles ? "articles" : "no article");
    const std::string feed = feed_of(
        ascii_bulletin(articles ? std::vector<Article>{{"News", "12/21/26", "10:07", "Text.\r\n"}}
                                : std::vector<Article>{}),
        head);
    // The search goes by bytes, so a lone 85 would also be found inside another character; the
    // rest of this feed must stay free of it.
    for (const std::string& c : forbidden) EXPECT_EQ(feed.find(c), std::string::npos);
    EXPECT_NE(feed.find("<title>Night Owl</title>"), std::string::npos) << feed;
    EXPECT_NE(feed.find("<author><name>Night Owl</name></author>"), std::string::npos);
    EXPECT_NE(feed.find("<id>https://bbs.example.org/news.atom</id>"), std::string::npos);
    EXPECT_NE(feed.find("href=\"https://bbs.example.org/news.atom\""), std::string::npos);
    EXPECT_NE(feed.find("href=\"https://bbs.example.org/news.html\""), std::string::npos);
  }
}

}  // namespace
}  // namespace kovran
