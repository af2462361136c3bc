// Articles as sysops write them today and as they wrote them then: UTF-8
// from a modern editor is posted in code page 437, code page 437 art
// passes byte for byte, through both bulletins and the runs after, and a
// body that quotes a posting stamp stays whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

const std::string kUtf8Notice = "Article is UTF-8: converted to code page 437.\n";

// A second run the next day carries the article over as it was posted;
// `extra_info` is what it says of XTRAINFO.TXT first.
void expect_carried_over(const ScratchDir& dir, const BoardSetup& setup, const Article& article,
                         const std::string& extra_info = "") {
  const std::string when = "2026-12-22 09:00:00";
  const ProgramResult next = run_kovran(dir.path(), {}, {when});
  EXPECT_EQ(next.exit_status, 0) << next.output;
  EXPECT_TRUE(same_bytes(
      transcript(when, extra_info + progress_line(kept_report(Kind::ascii, 1, 2)) +
                           progress_line(kept_report(Kind::ansi, 1, 2)) + progress_line(kCopying)),
      next.output));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false), dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ansi, setup, {article}, false), dir.read("NEWS.ANS")));
}

TEST(Utf8Article, IsPostedInCodePage437InBothBulletins) {
  ScratchDir dir;
  BoardSetup setup = all_on();
  write_setup(dir, setup);
  // XTRAINFO.TXT from the same editor, with a byte order mark as Notepad
  // writes one.
  dir.write("XTRAINFO.TXT",
            "\xEF\xBB\xBFWillkommen \xE2\x99\xA3 Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x80\x94\r\nCall 555-0199\r\n");
  setup.extra_lines = {
      "Willkommen ? Gr\x81\xE1"
      "e -",
      "Call 555-0199"};
  dir.write("ARTICLE.TXT",
            "Caf\xC3\xA9 \xE2\x80\x94 new menu \xE2\x80\x9C"
            "br\xC3\xBBl\xC3\xA9\xE2\x80\x9D\r\n"
            "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97 Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
            "e, 5 \xE2\x82\xAC \xE2\x99\xA5\r\n"
            "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88 \xC3\x91"
            "and\xC3\xBA\r\n");
  const Article posted{"Caf\x82 - new menu \"br\x96l\x82\"",
                       {"\xC9\xCD\xCD\xBB Cr\x8Ame br\x96l\x82"
                        "e, 5 EUR ?",
                        "\xB0\xB1\xB2\xDB \xA5"
                        "and\xA3"},
                       stamp_of(kWhen)};

  const std::string extra_info =
      progress_line("XTRAINFO.TXT is UTF-8: converted to code page 437.\n") +
      "Warning: XTRAINFO.TXT holds characters that code page 437 lacks; each became ?: "
      "U+2663.\n";

  const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  EXPECT_TRUE(same_bytes(
      transcript(kWhen, extra_info + progress_line(kPosting) + progress_line(kUtf8Notice) +
                            "Warning: the article holds characters that code page 437 lacks; each "
                            "became ?: U+2665.\n" +
                            progress_line(kCopying)),
      result.output));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, setup, {posted}, false), dir.read("NEWS.ASC")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ansi, setup, {posted}, false), dir.read("NEWS.ANS")));
  // The article file itself is left as the sysop wrote it.
  EXPECT_EQ(dir.read("ARTICLE.TXT")->substr(0, 6), "Caf\xC3\xA9 ");
  expect_carried_over(dir, setup, posted, extra_info);
}

