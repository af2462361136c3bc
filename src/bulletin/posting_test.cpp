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

// Takes the same arguments as ascii_bar and differs from it only by colour sequences. The bar's
// own colours return after the headline and after the stamp, because each of those switches to
// colours of its own.
std::string ansi_bar(const std::string& shown, std::size_t fill) {
  return std::string(kBarColors) + "\xC4\xC4\xB4" + kHeadlineColors + shown + kBarColors + "\xC3" +
         std::string(fill, '\xC4') + "\xB4" + kDatetimeColors + "POSTED: 12/21/93 at 10:07" +
         kBarColors + "\xC3\xC4\xC4";
}

// One posting into fresh NEWSTEMP files; bar style 1.
struct Posting : testing::PaperWithTemps {
  // The article is opened here and not in post(), so a test that arms a failure between the two
  // counts only operations of the posting itself.
  explicit Posting(const std::string& article) {
    files.add_file("ARTICLE.TXT", article);
    stamp.current_date = "12/21/93";
    stamp.current_time = "10:07";
    // The parameter hides the member of the same name, hence `this->`.
    this->article = std::move(files.open_for_reading("ARTICLE.TXT").value());
  }

  // Holds the status until the new files are closed, so a test finds them closed after a failed
  // posting too.
  Status post() {
    Status status = post_article(paper, *article, "ARTICLE.TXT", stamp, console);
    close_temps();
    return status;
  }

  PostingStamp stamp;
  std::unique_ptr<ReadableFile> article;
};

// Warnings are compared with the whole console output, so a case that expects two joins them in
// the order they are printed: for a first line of a blank and a tab, the missing headline comes
// before the control character.
const std::string kControlWarning =
    "Warning: the headline holds a tab or another control character; callers' screens may show "
    "the bar wider or broken.\n";

// For a line of at most 79 characters, from which no headline text reaches the body.
std::string too_long(int characters) {
  return "Warning: the headline has " + std::to_string(characters) +
         " characters; the bar shows the first 45.\n";
}

std::string rest_from(const std::string& word) {
  return "The rest of the first line, from \"" + word + "\", begins the article's body.\n";
}

// Only for an article without a single byte. One that starts with a bare line end has a first
// line, though an empty one, and gets kBlankFirstLine.
const std::string kEmptyFile = "Warning: the article file is empty; its bar shows no headline.\n";
const std::string kBlankFirstLine =
    "Warning: the article has no headline: its first line is blank, so its bar shows none.\n";

struct ArticleCase {
  const char* name;
  std::string article;
  std::string shown;  // the headline as the bar line shows it
  // Together with `shown` this makes 46 characters, so "Board news" (10) takes 36 and a headline
  // cut to 45 takes 1. With nothing shown it is 45.
  std::size_t fill;
  std::string ascii_body;  // on disk, between the bar line's two line ends and the closing one
  // As ascii_body, but with the article colours before each chunk: at a line's start, and again
  // after every 159 characters of a longer line.
  std::string ansi_body;
  std::string warnings = {};  // on the console after the posting line
};

