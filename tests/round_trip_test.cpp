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

void run_sequence(const BoardSetup& setup, const std::vector<Step>& steps) {
  ScratchDir dir;
  write_setup(dir, setup);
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

}  // namespace
}  // namespace kovran::testing
