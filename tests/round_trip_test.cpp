// Bulletins written by one run and read back by the next, run after run at
// fixed dates: posting, carrying over, expiring, the notice, and dates that
// cross a year end and a February 29.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

// One run of a sequence and what it must leave.
struct Step {
  std::string when;                   // RunOptions::when
  std::optional<Article> posting;     // the article of a posting run
  std::vector<std::string> progress;  // progress lines between date line and completion
  std::vector<Article> bulletin;      // the articles both bulletins then hold, in order
  bool notice = false;                // and the no-news notice after them
  std::string warnings = {};          // lines right after the posting line
};

Article article(const std::string& headline, const std::vector<std::string>& body,
                const std::string& when) {
  return {headline, body, stamp_of(when)};
}

// The report line of each pass for one article.
std::vector<std::string> kept(int days, int left) {
  return {kept_report(Kind::ascii, days, left), kept_report(Kind::ansi, days, left)};
}

const std::vector<std::string> kDeleted = {deleted_report(Kind::ascii), deleted_report(Kind::ansi)};

// The report lines of both passes: every ASCII line, then every ANSI line.
std::vector<std::string> passes(const std::vector<std::vector<std::string>>& articles) {
  std::vector<std::string> lines;
  for (const std::size_t pass : {0u, 1u}) {
    for (const std::vector<std::string>& report : articles) lines.push_back(report[pass]);
  }
  return lines;
}

std::vector<std::string> concat(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Runs the steps in `dir`, which holds what the board had before.
void run_sequence_in(const ScratchDir& dir, const BoardSetup& setup,
                     const std::vector<Step>& steps) {
  write_setup(dir.path(), setup);
  for (const Step& step : steps) {
    SCOPED_TRACE("run at " + step.when);
    std::vector<std::string> args;
    if (step.posting) {
      dir.write("ARTICLE.TXT", step.posting->file());
      args.push_back("ARTICLE.TXT");
    }
    const ProgramResult result = run_kovran(dir.path(), args, {step.when});
    std::string middle;
    for (const std::string& text : step.progress) {
      middle += progress_line(text);
      if (text == kPosting) middle += step.warnings;
    }
    EXPECT_TRUE(same_bytes(transcript(step.when, middle), result.output));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, step.bulletin, step.notice),
                           dir.read("NEWS.ASC")));
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ansi, setup, step.bulletin, step.notice),
                           dir.read("NEWS.ANS")));
    EXPECT_FALSE(dir.exists("NEWSTEMP.ASC"));
    EXPECT_FALSE(dir.exists("NEWSTEMP.ANS"));
  }
}

void run_sequence(const BoardSetup& setup, const std::vector<Step>& steps) {
  ScratchDir dir;
  run_sequence_in(dir, setup, steps);
}

// Keeping days 3, with clear screen, extra information and more prompt.
TEST(RoundTrip, PostsCarriesAndExpiresAcrossYearEndAndLeapDay) {
  BoardSetup setup = all_on();
  setup.keeping_days = 3;
  const Article first = article("Board news", {"The file areas moved.", "Uploads go to UPLOADS."},
                                "2026-12-21 10:07:00");
  const Article second =
      article("Door games are back", {"Trade Wars and LORD run again.", "", "Have fun!"},
              "2026-12-24 18:30:00");
  const Article year_end =
      article("Happy new year", {"The board stays up all night."}, "2026-12-31 23:59:00");
  const Article before_leap =
      article("Maintenance on Tuesday", {"Down from 02:00 to 03:00."}, "2028-02-27 12:00:00");
  const Article leap_day =
      article("A rare day", {"February has 29 days this year."}, "2028-02-29 08:45:00");

  run_sequence(
      setup,
      {
          {"2026-12-21 10:07:00", first, {kPosting, kCopying}, {first}},
          // Within the keeping days: carried over whole, the more prompt not doubled.
          {"2026-12-23 08:00:00", std::nullopt, concat(passes({kept(2, 1)}), {kCopying}), {first}},
          // Age equal to the keeping days: still kept, below the new article.
          {"2026-12-24 18:30:00",
           second,
           concat({kPosting}, concat(passes({kept(3, 0)}), {kCopying})),
           {second, first}},
          // One day more and it goes, with all its lines.
          {"2026-12-25 09:00:00",
           std::nullopt,
           concat(passes({kept(1, 2), kDeleted}), {kCopying}),
           {second}},
          {"2026-12-29 09:00:00",
           std::nullopt,
           concat(passes({kDeleted}), {kNothingCopied, kCopying}),
           {},
           true},
          // The notice is not an article: a posting run drops it.
          {"2026-12-31 23:59:00", year_end, {kPosting, kCopying}, {year_end}},
          {"2027-01-01 00:00:00",
           std::nullopt,
           concat(passes({kept(1, 2)}), {kCopying}),
           {year_end}},
          {"2028-02-27 12:00:00",
           before_leap,
           concat({kPosting}, concat(passes({kDeleted}), {kCopying})),
           {before_leap}},
          {"2028-02-29 08:45:00",
           leap_day,
           concat({kPosting}, concat(passes({kept(2, 1)}), {kCopying})),
           {leap_day, before_leap}},
          // 02/27/28 to 03/01/28 is three days, across February 29.
          {"2028-03-01 12:00:00",
           std::nullopt,
           concat(passes({kept(1, 2), kept(3, 0)}), {kCopying}),
           {leap_day, before_leap}},
          {"2028-03-02 12:00:00",
           std::nullopt,
           concat(passes({kept(2, 1), kDeleted}), {kCopying}),
           {leap_day}},
      });
}

