// The header that KOVRAN.CFG sets: the line that opens both bulletins
// under the clear-screen code, and so the web page made of the ANSI one,
// and that a later run passes over as it carries the articles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

// "Night Owl BBS – Nachrichten für alle ★" as a UTF-8 editor writes it:
// code page 437 has the ü (81), gives the en dash as "-", as an article
// gets it, and has nothing for the star.
const std::string kTyped =
    "Night Owl BBS \xE2\x80\x93 Nachrichten f\xC3\xBC"
    "r alle \xE2\x98\x85";
const std::string kConverted = "Night Owl BBS - Nachrichten f\x81r alle ?";
const std::string kLacking = setting_warning(
    20, "'header' holds characters that code page 437 lacks; each became ?: U+2605.");

const std::string kLater = "2026-12-22 09:00:00";

Article board_news() {
  return {"Board news", {"The file areas moved.", "Uploads are checked daily."}, stamp_of(kWhen)};
}

BoardSetup night_owl(bool clear_screen) {
  BoardSetup setup = all_on();
  setup.clear_screen = clear_screen;
  setup.page_path = "news.html";
  setup.header_setting = kTyped;
  setup.header = kConverted;
  return setup;
}

std::string bulletin_name(Kind kind) { return kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS"; }

void expect_bulletins(const ScratchDir& dir, const BoardSetup& setup,
                      const std::vector<Article>& articles) {
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    SCOPED_TRACE(name_of(kind));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(kind, setup, articles, false), dir.read(bulletin_name(kind))));
  }
}

// Under the clear-screen code and without it, converted to code page 437
// as an article is, in both bulletins byte for byte; the page shows it as
// the ANSI bulletin has it, before the first article and outside it.
TEST(Header, OpensBothBulletinsAndThePage) {
  for (const bool clear_screen : {true, false}) {
    SCOPED_TRACE(clear_screen ? "clear screen" : "no clear screen");
    ScratchDir dir;
    const BoardSetup setup = night_owl(clear_screen);
    write_setup(dir, setup);
    dir.write("ARTICLE.TXT", board_news().file());

    const ProgramResult posted = run_kovran(dir.path(), {"ARTICLE.TXT"});

    EXPECT_EQ(posted.exit_status, 0) << posted.output;
    EXPECT_EQ(count_of(posted.output, kLacking), 1U) << posted.output;
    expect_bulletins(dir, setup, {board_news()});
    const std::string page = dir.read("news.html").value_or("");
    const std::size_t header = page.find("Night Owl BBS - Nachrichten f\u00FCr alle ?\n");
    ASSERT_NE(header, std::string::npos) << page;
    EXPECT_LT(header, page.find("<article"));
    EXPECT_EQ(page.find("Kovran Version"), std::string::npos) << page;
  }
}

// A later run takes the old header for no article: the articles are
// carried over as they were, under the header KOVRAN.CFG sets then, the
// same or another.
TEST(Header, IsPassedOverWhenALaterRunCarriesTheArticles) {
  ScratchDir dir;
  BoardSetup setup = night_owl(true);
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", board_news().file());
  ASSERT_EQ(run_kovran(dir.path(), {"ARTICLE.TXT"}).exit_status, 0);

  const ProgramResult same = run_kovran(dir.path(), {}, {kLater});
  EXPECT_EQ(same.exit_status, 0) << same.output;
  EXPECT_EQ(count_of(same.output, kept_report(Kind::ascii, 1, 2)), 1U) << same.output;
  EXPECT_EQ(count_of(same.output, kept_report(Kind::ansi, 1, 2)), 1U) << same.output;
  expect_bulletins(dir, setup, {board_news()});

  setup.header_setting = "\xE2\x95\x90\xE2\x95\x90 Night Owl \xE2\x95\x90\xE2\x95\x90";
  setup.header = "\xCD\xCD Night Owl \xCD\xCD";
  write_setup(dir, setup);
  const ProgramResult other = run_kovran(dir.path(), {}, {kLater});
  EXPECT_EQ(other.exit_status, 0) << other.output;
  expect_bulletins(dir, setup, {board_news()});

  // Back to the default: no setting at all.
  setup.header_setting.clear();
  setup.header = kHeaderLine;
  write_setup(dir, setup);
  const ProgramResult plain = run_kovran(dir.path(), {}, {kLater});
  EXPECT_EQ(plain.exit_status, 0) << plain.output;
  EXPECT_EQ(plain.output.find("Warning"), std::string::npos) << plain.output;
  expect_bulletins(dir, setup, {board_news()});
}

// The longest header, one cut to it, and one that the next run would take
// for an article, which is refused for the default: each opens both
// bulletins as said, in the posting run and in the next, which carries the
// article over once.
TEST(Header, IsAtMost79CharactersAndNeverReadsBackAsAnArticle) {
  const std::string u_umlaut = "\xC3\xBC";  // one character, two bytes
  const std::string bar_end =
      "Old news POSTED: 01/02/27 at 10:00\xE2\x95\x9E\xE2\x95\x90\xE2\x95\x90";
  const struct {
    const char* name;
    std::string typed;
    std::string header;
    std::string warning;
  } cases[] = {
      {"79 characters", u_umlaut + std::string(77, '-') + u_umlaut,
       "\x81" + std::string(77, '-') + "\x81", ""},
      {"80 characters", u_umlaut + std::string(78, '-') + u_umlaut, "\x81" + std::string(78, '-'),
       setting_warning(20, "'header' is 80 characters long; only its first 79 are used.")},
      {"ends as a bar line ends", bar_end, kHeaderLine,
       as_shown(setting_warning(20, "'header' cannot be \"" + bar_end +
                                        "\": it ends as a bar line ends, so a later run would "
                                        "take it for an article; the default header is used."))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    BoardSetup setup = all_on();
    setup.header_setting = c.typed;
    setup.header = c.header;
    write_setup(dir, setup);
    dir.write("ARTICLE.TXT", board_news().file());

    const ProgramResult posted = run_kovran(dir.path(), {"ARTICLE.TXT"});
    EXPECT_EQ(posted.exit_status, 0) << posted.output;
    EXPECT_TRUE(same_bytes(posting_transcript(c.warning), posted.output));
    expect_bulletins(dir, setup, {board_news()});

    const ProgramResult later = run_kovran(dir.path(), {}, {kLater});
    EXPECT_EQ(later.exit_status, 0) << later.output;
    EXPECT_TRUE(
        same_bytes(transcript(kLater, c.warning + progress_line(kept_report(Kind::ascii, 1, 2)) +
                                          progress_line(kept_report(Kind::ansi, 1, 2)) +
                                          progress_line(kCopying)),
                   later.output));
    expect_bulletins(dir, setup, {board_news()});
  }
}

}  // namespace
}  // namespace kovran::testing
