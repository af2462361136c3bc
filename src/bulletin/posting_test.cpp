#include "bulletin/posting.h"

#include <gtest/gtest.h>

#include <string>

#include "bulletin/test_paper.h"
#include "test.h"

namespace kovran {
namespace {

using std::string_literals::operator""s;

using testing::kArticleColors;
using testing::kBarColors;
using testing::kDatetimeColors;
using testing::kHeadlineColors;

// Bar style 1 around `shown` with `fill` fill characters, stamped 12/21/93 at 10:07.
std::string ascii_bar(const std::string& shown, std::size_t fill) {
  return "\xC4\xC4\xB4" + shown + "\xC3" + std::string(fill, '\xC4') +
         "\xB4"
         "POSTED: 12/21/93 at 10:07"
         "\xC3\xC4\xC4";
}

std::string ansi_bar(const std::string& shown, std::size_t fill) {
  return std::string(kBarColors) + "\xC4\xC4\xB4" + kHeadlineColors + shown + kBarColors + "\xC3" +
         std::string(fill, '\xC4') + "\xB4" + kDatetimeColors + "POSTED: 12/21/93 at 10:07" +
         kBarColors + "\xC3\xC4\xC4";
}

// One posting into fresh NEWSTEMP files; bar style 1.
struct Posting : testing::PaperWithTemps {
  explicit Posting(const std::string& article) {
    files.add_file("ARTICLE.TXT", article);
    stamp.current_date = "12/21/93";
    stamp.current_time = "10:07";
    this->article = std::move(files.open_for_reading("ARTICLE.TXT").value());
  }

  Status post() {
    Status status = post_article(paper, *article, "ARTICLE.TXT", stamp, console);
    close_temps();
    return status;
  }