// Keeping days 1, every optional part off, default bar and colours.
TEST(RoundTrip, KeepsForOneDayWithEverythingOff) {
  BoardSetup setup;
  setup.keeping_days = 1;
  const Article long_headline = article("A headline of fifty characters, cut at forty-five!",
                                        {"Body line."}, "2026-06-15 07:05:00");
  const Article next = article("Next", {"After the notice."}, "2026-06-18 10:00:00");

  run_sequence(setup,
               {
                   {"2026-06-15 07:05:00",
                    long_headline,
                    {kPosting, kCopying},
                    {long_headline},
                    false,
                    "Warning: the headline has 50 characters; the bar shows the first 45.\n"
                    "The rest of the first line, from \"forty-five!\", begins the article's "
                    "body.\n"},
                   // Posted today.
                   {"2026-06-15 21:00:00",
                    std::nullopt,
                    concat(passes({kept(0, 1)}), {kCopying}),
                    {long_headline}},
                   {"2026-06-16 06:00:00",
                    std::nullopt,
                    concat(passes({kept(1, 0)}), {kCopying}),
                    {long_headline}},
                   {"2026-06-17 06:00:00",
                    std::nullopt,
                    concat(passes({kDeleted}), {kNothingCopied, kCopying}),
                    {},
                    true},
                   // The old notice is dropped and one new notice written.
                   {"2026-06-18 06:00:00", std::nullopt, {kNothingCopied, kCopying}, {}, true},
                   {"2026-06-18 10:00:00", next, {kPosting, kCopying}, {next}},
               });
}

// A pause typed into an article (the more-prompt code 05 10) stays in
// both bulletins run after run, byte for byte: among text, alone (posting
// puts a blank after it, so it is not taken for the run's own more-prompt
// line), after a colour, split by a colour, and after a long line's cut.
// Only the run's own line at the end is dropped and written anew.
TEST(RoundTrip, KeepsAPauseTypedIntoAnArticleRunAfterRun) {
  const std::string code = "\x05\x10";
  const std::string red = "\x1b[1;31m";
  for (const bool more_prompt : {true, false}) {
    SCOPED_TRACE(more_prompt ? "more prompt on" : "more prompt off");
    BoardSetup setup = all_on();
    setup.more_prompt = more_prompt;
    const std::string cut(159, 'x');
    const std::string when = "2026-12-21 10:07:00";
    const Article typed = article("Pause here",
                                  {"Press " + code + " to go on.", code, red + code,
                                   "\x05" + red + "\x10", code + code, cut + code, "The end."},
                                  when);
    // As both bulletins hold it.
    const Article held = article("Pause here",
                                 {"Press " + code + " to go on.", code + " ", red + code + " ",
                                  "\x05" + red + "\x10 ", code + code, cut + code, "The end."},
                                 when);
    run_sequence(
        setup,
        {
            {when, typed, {kPosting, kCopying}, {held}},
            {"2026-12-22 08:00:00", std::nullopt, concat(passes({kept(1, 2)}), {kCopying}), {held}},
            {"2026-12-23 08:00:00", std::nullopt, concat(passes({kept(2, 1)}), {kCopying}), {held}},
            {"2026-12-24 08:00:00", std::nullopt, concat(passes({kept(3, 0)}), {kCopying}), {held}},
        });
  }
}