// Posts the case's article: both bulletins get its bar line and body, the
// console its warnings, and both stay publishable.
void expect_posted(const ArticleCase& c,
                   std::string_view more_prompt_code = kDefaultMorePromptCode) {
  SCOPED_TRACE(c.name);
  Posting posting(c.article);
  posting.paper.more_prompt_code = more_prompt_code;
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
      {"50-character headline", fifty + "\r\n", fifty.substr(0, 43), 3, "long!!!\r\n",
       a + "long!!!\r\n", too_long(50) + rest_from("long!!!")},
      {"headline without a line end", "Board news", "Board news", 36, "", ""},
      {"100-character first line", hundred + "\r\nNext\r\n", hundred.substr(0, 45), 1,
       hundred.substr(45) + "\r\nNext\r\n", a + hundred.substr(45) + "\r\n" + a + "Next\r\n",
       too_long(100) + rest_from(hundred.substr(45, 20))},
      {"400-character first line: its rest in chunks of 159", std::string(400, 'y') + "\r\n",
       std::string(45, 'y'), 1, std::string(355, 'y') + "\r\n",
       a + std::string(159, 'y') + a + std::string(159, 'y') + a + std::string(37, 'y') + "\r\n",
       too_long(400) + rest_from(std::string(20, 'y'))},
      {"79-character first line", std::string(79, 'z') + "\r\n", std::string(45, 'z'), 1,
       std::string(34, 'z') + "\r\n", a + std::string(34, 'z') + "\r\n",
       too_long(79) + rest_from(std::string(20, 'z'))},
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

// What the bar cannot show of a first line goes on as the first body line:
// every character of the line stands once in each bulletin, in the bar or
// in the body. The cut comes after the last blank among the first 45
// characters shown, so the body begins with a whole word.
TEST(PostArticle, CutsALongFirstLineIntoHeadlineAndFirstBodyLine) {
  const std::string a = kArticleColors;
  const std::string red = "\x1b[1;31m";
  const std::string off = "\x1b[0m";
  const std::string blue = "\x1b[1;34;41m";
  const std::string words = "This is a very long first line that keeps going";  // 47
  const std::string w45 = std::string(45, 'w');
  struct Case {
    const char* name;
    std::string line;          // the first line as typed
    std::string headline;      // as typed, for the bar
    std::string rest;          // the first body line, as typed
    bool colours_kept = true;  // by the ANSI bar
  };
  const Case cases[] = {
      {"short", "Board news", "Board news", ""},
      {"exactly 45", w45, w45, ""},
      {"46 without a blank", w45 + "x", w45, "x"},
      {"46, the blank the 45th", w45.substr(0, 44) + " x", w45.substr(0, 44) + " ", "x"},
      {"47 with blanks: the word goes whole", words, "This is a very long first line that keeps ",
       "going"},
      {"79 with blanks", words + " on and on past the end of the bar", words.substr(0, 42),
       "going on and on past the end of the bar"},
      {"79 without a blank", std::string(79, 'q'), std::string(45, 'q'), std::string(34, 'q')},
      {"a blank only at the start", " " + std::string(60, 'r'), " " + std::string(44, 'r'),
       std::string(16, 'r')},
      {"longer than 79", words + " " + std::string(100, 'k') + " end",
       "This is a very long first line that keeps ", "going " + std::string(100, 'k') + " end"},
      {"colours count for nothing", red + "Red" + off + " " + std::string(41, 'c') + " after",
       red + "Red" + off + " ", std::string(41, 'c') + " after"},
      // 79 bytes that show 34 characters: the line goes on after them. So
      // many sequences make the ANSI bar show the headline without them.
      {"colours over 79 bytes, showing fewer than 45",
       blue + "one two " + blue + "three four " + blue + "five six " + blue +
           "seven eight nine ten",
       blue + "one two " + blue + "three four " + blue + "five six " + blue + "seven ",
       "eight nine ten", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.headline + c.rest, c.line) << "every character once";
    Posting posting(c.line + "\r\nBody\r\n");
    ASSERT_OK(posting.post());
    const std::string plain = without_control_sequences(c.headline);
    const std::size_t fill = 46 - std::min<std::size_t>(plain.size(), 45);
    const std::string rest = c.rest.empty() ? "" : without_control_sequences(c.rest) + "\r\n";
    EXPECT_EQ(posting.ascii(), ascii_bar(plain, fill) + "\r\n\r\n" + rest + "Body\r\n\r\n");
    const std::string ansi_rest = c.rest.empty() ? "" : a + c.rest + "\r\n";
    EXPECT_EQ(
        posting.ansi(),
        ansi_bar(c.colours_kept ? with_colors_after_resets(c.headline, kHeadlineColors) : plain,
                 fill) +
            "\r\n\r\n" + ansi_rest + a + "Body\r\n\r\n");
    const bool quoted =
        posting.console.output.find("The rest of the first line, from \"") != std::string::npos;
    EXPECT_EQ(quoted, !c.rest.empty()) << posting.console.output;
  }
}

// A reset typed into the headline or the body gives back the element's own
// colours at once: the headline's in the bar, the article's in the body.
TEST(PostArticle, GivesBackTheElementsColoursAfterATypedReset) {
  const std::string a = kArticleColors;
  const std::string h = kHeadlineColors;
  const std::string yellow = "\x1b[1;33m";
  struct Case {
    const char* name;
    std::string typed;
    std::string in_bar;   // the headline as the ANSI bar has it
    std::string in_body;  // the body line as the ANSI bulletin has it
  };
  const Case cases[] = {
      {"ESC [ 0 m", yellow + "New \x1b[0mfiles", yellow + "New \x1b[0m" + h + "files",
       a + yellow + "New \x1b[0m" + a + "files"},
      {"ESC [ m", "A\x1b[mB", "A\x1b[m" + h + "B", a + "A\x1b[m" + a + "B"},
      {"a reset before other parameters", "A\x1b[0;1;33mB", "A\x1b[0;1;33m" + h + yellow + "B",
       a + "A\x1b[0;1;33m" + a + yellow + "B"},
      {"a reset after them", "A\x1b[1;0mB", "A\x1b[1;0m" + h + "B", a + "A\x1b[1;0m" + a + "B"},
      {"an empty parameter", "A\x1b[;32mB", "A\x1b[;32m" + h + "\x1b[32mB",
       a + "A\x1b[;32m" + a + "\x1b[32mB"},
      {"no reset", yellow + "A\x1b[1;32mB", yellow + "A\x1b[1;32mB", a + yellow + "A\x1b[1;32mB"},
      {"colour number 0 is no reset", "A\x1b[38;5;0mB", "A\x1b[38;5;0mB", a + "A\x1b[38;5;0mB"},
      {"a sequence that is not a colour", "A\x1b[0KB", "A\x1b[0KB", a + "A\x1b[0KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Posting posting(c.typed + "\r\n" + c.typed + "\r\n");
    ASSERT_OK(posting.post());
    const std::string plain = without_control_sequences(c.typed);
    EXPECT_EQ(posting.ansi(),
              ansi_bar(c.in_bar, 46 - plain.size()) + "\r\n\r\n" + c.in_body + "\r\n\r\n");
    EXPECT_EQ(posting.ascii(),
              ascii_bar(plain, 46 - plain.size()) + "\r\n\r\n" + plain + "\r\n\r\n");
  }
  // A reset that a chunk's end cuts in two is found whole.
  const std::string cut = std::string(157, 'x') + "\x1b[0mz";
  Posting posting("Head\r\n" + cut + "\r\n");
  ASSERT_OK(posting.post());
  EXPECT_NE(posting.ansi().find(a + std::string(157, 'x') + a + "\x1b[0m" + a + "z\r\n"),
            std::string::npos)
      << posting.ansi();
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
       "Red alert!", 36, "One red word\r\n", a + "One " + red + "red" + off + a + " word\r\n"},
      {"a sequence across two chunks goes whole to the second", "Head\r\n" + cut + "\r\n", "Head",
       42, std::string(155, 'x') + "y\r\n", a + std::string(155, 'x') + a + red + "y\r\n"},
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
                                "Red alert!" + off + kHeadlineColors + kBarColors + "\xC3" +
                                std::string(36, '\xC4') + "\xB4" + kDatetimeColors +
                                "POSTED: 12/21/93 at 10:07" + kBarColors +
                                "\xC3\xC4\xC4\r\n\r\n\r\n");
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
  // The sequence of |14 would cross the body's chunk of 159: it goes whole
  // into the next chunk, as a typed one does.
  EXPECT_EQ(piped.ansi(), std::string(kBarColors) + "\xC4\xC4\xB4" + kHeadlineColors + yellow +
                              "Pipe \x1b[44mnews|" + kBarColors + "\xC3" + std::string(36, '\xC4') +
                              "\xB4" + kDatetimeColors + "POSTED: 12/21/93 at 10:07" + kBarColors +
                              "\xC3\xC4\xC4\r\n\r\n" + a + "\x1b[22;31mBody |24\r\n" + a +
                              std::string(155, 'x') + a + yellow + "y\r\n\r\n");
  EXPECT_EQ(piped.console.output, "");

  // Without being asked, they are text like any other.
  expect_posted({"pipe codes as text", article, "|14Pipe |17news||", 29,
                 "|04Body |24\r\n" + std::string(155, 'x') + "|14y\r\n",
                 a + "|04Body |24\r\n" + a + std::string(155, 'x') + "|14y" + a + "\r\n"});
}

