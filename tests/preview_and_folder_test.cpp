// --preview, which shows an article as posting would put it into the ANSI
// bulletin, and -C, which runs in another folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

const std::string kUtf8Notice = "Article is UTF-8: converted to code page 437.\n";

// An article a sysop may write: colour sequences, UTF-8, a long headline.
const std::string kTypedArticle =
    "\x1b[1;31mRed\x1b[0m alert: the board moves to a new number next week\r\n"
    "One \x1b[1;33mline\x1b[0m in yellow.\r\n"
    "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x99\xA3\r\n";
const Article kPosted{"\x1b[1;31mRed\x1b[0m alert: the board moves to a new number next week",
                      {"One \x1b[1;33mline\x1b[0m in yellow.", "Caf\x82 - ?"},
                      stamp_of(kWhen)};
const std::string kWarnings =
    progress_line(kUtf8Notice) +
    "Warning: the article holds characters that code page 437 lacks; each became ?: U+2663.\n"
    "Warning: the headline has 52 characters; the bar shows the first 45.\n"
    "The rest of the first line, from \"next\", begins the article's body.\n";

TEST(Preview, ShowsWhatPostingPutsIntoTheAnsiBulletinAndWritesNothing) {
  ScratchDir dir;
  const BoardSetup setup = all_on();
  write_setup(dir, setup);
  dir.write("ARTICLE.TXT", kTypedArticle);
  const auto before = snapshot(dir.path());

  const ProgramResult preview = run_kovran(dir.path(), {"--preview", "ARTICLE.TXT"});
  EXPECT_EQ(preview.exit_status, 0) << preview.output;
  EXPECT_EQ(snapshot(dir.path()), before) << "nothing written, no lock file either";

  const ProgramResult posted = run_kovran(dir.path(), {"ARTICLE.TXT"});
  EXPECT_EQ(posted.exit_status, 0);
  EXPECT_NE(posted.output.find(progress_line(kPosting) + kWarnings), std::string::npos)
      << posted.output;
  // The block as the ANSI bulletin has it, after the header block.
  const std::string ansi = dir.read("NEWS.ANS").value_or("");
  const std::string header = header_block(Kind::ansi, setup);
  const std::string block = article_block(Kind::ansi, setup, kPosted);
  ASSERT_EQ(ansi.substr(0, header.size()), header);
  EXPECT_TRUE(same_bytes(block, ansi.substr(header.size(), block.size())));

  // The console is not UTF-8 here: the byte 82 of "Caf\x82", an 8-bit
  // control to such a terminal, shows as '?'.
  std::string shown = from_dos(ansi.substr(header.size(), block.size()));
  std::replace(shown.begin(), shown.end(), '\x82', '?');
  EXPECT_TRUE(same_bytes(kWarnings + "\n" + shown + "\x1b[0m", preview.output));
  // The ASCII bulletin has the same text without the colour sequences.
  const std::string ascii_block = article_block(Kind::ascii, setup, kPosted);
  EXPECT_NE(dir.read("NEWS.ASC").value_or("").find(ascii_block), std::string::npos);
  EXPECT_EQ(ascii_block.find('\x1b'), std::string::npos);
}

TEST(Preview, ShowsTheTerminalsCharacterSetAndNoOtherControls) {
  if (program_on_windows())
    GTEST_SKIP() << "Windows takes the console's code page, not LANG or LC_*";
  ScratchDir dir;
  write_setup(dir, all_on());
  dir.write("ARTICLE.TXT", "Board news\r\nClear \x1b[2J screen \x07 bell\r\n");

  const ProgramResult preview =
      run_kovran(dir.path(), {"--preview", "ARTICLE.TXT"}, {kWhen, {{"LC_ALL", "C.UTF-8"}}});

  EXPECT_EQ(preview.exit_status, 0);
  // Bar style 1 in UTF-8: "──┤Board news├".
  EXPECT_NE(preview.output.find("\xE2\x94\x80\xE2\x94\x80\xE2\x94\xA4\x1b[1;37;44mBoard news"),
            std::string::npos)
      << preview.output;
  EXPECT_NE(preview.output.find("Clear  screen ? bell\n"), std::string::npos) << preview.output;
}

TEST(Preview, OfAnArticleThatCannotBeReadExits1) {
  ScratchDir dir;
  write_setup(dir, all_on());
  const auto before = snapshot(dir.path());

  const ProgramResult preview = run_kovran(dir.path(), {"--preview", "NONE.TXT"});

  EXPECT_EQ(preview.exit_status, 1);
  EXPECT_TRUE(same_bytes(open_error("NONE.TXT") + kNoSuchFile, preview.output));
  EXPECT_EQ(snapshot(dir.path()), before);
}

