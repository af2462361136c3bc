// Bulletins that earlier versions of this program wrote read exactly as
// they did: every bar line in them starts an article, in every bar style
// and colour, and nothing else does.
//
// The pairs in tests/fixtures/earlier_versions/ were written by kovran
// built at the commit each is named after (the first version, and the last
// one before only bar lines started articles), by make_fixtures there,
// which says how: sixteen posting runs under faketime, one a day from
// 2026-11-01 10:00 at minute i of run i, each in a bar style and colours
// of its own, keeping days 365, clear screen and more prompt on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

// The headlines of the sixteen runs, oldest first, as --list shows them.
const std::vector<std::string> kHeadlines = {
    "Board news",
    "",
    std::string(45, 'x'),
    "POSTED: 03/14/92 at 10:00",
    "Red alert",
    "\xCD\xB5 Men\x82 du jour \xC6\xCD",
    "New files in area 3",
    "Sysop away",
    "Default style, numbered -1",
    "Caf\x82",
    "Elections",
    "Door games",
    "Net mail",
    "Hardware",
    "Shaded again",
    "Minutes of the meeting",
};

struct EarlierVersion {
  std::string commit;
  // Runs whose article that version itself had lost by its last run: the
  // first version dated a bar line by a stamp its headline quoted.
  std::vector<int> lost;
  // The first version left the more-prompt code in the last headline;
  // reading blanks it.
  std::string last_headline = kHeadlines.back();
};

std::string fixture(const std::string& name) {
  const std::optional<std::string> bytes =
      read_file(std::string(KOVRAN_FIXTURES) + "/earlier_versions/" + name);
  if (!bytes) ADD_FAILURE() << "no fixture " << name;
  return bytes.value_or("");
}

// What a bulletin holds from its first article to the end of its last one:
// without the header block (a clear-screen line, the header line and two
// blank lines) and the more-prompt line. A bar line is carried over with
// the more-prompt code blanked.
std::string articles_of(const std::string& bulletin) {
  const std::size_t first = bulletin.find("\r\n\r\n\r\n") + 6;
  const std::size_t last = bulletin.rfind("\r\n", bulletin.size() - 3) + 2;
  std::string articles = bulletin.substr(first, last - first);
  for (std::size_t at; (at = articles.find("\x05\x10")) != std::string::npos;) {
    articles.replace(at, 2, "  ");
  }
  return articles;
}

TEST(EarlierVersions, EveryArticleTheyWroteIsCarriedOverWhole) {
  for (const EarlierVersion& version : {EarlierVersion{"03a7ea6", {3}, "Minutes   of the meeting"},
                                        EarlierVersion{"9e50f18", {}}}) {
    SCOPED_TRACE(version.commit);
    ScratchDir dir;
    BoardSetup setup = all_on();
    setup.extra_info = false;
    setup.keeping_days = 365;
    write_setup(dir, setup);
    const std::string ascii = fixture(version.commit + ".ASC");
    const std::string ansi = fixture(version.commit + ".ANS");
    dir.write("NEWS.ASC", ascii);
    dir.write("NEWS.ANS", ansi);

    const std::string when = "2026-11-20 12:00:00";
    const ProgramResult list = run_kovran(dir.path(), {"--list"}, {when});
    EXPECT_EQ(list.exit_status, 0);
    std::string listing;
    std::string reports[2];
    int number = 0;
    for (int run = 15; run >= 0; --run) {
      if (std::find(version.lost.begin(), version.lost.end(), run) != version.lost.end()) continue;
      const int age = 19 - run;
      char line[96];
      std::snprintf(line, sizeof line, "%5d  11/%02d/26 at 10:%02d  %6d days  ", ++number, run + 1,
                    run, age);
      listing += line + (run == 15 ? version.last_headline : kHeadlines[run]) + "\n";
      reports[0] += progress_line(kept_report(Kind::ascii, age, 365 - age));
      reports[1] += progress_line(kept_report(Kind::ansi, age, 365 - age));
    }
    // The console is not UTF-8: a headline's bytes 80-9F are shown as '?'.
    EXPECT_TRUE(
        same_bytes(as_shown("Articles in NEWS.ASC, newest first:\n" + listing), list.output));

    const ProgramResult result = run_kovran(dir.path(), {}, {when});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(same_bytes(transcript(when, reports[0] + reports[1] + progress_line(kCopying)),
                           result.output));
    EXPECT_TRUE(same_bytes(header_block(Kind::ascii, setup) + articles_of(ascii) +
                               more_prompt_line(Kind::ascii, setup),
                           dir.read("NEWS.ASC")));
    EXPECT_TRUE(same_bytes(
        header_block(Kind::ansi, setup) + articles_of(ansi) + more_prompt_line(Kind::ansi, setup),
        dir.read("NEWS.ANS")));
  }
}

}  // namespace
}  // namespace kovran::testing