// A pause typed into an article stays: a line that either bulletin would
// show as the more-prompt line a run writes gets a blank after it, or the
// next run would drop it; a line that holds the code among other text is
// written as it stands. The bar leaves the code out of the headline. So
// with whatever code the host has.
TEST(PostArticle, GuardsABodyLineThatWouldReadAsTheMorePromptLine) {
  const std::string a = kArticleColors;
  const std::string red = "\x1b[1;31m";
  for (const std::string& code :
       {std::string(kDefaultMorePromptCode), std::string("\x01P"), std::string("@PAUSE@")}) {
    SCOPED_TRACE(code);
    const std::string split = code.substr(0, 1) + red + code.substr(1);
    const ArticleCase cases[] = {
        {"the code alone", "Head\r\n" + code + "\r\nAfter\r\n", "Head", 42, code + " \r\nAfter\r\n",
         a + code + " \r\n" + a + "After\r\n"},
        {"the code alone, the last line without a line end", "Head\r\n" + code, "Head", 42,
         code + " ", a + code + " "},
        // The ASCII bulletin shows the code alone once the colour is left out.
        {"a colour and the code", "Head\r\n" + red + code + "\r\n", "Head", 42, code + " \r\n",
         a + red + code + " \r\n"},
        {"the code with a colour inside", "Head\r\n" + split + "\r\n", "Head", 42, code + " \r\n",
         a + split + " \r\n"},
        {"the code among text", "Head\r\nPress " + code + " on\r\n" + code + code + "\r\n", "Head",
         42, "Press " + code + " on\r\n" + code + code + "\r\n",
         a + "Press " + code + " on\r\n" + a + code + code + "\r\n"},
        // Not at a line's start: a chunk of a long line is no line of its own.
        {"the code after a whole chunk", "Head\r\n" + std::string(159, 'x') + code + "\r\n", "Head",
         42, std::string(159, 'x') + code + "\r\n", a + std::string(159, 'x') + a + code + "\r\n"},
        {"the code in the headline", "He" + code + "ad" + code + "\r\nBody\r\n", "Head", 42,
         "Body\r\n", a + "Body\r\n"},
    };
    for (const ArticleCase& c : cases) expect_posted(c, code);
  }
}