// The same headline and body posted again is told about, with the stamp
// of the article in the bulletin, by the run and by a preview.
TEST(PostedBefore, IsToldByThePostingRunAndByThePreview) {
  ScratchDir dir;
  write_setup(dir, all_on());
  dir.write("ARTICLE.TXT", "Board news\r\nThe file areas moved.\r\n");
  const ProgramResult first = run_kovran(dir.path(), {"ARTICLE.TXT"}, {"2026-12-20 09:00:00"});
  ASSERT_EQ(first.exit_status, 0) << first.output;
  EXPECT_EQ(first.output.find("Warning"), std::string::npos) << first.output;
  const std::string warning =
      "Warning: an article with the same headline and body is in the bulletin already, posted "
      "before on 12/20/26 at 09:00; it is posted again.\n";

  const ProgramResult preview = run_kovran(dir.path(), {"--preview", "ARTICLE.TXT"});
  EXPECT_EQ(preview.output.substr(0, warning.size()), warning) << preview.output;

  const ProgramResult again = run_kovran(dir.path(), {"-q", "ARTICLE.TXT"});
  EXPECT_EQ(again.output, warning);
  EXPECT_EQ(again.exit_status, 0);

  // Another body is another article.
  dir.write("ARTICLE.TXT", "Board news\r\nThe file areas moved back.\r\n");
  EXPECT_EQ(run_kovran(dir.path(), {"-q", "ARTICLE.TXT"}).output, "");
}

// An article whose body goes on past the new one's, with a line that
// quotes a stamp, is another article: the run carries it over as one.
TEST(PostedBefore, IsNotToldOfALongerBodyThatQuotesAStamp) {
  ScratchDir dir;
  write_setup(dir, all_on());
  dir.write("ARTICLE.TXT",
            "Board news\r\nThe file areas moved.\r\n\r\nPOSTED: 12/01/26 at 08:00\r\n");
  ASSERT_EQ(run_kovran(dir.path(), {"-q", "ARTICLE.TXT"}).output, "");
  dir.write("ARTICLE.TXT", "Board news\r\nThe file areas moved.\r\n");

  const ProgramResult preview = run_kovran(dir.path(), {"--preview", "ARTICLE.TXT"});
  EXPECT_EQ(preview.exit_status, 0);
  EXPECT_EQ(preview.output.find("Warning"), std::string::npos) << preview.output;
  EXPECT_EQ(run_kovran(dir.path(), {"-q", "ARTICLE.TXT"}).output, "");
}

TEST(Directory, RunsAsIfStartedInTheFolderGiven) {
  ScratchDir board;
  ScratchDir elsewhere;
  const BoardSetup setup = all_on();
  write_setup(board, setup);
  const Article article{"Board news", {"The file areas moved."}, stamp_of(kWhen)};
  board.write("ARTICLE.TXT", article.file());

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-C", board.path(), "ARTICLE.TXT"},
        std::vector<std::string>{"ARTICLE.TXT", "--directory=" + board.path()}}) {
    SCOPED_TRACE(args[0]);
    std::filesystem::remove(board.file("NEWS.ASC"));
    std::filesystem::remove(board.file("NEWS.ANS"));
    const ProgramResult result = run_kovran(elsewhere.path(), args);
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(same_bytes(posting_transcript(), result.output));
    EXPECT_TRUE(same_bytes(expected_bulletin(Kind::ascii, setup, {article}, false),
                           board.read("NEWS.ASC")));
    EXPECT_TRUE(
        same_bytes(expected_bulletin(Kind::ansi, setup, {article}, false), board.read("NEWS.ANS")));
    EXPECT_EQ(names_in(elsewhere.path()), std::set<std::string>{});
  }
  // What only looks runs there too.
  EXPECT_NE(run_kovran(elsewhere.path(), {"-C", board.path(), "--list"}).output.find("Board news"),
            std::string::npos);
}

TEST(Directory, AFolderThatIsNotThereStopsTheRunBeforeAnything) {
  ScratchDir elsewhere;
  const std::string missing = elsewhere.file("gone");

  const ProgramResult result = run_kovran(elsewhere.path(), {"-C", missing});

  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(same_bytes(open_error(missing) + kNoSuchFile, result.output));
  EXPECT_EQ(names_in(elsewhere.path()), std::set<std::string>{});
}

}  // namespace
}  // namespace kovran::testing