// The host's more-prompt code as KOVRAN.CFG sets it: none (05 10), ^AP
// (01 50) and a printable one.
struct MorePromptCase {
  const char* setting;  // empty: no "more prompt" line
  std::string code;
};

const MorePromptCase kMorePromptCases[] = {
    {"", "\x05\x10"}, {"^AP", "\x01P"}, {"@PAUSE@", "@PAUSE@"}};

// Every rule about the more-prompt code follows the configured one, run
// after run: the line written at the end is that code, the bar leaves it
// out of the headline, a pause typed alone on a body line gets a blank and
// stays, one among text stays as typed, and only the run's own line is
// dropped and written anew. The page and the feed show nothing of it.
TEST(RoundTrip, FollowsTheConfiguredMorePromptCodeInEveryRule) {
  const std::string red = "\x1b[1;31m";
  for (const MorePromptCase& c : kMorePromptCases) {
    const std::string& code = c.code;
    SCOPED_TRACE(c.setting);
    BoardSetup setup = all_on();
    setup.more_prompt_setting = c.setting;
    setup.more_prompt_code = code;
    setup.page_path = "news.html";
    setup.feed_path = "news.atom";
    const std::string cut(159, 'x');
    const std::string when = "2026-12-21 10:07:00";
    const std::string split = code.substr(0, 1) + red + code.substr(1);
    const Article typed = article("Pause " + code + "here" + code,
                                  {"Press " + code + " to go on.", code, red + code, split,
                                   code + code, cut + code, "The end."},
                                  when);
    const Article held = article("Pause here",
                                 {"Press " + code + " to go on.", code + " ", red + code + " ",
                                  split + " ", code + code, cut + code, "The end."},
                                 when);
    ScratchDir dir;
    run_sequence_in(
        dir, setup,
        {
            {when, typed, {kPosting, kCopying}, {held}},
            {"2026-12-22 08:00:00", std::nullopt, concat(passes({kept(1, 2)}), {kCopying}), {held}},
            {"2026-12-23 08:00:00", std::nullopt, concat(passes({kept(2, 1)}), {kCopying}), {held}},
        });
    for (const char* name : {"news.html", "news.atom"}) {
      SCOPED_TRACE(name);
      const std::string web = dir.read(name).value_or("");
      EXPECT_NE(web.find("Pause here"), std::string::npos);
      EXPECT_NE(web.find("Press  to go on."), std::string::npos);
      EXPECT_NE(web.find("The end."), std::string::npos);
      EXPECT_EQ(web.find(code), std::string::npos);
      EXPECT_EQ(web.find_first_of(std::string("\x01\x05\x10")), std::string::npos);
    }
  }
}

// A bar line that holds the code (one written by hand, or by an earlier
// version) still opens an article: it is carried over with a blank for
// each byte of the code. After the code changed, the old code's line at
// the end is a body line like any other, carried over as text.
TEST(RoundTrip, FindsAnArticleWhoseBarLineHoldsTheCode) {
  for (const MorePromptCase& c : kMorePromptCases) {
    SCOPED_TRACE(c.setting);
    BoardSetup setup = all_on();
    setup.more_prompt_setting = c.setting;
    setup.more_prompt_code = c.code;
    const Article news = article("Board news", {"The file areas moved."}, "2026-12-20 09:00:00");
    ScratchDir dir;
    const std::string old_line = "\x05\x10\r\n";
    for (const Kind kind : {Kind::ascii, Kind::ansi}) {
      const std::string block = article_block(kind, setup, news);
      dir.write(kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS",
                header_block(kind, setup) + c.code + block + old_line);
    }
    write_setup(dir.path(), setup);
    const ProgramResult result = run_kovran(dir.path(), {}, {kWhen});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    const bool old_code = c.code == "\x05\x10";
    for (const Kind kind : {Kind::ascii, Kind::ansi}) {
      SCOPED_TRACE(name_of(kind));
      std::string want = header_block(kind, setup) + std::string(c.code.size(), ' ') +
                         article_block(kind, setup, news);
      if (!old_code) want += old_line;
      want += more_prompt_line(kind, setup);
      EXPECT_TRUE(same_bytes(want, dir.read(kind == Kind::ascii ? "NEWS.ASC" : "NEWS.ANS")));
    }
  }
}

}  // namespace
}  // namespace kovran::testing