// What word processors and editors type by themselves, in articles as they
// save them, and the bytes both bulletins must hold for them: each
// character code page 437 lacks in its plain form, and no warning unless
// one has none.
TEST(Utf8Article, GivesThePlainFormOfWhatCodePage437Lacks) {
  const struct {
    const char* name;
    std::string file;
    Article posted;
    std::string warning;
  } cases[] = {
      {"dashes and curly quotes",
       "Caf\xC3\xA9 night \xE2\x80\x94 \xE2\x80\x9C"
       "dance\xE2\x80\x9D\r\n"
       "It\xE2\x80\x99s 8\xE2\x80\x93"
       "11 pm\xE2\x80\xA6\r\n",
       {"Caf\x82 night - \"dance\"", {"It's 8-11 pm..."}, stamp_of(kWhen)},
       ""},
      {"signs, spaces and bullets",
       "Prices \xE2\x82\xAC"
       "5 \xC2\xA9 \xE2\x84\xA2\r\n"
       "\xE2\x80\xA2 one\xE2\x80\x89"
       "two\xC2\xA0"
       "three\r\n",
       {"Prices EUR5 (C) TM",
        {"\xF9 one two\xFF"
         "three"},
        stamp_of(kWhen)},
       ""},
      {"letters without their accents, and one with none",
       "\xC3\x80 la \xC5\x93"
       "uvre\r\nS\xC3\xB8ren \xE2\x99\xA3\r\n",
       {"A la oeuvre", {"Soren ?"}, stamp_of(kWhen)},
       "Warning: the article holds characters that code page 437 lacks; each became ?: U+2663.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const BoardSetup setup = all_on();
    write_setup(dir, setup);
    dir.write("ARTICLE.TXT", c.file);
    const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(same_bytes(transcript(kWhen, progress_line(kPosting) + progress_line(kUtf8Notice) +
                                                 c.warning + progress_line(kCopying)),
                           result.output));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ascii, setup, {c.posted}, false), dir.read("NEWS.ASC")));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ansi, setup, {c.posted}, false), dir.read("NEWS.ANS")));
  }
}

// Bytes a DOS editor wrote: frames, shading, blocks, accented letters and
// colour sequences. None of it is well-formed UTF-8, so none of it changes.
TEST(Cp437Article, PassesByteForByteThroughBothBulletins) {
  const std::vector<std::string> art = {
      "\x1b[1;33m\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\x1b[0m",
      "\xBA Caf\x82 \x85 la carte \xBA",
      "\xBA \xB0\xB1\xB2\xDB\xDB\xB2\xB1\xB0 \x9C 5 \xBA",
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
      "\xDA\xC4\xBF M\x81nchen, Z\x81rich, \xE1, \xF8, \xAB \xBB \xC0\xC4\xD9",
  };
  const struct {
    const char* name;
    Article article;
  } cases[] = {
      {"frames and accented letters", {"\xCD\xB5 Men\x82 du jour \xC6\xCD", art, stamp_of(kWhen)}},
      // One byte that is no UTF-8 keeps the whole article as it is, even
      // where the rest would read as UTF-8.
      {"UTF-8 look-alike with one code page 437 byte",
       {"Caf\xC3\xA9 news", {"Caf\x82 and Caf\xC3\xA9"}, stamp_of(kWhen)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const BoardSetup setup = all_on();
    write_setup(dir, setup);
    dir.write("ARTICLE.TXT", c.article.file());
    const ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(same_bytes(posting_transcript(), result.output));
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {c.article}, false),
                           dir.read("NEWS.ASC")));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ansi, setup, {c.article}, false), dir.read("NEWS.ANS")));
    expect_carried_over(dir, setup, c.article);
  }
}