// The fixed parts of the bar take 33 characters: 3 before the headline, 1 after it, 1 before the
// stamp, 25 for the stamp and 3 after it. Headline and fill add 46, or 45 when there is no
// headline.
TEST(PostArticle, BarLineWidthIs79WithHeadlineAnd78Without) {
  for (const char* article : {"", "B\r\n", "Board news\r\n"}) {
    Posting posting(article);
    ASSERT_OK(posting.post());
    const std::string ascii = posting.ascii();
    // The bar is the first thing in the file, so the position of the first line end is its width.
    const std::size_t width = ascii.find("\r\n");
    EXPECT_EQ(width, std::string(article).empty() ? 78u : 79u) << article;
  }
}

TEST(PostArticle, ReadFailureSpoilsBothBulletins) {
  // The first read is the headline's; the second meets the end of the file.
  for (long read : {1, 2}) {
    SCOPED_TRACE(read);
    Posting posting("Board news\r\nBody\r\n");
    // Counted from here, after the article was opened; `false` makes a single operation fail, not
    // all that follow.
    posting.files.fail_from(posting.files.operation_count() + read, false);
    const Status status = posting.post();
    // Shows that the armed failure was really met, so the checks below are not about an
    // undisturbed run.
    EXPECT_TRUE(posting.files.failed());
    EXPECT_EQ(status.message(), "File Error: Error occured trying to read ARTICLE.TXT!\n");
    EXPECT_FALSE(posting.paper.ascii.publishable);
    EXPECT_FALSE(posting.paper.ansi.publishable);
  }
}

}  // namespace
}  // namespace kovran
