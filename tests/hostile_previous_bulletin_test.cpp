// Garbage, floods of markers, broken dates and a folder where the
// previous bulletins should be.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostile_input.h"

namespace kovran::testing::hostile {
namespace {

// --- The previous bulletin ------------------------------------------------

// A maintenance run over previous bulletins holding `old(kind)`, which
// must leave exactly `kept(kind)` in the new ones.
Row maintenance_row(const std::string& name, const std::function<std::string(Kind)>& old,
                    const std::function<std::string(Kind)>& kept,
                    const std::function<std::string()>& console, int timeout_seconds = 5) {
  return {name,
          {},
          [old](const ScratchDir& dir) {
            dir.write("KOVRAN.CFG", board().config_file());
            dir.write("NEWS.ASC", old(Kind::ascii));
            dir.write("NEWS.ANS", old(Kind::ansi));
          },
          [kept, console] {
            Outcome want;
            want.console = console();
            want.files = files_with(kept);
            return want;
          },
          kMemoryLimitKb,
          timeout_seconds};
}

std::vector<Row> previous_bulletin_rows() {
  std::vector<Row> rows;

  // No marker anywhere: no article to keep, so the notice is placed.
  rows.push_back(maintenance_row(
      "RandomBytes", [](Kind) { return random_bytes(); },
      [](Kind kind) { return notice_block(kind, board()); },
      [] {
        return opening() + progress_line(kNothingCopied) + progress_line(kCopying) + completion();
      }));

  // Random bytes inside a kept article are carried over as they are (lone
  // CRs dropped, bare line ends made CR LF). A Ctrl-Z ends the bulletin, as
  // it ends any DOS text file: the article behind it is not read.
  rows.push_back(maintenance_row(
      "RandomBytesInsideKeptArticle",
      [](Kind kind) {
        std::string junk = random_junk();
        EXPECT_EQ(junk.find("\x05\x10"), std::string::npos);
        EXPECT_EQ(junk.find("POSTED:"), std::string::npos);
        return header_block(kind, board()) + bar_line(kind, board(), "Junk", {kKept, kTime}) +
               "\r\n\r\n" + junk + "\r\n\r\n" + kept_article(kind) + "\x1a" +
               article(kind, "Behind the end", kKept, {"Never read."}) +
               more_prompt_line(kind, board());
      },
      [](Kind kind) {
        return bar_line(kind, board(), "Junk", {kKept, kTime}) + "\r\n\r\n" +
               to_dos(from_dos(random_junk())) + "\r\n\r\n" + kept_article(kind);
      },
      [] {
        return opening() + kept_line(Kind::ascii) + kept_line(Kind::ascii) + kept_line(Kind::ansi) +
               kept_line(Kind::ansi) + progress_line(kCopying) + completion();
      }));

  // Old bulletins are streamed too: a 10 MB line is copied with its article,
  // or dropped with it.
  rows.push_back(maintenance_row(
      "TenMegabyteLines",
      [](Kind kind) {
        return bulletin(kind,
                        article(kind, "Kept news", kKept,
                                {"before", std::string(kTenMegabytes, 'Z'), "after"}) +
                            article(kind, "Old news", kExpired, {std::string(kTenMegabytes, 'W')}));
      },
      [](Kind kind) {
        return article(kind, "Kept news", kKept,
                       {"before", std::string(kTenMegabytes, 'Z'), "after"});
      },
      [] {
        return opening() + kept_line(Kind::ascii) + deleted_line(Kind::ascii) +
               kept_line(Kind::ansi) + deleted_line(Kind::ansi) + progress_line(kCopying) +
               completion();
      }));

  // NULs in an old bar line and body: the marker is still found, the bytes
  // pass.
  rows.push_back(maintenance_row(
      "NulBytes",
      [](Kind kind) {
        return bulletin(kind, article(kind, std::string("Old\0news", 8), kKept,
                                      {std::string("old\0line", 8), std::string(1, '\0')}));
      },
      [](Kind kind) {
        return article(kind, std::string("Old\0news", 8), kKept,
                       {std::string("old\0line", 8), std::string(1, '\0')});
      },
      [] {
        return opening() + kept_line(Kind::ascii) + kept_line(Kind::ansi) +
               progress_line(kCopying) + completion();
      }));

  // A folder where the ASCII bulletin should be: it cannot be read, so it
  // is not replaced and is reported; the ANSI bulletin gets the new article
  // and keeps its old one.
  rows.push_back({"Folder",
                  {"ARTICLE.TXT"},
                  [](const ScratchDir& dir) {
                    dir.write("KOVRAN.CFG", board().config_file());
                    dir.write("ARTICLE.TXT", "Board news\r\nHello.\r\n");
                    make_folder(dir, "NEWS.ASC", "sysop's file\r\n");
                    dir.write("NEWS.ANS", bulletin(Kind::ansi, kept_article(Kind::ansi)));
                  },
                  [] {
                    const std::string raw = "Board news\r\nHello.\r\n";
                    Outcome want;
                    want.exit_status = 1;
                    want.console = opening() + read_error("NEWS.ASC") + progress_line(kPosting) +
                                   kept_line(Kind::ansi) + progress_line(kCopying) +
                                   write_error("NEWS.ASC") + completion();
                    want.files = {{"KOVRAN.CFG", board().config_file()},
                                  {"KOVRAN.LCK", ""},
                                  {".kovran-lock", ""},
                                  {"ARTICLE.TXT", raw},
                                  {"NEWS.ANS", bulletin(Kind::ansi, posted(Kind::ansi, raw) +
                                                                        kept_article(Kind::ansi))}};
                    want.folders = {{"NEWS.ASC", "sysop's file\r\n"}};
                    return want;
                  }});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(PreviousBulletin, HostileInput,
                         ::testing::ValuesIn(previous_bulletin_rows()), row_name);

// --- 100,000 markers --------------------------------------------------------

constexpr int kFlood = 100000;

// kFlood articles, article i posted on a kept date when `kept(i)`; with
// `only_kept`, the kept ones alone.
std::string flood(Kind kind, const std::function<bool(int)>& kept, bool only_kept) {
  std::string blocks;
  for (int i = 0; i < kFlood; ++i) {
    if (only_kept && !kept(i)) continue;
    blocks += article(kind, "Article " + std::to_string(i), kept(i) ? kKept : kExpired,
                      {"Body " + std::to_string(i)});
  }
  return blocks;
}

std::string flood_console(const std::function<bool(int)>& kept) {
  std::string console = opening();
  bool any = false;
  for (const Kind kind : {Kind::ascii, Kind::ansi}) {
    for (int i = 0; i < kFlood; ++i) {
      console += kept(i) ? kept_line(kind) : deleted_line(kind);
      any = any || kept(i);
    }
  }
  if (!any) console += progress_line(kNothingCopied);
  return console + progress_line(kCopying) + completion();
}

Row flood_row(const std::string& name, const std::function<bool(int)>& kept) {
  return maintenance_row(
      name, [kept](Kind kind) { return bulletin(kind, flood(kind, kept, false)); },
      [kept](Kind kind) {
        std::string blocks = flood(kind, kept, true);
        return blocks.empty() ? notice_block(kind, board()) : blocks;
      },
      [kept] { return flood_console(kept); }, 15);
}

INSTANTIATE_TEST_SUITE_P(HundredThousandMarkers, HostileInput,
                         ::testing::Values(flood_row("AllKept", [](int) { return true; }),
                                           flood_row("AllExpired", [](int) { return false; }),
                                           flood_row("Mixed", [](int i) { return i % 3 != 1; })),
                         row_name);

// --- Broken dates -----------------------------------------------------------

// A line with a marker whose date is not a real one is no article's first
// line: before the first article it is dropped, inside an article it
// shares that article's fate, and nothing is printed for it. `line(lead)`
// is the line for a place where `lead` bytes stand before it on the same
// line (the colour sequence of an ANSI body line), so that a marker meant
// to straddle a chunk boundary does so in both bulletins.
Row broken_date_row(const std::string& name, const std::function<std::string(std::size_t)>& line) {
  const auto in_body = [line](Kind kind) {
    return line(kind == Kind::ansi ? board().colors.article.size() : 0);
  };
  const auto kept = [in_body](Kind kind) {
    return article(kind, "Kept news", kKept, {"kept body", in_body(kind), "still kept"});
  };
  return maintenance_row(
      name,
      [line, in_body, kept](Kind kind) {
        return header_block(kind, board()) + line(0) + "\r\n" + kept(kind) +
               article(kind, "Old news", kExpired,
                       {"dropped body", in_body(kind), "still dropped"}) +
               more_prompt_line(kind, board());
      },
      kept,
      [] {
        return opening() + kept_line(Kind::ascii) + deleted_line(Kind::ascii) +
               kept_line(Kind::ansi) + deleted_line(Kind::ansi) + progress_line(kCopying) +
               completion();
      });
}

Row broken_date_row(const std::string& name, const std::string& line) {
  return broken_date_row(name, [line](std::size_t) { return line; });
}

INSTANTIATE_TEST_SUITE_P(
    BrokenDate, HostileInput,
    ::testing::Values(broken_date_row("LettersInMonth", "POSTED: 1x/20/26 at 10:07"),
                      broken_date_row("LettersInYear", "POSTED: 12/20/2y at 10:07"),
                      broken_date_row("BlankInDay", "POSTED: 12/ 2/26 at 10:07"),
                      broken_date_row("SignInMonth", "POSTED: +1/20/26 at 10:07"),
                      broken_date_row("NulInDay", std::string("POSTED: 12/2\0/26 at 10:07", 25)),
                      broken_date_row("Month00", "POSTED: 00/20/26 at 10:07"),
                      broken_date_row("Month13", "POSTED: 13/20/26 at 10:07"),
                      broken_date_row("Day00", "POSTED: 12/00/26 at 10:07"),
                      broken_date_row("Day32", "POSTED: 12/32/26 at 10:07"),
                      broken_date_row("April31", "POSTED: 04/31/26 at 10:07"),
                      broken_date_row("February29InCommonYear", "POSTED: 02/29/25 at 10:07"),
                      broken_date_row("MarkerAtLineEnd", "the last word here is POSTED:"),
                      broken_date_row("DateCutByLineEnd", "POSTED: 12/20/2"),
                      // 155 + 4: "POST" ends the first 159-byte chunk, "ED:" starts the next.
                      broken_date_row("MarkerSplitAcrossChunks",
                                      [](std::size_t lead) {
                                        return std::string(155 - lead, 'x') +
                                               "POSTED: 12/20/26 at 10:07";
                                      }),
                      // The marker fits the first chunk, its year does not.
                      broken_date_row("DateSplitAcrossChunks",
                                      [](std::size_t lead) {
                                        return std::string(145 - lead, 'x') +
                                               "POSTED: 12/20/26 at 10:07";
                                      })),
    row_name);

}  // namespace
}  // namespace kovran::testing::hostile