// Only a bar line starts an article: body lines that quote a stamp, dated
// or not, stay in their article run after run, and go when it goes.
TEST(QuotingArticle, StaysWholeOverRunsAndExpiresWhole) {
  ScratchDir dir;
  const BoardSetup setup = all_on();  // keeping days 3
  write_setup(dir, setup);
  const Article minutes{"Meeting minutes",
                        {"As POSTED: 12/01/25 in the minutes, we agreed.",
                         "Next meeting: see the line POSTED: 01/05/27 at 19:00",
                         "POSTED: soon, the agenda.", "Thanks to all who came."},
                        stamp_of("2026-12-21 18:30:00")};
  const Article hours{"New hours", {"Open all night."}, stamp_of("2026-12-22 08:00:00")};
  dir.write("MINUTES.TXT", minutes.file());
  dir.write("HOURS.TXT", hours.file());

  const ProgramResult posted = run_kovran(dir.path(), {"MINUTES.TXT"}, {"2026-12-21 18:30:00"});
  ASSERT_EQ(posted.exit_status, 0) << posted.output;

  const struct {
    std::string when;
    std::vector<std::string> args;
    std::vector<Article> left;         // what the bulletins hold afterwards
    std::vector<std::string> reports;  // of the ASCII pass; the ANSI pass says the same
  } runs[] = {
      {"2026-12-22 08:00:00", {"HOURS.TXT"}, {hours, minutes}, {kept_report(Kind::ascii, 1, 2)}},
      {"2026-12-23 09:00:00",
       {},
       {hours, minutes},
       {kept_report(Kind::ascii, 1, 2), kept_report(Kind::ascii, 2, 1)}},
      {"2026-12-24 23:59:00",
       {},
       {hours, minutes},
       {kept_report(Kind::ascii, 2, 1), kept_report(Kind::ascii, 3, 0)}},
      {"2026-12-25 00:01:00",
       {},
       {hours},
       {kept_report(Kind::ascii, 3, 0), deleted_report(Kind::ascii)}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.when);
    const ProgramResult result = run_kovran(dir.path(), run.args, {run.when});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    std::string middle = run.args.empty() ? "" : progress_line(kPosting);
    for (const Kind kind : {Kind::ascii, Kind::ansi}) {
      for (std::string report : run.reports) {
        if (kind == Kind::ansi) report.replace(0, 5, "ANSI");
        middle += progress_line(report);
      }
    }
    EXPECT_TRUE(same_bytes(transcript(run.when, middle + progress_line(kCopying)), result.output));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ascii, setup, run.left, false), dir.read("NEWS.ASC")));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ansi, setup, run.left, false), dir.read("NEWS.ANS")));
    const ProgramResult list = run_kovran(dir.path(), {"--list"}, {run.when});
    EXPECT_EQ(list.exit_status, 0);
    EXPECT_EQ(count_of(list.output, "Meeting minutes"), run.left.size() == 2 ? 1u : 0u)
        << list.output;
    EXPECT_EQ(list.output.find("As"), std::string::npos) << list.output;
  }
}

// Colour sequences typed into a headline count for nothing in the bar, so
// enough of them would make the ANSI bar line longer than the next run
// reads as one line, and the article would be lost there: the bar then
// shows the headline without them, and says so.
TEST(ColouredHeadline, TooManySequencesAreLeftOutOfTheBar) {
  ScratchDir dir;
  const BoardSetup setup = all_on();
  write_setup(dir, setup);
  std::string headline;
  for (const char* word : {"Red", "Green", "Blue", "Cyan", "Pink"}) {
    headline += std::string("\x1b[1;3") + std::to_string(headline.size() % 7 + 1) + "m" + word;
  }
  headline += "\x1b[0m";
  dir.write("ARTICLE.TXT", headline + "\r\nBody.\r\n");
  const Article shown{"RedGreenBlueCyanPink", {"Body."}, stamp_of(kWhen)};
  const ProgramResult posted = run_kovran(dir.path(), {"ARTICLE.TXT"});
  EXPECT_EQ(posted.exit_status, 0) << posted.output;
  EXPECT_TRUE(same_bytes(
      transcript(kWhen, progress_line(kPosting) +
                            "Warning: the headline's colour sequences would make the ANSI bar line "
                            "too long for the next run to read back; the bar shows the headline "
                            "without them.\n" +
                            progress_line(kCopying)),
      posted.output));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ansi, setup, {shown}, false), dir.read("NEWS.ANS")));
  EXPECT_TRUE(
      same_bytes(expected_bulletin(Kind::ascii, setup, {shown}, false), dir.read("NEWS.ASC")));
  expect_carried_over(dir, setup, shown);
}

}  // namespace
}  // namespace kovran::testing
