// Hostile inputs run through the whole program: one table for each file a
// sysop's mistake or a damaged disk can spoil (the configuration, an
// article, a previous bulletin), all run by the one test below. Each row
// must end in a defined outcome within seconds and bounded memory, and must
// never cost the sysop an article that was to be kept.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace kovran::testing::hostile {

constexpr std::size_t kTenMegabytes = std::size_t{10} * 1024 * 1024;
// Peak resident memory a row's run may reach unless the row says otherwise.
constexpr long kMemoryLimitKb = 64L * 1024;

// Every run happens at kWhen, 2026-12-21 10:07.
inline const std::string kToday = "12/21/26";
inline const std::string kTime = "10:07";
inline const std::string kKept = "12/20/26";     // 1 day old: kept for 7 days
inline const std::string kExpired = "12/01/26";  // 20 days old: dropped

// ---------------------------------------------------------------------------
// What the bulletins look like.

// The configuration every row writes unless it attacks that file: NEWS.ASC
// and NEWS.ANS, extra information and clear screen off, more prompt on,
// 7 keeping days, colours 14/4, 15/4, 11/4, 7/0 and bar style 2.
const BoardSetup& board();

// The KOVRAN.CFG of that board with other bulletin paths.
std::string config_file(const std::string& ascii_path, const std::string& ansi_path);

// An article block as the program writes it, each body line short enough
// to be one chunk.
std::string article(Kind kind, const std::string& headline, const std::string& date,
                    const std::vector<std::string>& body, const BoardSetup& setup = board());

// The block a posting run makes of the article file `raw`: the headline
// is its first chunk of at most 79 characters, the body is every further
// chunk of at most 159, each coloured in the ANSI bulletin.
std::string posted(Kind kind, const std::string& raw, const BoardSetup& setup = board());

// A whole bulletin of the board: header, `blocks`, more prompt.
std::string bulletin(Kind kind, const std::string& blocks);

// The one article a kept bulletin holds.
std::string kept_article(Kind kind);

// 4096 bytes from a fixed seed. Before its first Ctrl-Z (at byte 1179)
// they hold NULs, 0xFF bytes, lone CRs and four line ends.
std::string random_bytes();
// Those bytes up to their first Ctrl-Z.
std::string random_junk();

std::vector<std::string> lines_of(const std::string& text);

// ---------------------------------------------------------------------------
// What the console says.

// Banner and date line.
std::string opening();

// The report of the kept article, or a dropped one, as a progress line.
std::string kept_line(Kind kind);
std::string deleted_line(Kind kind);

// ---------------------------------------------------------------------------
// The table.

struct Outcome {
  int exit_status = 0;
  std::string console;
  // Every file in the working directory afterwards, with its bytes; any
  // other name there (NEWSTEMP.*, a *.kovran-new) is a leftover.
  std::map<std::string, std::string> files;
  // Folders expected to be there still, each with the KEEP.TXT it held.
  std::map<std::string, std::string> folders;
};

struct Row {
  std::string name;
  std::vector<std::string> args;
  std::function<void(const ScratchDir&)> setup;
  // Built after the run, so the test holds no large buffer while the
  // program's memory is measured.
  std::function<Outcome()> outcome;
  long memory_limit_kb = kMemoryLimitKb;
  int timeout_seconds = 5;
};

void PrintTo(const Row& row, std::ostream* out);

std::string row_name(const ::testing::TestParamInfo<Row>& info);

// Runs its row: the setup, the program under a deadline with its peak
// memory measured, then the outcome. Each table instantiates it.
class HostileInput : public ::testing::TestWithParam<Row> {};

void make_folder(const ScratchDir& dir, const std::string& name, const std::string& keep);

// Both previous bulletins hold `blocks(kind)` between a header and a
// more prompt.
void write_previous(const ScratchDir& dir, const std::function<std::string(Kind)>& blocks);

// The files of a run over KOVRAN.CFG naming NEWS.ASC and NEWS.ANS, whose
// bulletins then hold `blocks(kind)`.
std::map<std::string, std::string> files_with(const std::function<std::string(Kind)>& blocks);

}  // namespace kovran::testing::hostile