  PostingStamp stamp;
  std::unique_ptr<ReadableFile> article;
};

const std::string kControlWarning =
    "Warning: the headline holds a tab or another control character; callers' screens may show "
    "the bar wider or broken.\n";

std::string too_long(int characters) {
  return "Warning: the headline has " + std::to_string(characters) +
         " characters; the bar shows the first 45.\n";
}

std::string first_line_too_long(int characters) {
  return "Warning: the headline has " + std::to_string(characters) +
         " characters; the bar shows the first 45, and the rest of the line after the 79th "
         "begins the body.\n";
}

const std::string kEmptyFile = "Warning: the article file is empty; its bar shows no headline.\n";
const std::string kBlankFirstLine =
    "Warning: the article has no headline: its first line is blank, so its bar shows none.\n";

struct ArticleCase {
  const char* name;
  std::string article;
  std::string shown;  // the headline as the bar line shows it
  std::size_t fill;
  std::string ascii_body;  // on disk, between the bar line's two line ends and the closing one
  std::string ansi_body;
  std::string warnings = {};  // on the console after the posting line
};

// Posts the case's article: both bulletins get its bar line and body, the
// console its warnings, and both stay publishable.
void expect_posted(const ArticleCase& c) {
  SCOPED_TRACE(c.name);
  Posting posting(c.article);
  ASSERT_OK(posting.post());
  EXPECT_EQ(posting.ascii(), ascii_bar(c.shown, c.fill) + "\r\n\r\n" + c.ascii_body + "\r\n");
  EXPECT_EQ(posting.ansi(), ansi_bar(c.shown, c.fill) + "\r\n\r\n" + c.ansi_body + "\r\n");
  EXPECT_EQ(posting.console.output, c.warnings);
  EXPECT_TRUE(posting.paper.ascii.publishable);
  EXPECT_TRUE(posting.paper.ansi.publishable);
}

TEST(PostArticle, WritesBarLineAndBodyIntoBothBulletins) {
  const std::string a = kArticleColors;
  const std::string fifty = "Fifty characters of headline, which is too long!!!";
  ASSERT_EQ(fifty.size(), 50u);
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('A' + i % 26);
  const std::string long_body(200, 'x');

  const ArticleCase cases[] = {
      {"headline only, CR LF", "Board news\r\n", "Board news", 36, "", ""},
      {"headline only, LF", "Board news\n", "Board news", 36, "", ""},
      {"empty article file", "", "", 45, "", "", kEmptyFile},
      {"blank first line", " \t\r\nBody\r\n", " \t", 44, "Body\r\n", a + "Body\r\n",
       kBlankFirstLine + kControlWarning},
      {"empty first line", "\r\nBody\r\n", "", 45, "Body\r\n", a + "Body\r\n", kBlankFirstLine},
      {"50-character headline", fifty + "\r\n", fifty.substr(0, 45), 1, "", "", too_long(50)},
      {"headline without a line end", "Board news", "Board news", 36, "", ""},
      {"100-character first line", hundred + "\r\nNext\r\n", hundred.substr(0, 45), 1,
       hundred.substr(79) + "\r\nNext\r\n", a + hundred.substr(79) + "\r\n" + a + "Next\r\n",
       first_line_too_long(100)},
      {"400-character first line in three chunks", std::string(400, 'y') + "\r\n",
       std::string(45, 'y'), 1, std::string(321, 'y') + "\r\n",
       a + std::string(159, 'y') + a + std::string(159, 'y') + a + std::string(3, 'y') + "\r\n",
       first_line_too_long(400)},
      {"79-character first line", std::string(79, 'z') + "\r\n", std::string(45, 'z'), 1, "\r\n",
       a + "\r\n", too_long(79)},
      {"200-character body line", "Head\r\n" + long_body + "\r\n", "Head", 42, long_body + "\r\n",
       a + std::string(159, 'x') + a + std::string(41, 'x') + "\r\n"},
      {"Ctrl-Z ends the article",
       "Head\r\nKept\r\n\x1A"
       "Dropped\r\n",
       "Head", 42, "Kept\r\n", a + "Kept\r\n"},
      {"LF-only lines", "Head\nOne\nTwo\n", "Head", 42, "One\r\nTwo\r\n",
       a + "One\r\n" + a + "Two\r\n"},
      {"NUL bytes", "He\0d\r\nA\0B\r\n"s, "He\0d"s, 42, "A\0B\r\n"s, a + "A\0B\r\n"s,
       kControlWarning},
      {"marker inside a body line", "Head\r\nSee POSTED: 12/01/93 at 09:00 here\r\n", "Head", 42,
       "See POSTED: 12/01/93 at 09:00 here\r\n", a + "See POSTED: 12/01/93 at 09:00 here\r\n"},
      {"body line without a line end", "Head\r\nLast words", "Head", 42, "Last words",
       a + "Last words"},
  };
  for (const ArticleCase& c : cases) expect_posted(c);
}

// The conversion comes before anything is cut or counted: a headline of
// 45 characters is not too long for taking more bytes in UTF-8.
TEST(PostArticle, ConvertsAUtf8ArticleAndPassesCp437ArtUnchanged) {
  const std::string a = kArticleColors;
  const std::string utf8_notice = " \xFE Article is UTF-8: converted to code page 437.\n";
  const std::string e45 = "\xC3\xA9" + std::string(44, 'e');  // 45 characters, 46 bytes
  const std::string art =
      "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB Caf\x82\r\n\xC8\xCD\xCD\xBC \x84\x94\x81\r\n";
  const ArticleCase cases[] = {
      {"UTF-8 headline and body",
       "Caf\xC3\xA9 \xE2\x80\x94 new menu\r\n\xE2\x95\x94\xE2\x95\x97 \xC3\xA0 "
       "bient\xC3\xB4t \xE2\x99\xA3\r\n",
       "Caf\x82 - new menu", 31, "\xC9\xBB \x85 bient\x93t ?\r\n",
       a + "\xC9\xBB \x85 bient\x93t ?\r\n",
       utf8_notice +
           "Warning: the article holds characters that code page 437 lacks; each became ?: "
           "U+2663.\n"},
      {"45 characters in UTF-8", e45 + "\r\n", "\x82" + std::string(44, 'e'), 1, "", "",
       utf8_notice},
      {"code page 437 headline and art", "\xCD\xB5 Caf\x82 \xC6\xCD\r\n" + art,
       "\xCD\xB5 Caf\x82 \xC6\xCD", 36, art,
       a + "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB Caf\x82\r\n" + a +
           "\xC8\xCD\xCD\xBC \x84\x94\x81\r\n"},
  };
  for (const ArticleCase& c : cases) expect_posted(c);
}

// Colour sequences typed into an article are for ANSI screens: the ASCII
// bulletin gets the same text without them, in the headline and the body,
// also where a chunk's end cuts a sequence in two.
TEST(PostArticle, WritesTypedColourSequencesIntoTheAnsiBulletinOnly) {
  const std::string a = kArticleColors;
  const std::string red = "\x1b[1;31m";
  const std::string off = "\x1b[0m";
  const std::string cut = std::string(155, 'x') + red + "y";  // the sequence crosses 159
  const ArticleCase cases[] = {
      {"headline and body", red + "Red alert!" + off + "\r\nOne " + red + "red" + off + " word\r\n",
       "Red alert!", 36, "One red word\r\n", a + "One " + red + "red" + off + " word\r\n"},
      {"a sequence across two chunks", "Head\r\n" + cut + "\r\n", "Head", 42,
       std::string(155, 'x') + "y\r\n", a + cut.substr(0, 159) + a + cut.substr(159) + "\r\n"},
      {"an unfinished sequence at the end stays", "Head\r\nEnd\x1b[1;3", "Head", 42, "End\x1b[1;3",
       a + "End\x1b[1;3"},
      {"ESC without a sequence stays",
       "Head\r\nA\x1b"
       "B\r\n",
       "Head", 42,
       "A\x1b"
       "B\r\n",
       a + "A\x1b"
           "B\r\n"},
  };
  for (const ArticleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Posting posting(c.article);
    ASSERT_OK(posting.post());
    EXPECT_EQ(posting.ascii(), ascii_bar(c.shown, c.fill) + "\r\n\r\n" + c.ascii_body + "\r\n");
    const std::string ansi_end = "\r\n\r\n" + c.ansi_body + "\r\n";
    ASSERT_GE(posting.ansi().size(), ansi_end.size());
    EXPECT_EQ(posting.ansi().substr(posting.ansi().size() - ansi_end.size()), ansi_end);
    EXPECT_EQ(posting.console.output, c.warnings);
  }
  // The ANSI bar keeps the headline's sequences and fills as if they were not there.
  Posting posting(red + "Red alert!" + off + "\r\n");
  ASSERT_OK(posting.post());
  EXPECT_EQ(posting.ansi(), std::string(kBarColors) + "\xC4\xC4\xB4" + kHeadlineColors + red +
                                "Red alert!" + off + kBarColors + "\xC3" + std::string(36, '\xC4') +
                                "\xB4" + kDatetimeColors + "POSTED: 12/21/93 at 10:07" +
                                kBarColors + "\xC3\xC4\xC4\r\n\r\n\r\n");
}

// Pipe codes, where the board asks for them, are colour sequences from the
// start: the same rules as for typed ones cut, count and strip them.
TEST(PostArticle, TakesPipeCodesAsTheColourSequencesTheyStandFor) {
  const std::string a = kArticleColors;
  const std::string yellow = "\x1b[1;33m";
  const std::string article =
      "|14Pipe |17news||\r\n|04Body |24\r\n" + std::string(155, 'x') + "|14y\r\n";
  Posting piped(article);
  piped.paper.color_codes = ColorCodes::pipe;
  ASSERT_OK(piped.post());
  EXPECT_EQ(piped.ascii(), ascii_bar("Pipe news|", 36) + "\r\n\r\nBody |24\r\n" +
                               std::string(155, 'x') + "y\r\n\r\n");
  // The sequence of |14 crosses the body's chunk of 159, as a typed one would.
  const std::string long_line = std::string(155, 'x') + yellow + "y";
  EXPECT_EQ(piped.ansi(), std::string(kBarColors) + "\xC4\xC4\xB4" + kHeadlineColors + yellow +
                              "Pipe \x1b[44mnews|" + kBarColors + "\xC3" + std::string(36, '\xC4') +
                              "\xB4" + kDatetimeColors + "POSTED: 12/21/93 at 10:07" + kBarColors +
                              "\xC3\xC4\xC4\r\n\r\n" + a + "\x1b[22;31mBody |24\r\n" + a +
                              long_line.substr(0, 159) + a + long_line.substr(159) + "\r\n\r\n");
  EXPECT_EQ(piped.console.output, "");

  // Without being asked, they are text like any other.
  expect_posted({"pipe codes as text", article, "|14Pipe |17news||", 29,
                 "|04Body |24\r\n" + std::string(155, 'x') + "|14y\r\n",
                 a + "|04Body |24\r\n" + a + std::string(155, 'x') + "|14y" + a + "\r\n"});
}

TEST(PostArticle, BarLineWidthIs79WithHeadlineAnd78Without) {
  for (const char* article : {"", "B\r\n", "Board news\r\n"}) {
    Posting posting(article);
    ASSERT_OK(posting.post());
    const std::string ascii = posting.ascii();
    const std::size_t width = ascii.find("\r\n");
    EXPECT_EQ(width, std::string(article).empty() ? 78u : 79u) << article;
  }
}

TEST(PostArticle, ReadFailureSpoilsBothBulletins) {
  // The first read is the headline's; the second meets the end of the file.
  for (long read : {1, 2}) {
    SCOPED_TRACE(read);
    Posting posting("Board news\r\nBody\r\n");
    posting.files.fail_from(posting.files.operation_count() + read, false);
    const Status status = posting.post();
    EXPECT_TRUE(posting.files.failed());
    EXPECT_EQ(status.message(), "File Error: Error occured trying to read ARTICLE.TXT!\n");
    EXPECT_FALSE(posting.paper.ascii.publishable);
    EXPECT_FALSE(posting.paper.ansi.publishable);
  }
}

}  // namespace
}  // namespace kovran
