/*
 * Checks pipe code translation at three levels: the sequence of a single code, the scan over a
 * string, and a file read through PipeCodeText. The file tests feed it from an in-memory file that
 * gives a few bytes a read and can fail on a chosen one, and collect the output with read_all. The
 * string translation, checked by itself against literal results, then serves as the expected value
 * for the file read in pieces.
 */
#include "style/pipe_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kovran {
namespace {

// What codes 14, 04 and 17 turn into, in that order.
const std::string kYellow = "\x1b[1;33m";
const std::string kRed = "\x1b[22;31m";
const std::string kBlueBack = "\x1b[44m";

TEST(PipeCodeSequence, GivesThePcColoursAsAnsiSequences) {
  // PC colour order: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
  // 6 brown, 7 grey, then the same bright, then the backgrounds.
  const std::vector<std::string> wanted = {
      "\x1b[22;30m", "\x1b[22;34m", "\x1b[22;32m", "\x1b[22;36m", "\x1b[22;31m", "\x1b[22;35m",
      "\x1b[22;33m", "\x1b[22;37m", "\x1b[1;30m",  "\x1b[1;34m",  "\x1b[1;32m",  "\x1b[1;36m",
      "\x1b[1;31m",  "\x1b[1;35m",  "\x1b[1;33m",  "\x1b[1;37m",  "\x1b[40m",    "\x1b[44m",
      "\x1b[42m",    "\x1b[46m",    "\x1b[41m",    "\x1b[45m",    "\x1b[43m",    "\x1b[47m"};
  // The position in wanted is the code itself, so 14 is held against ESC[1;33m and 17 against
  // ESC[44m.
  for (int code = 0; code <= 23; ++code) {
    EXPECT_EQ(pipe_code_sequence(code), wanted.at(code)) << "|" << code;
  }
}

struct TranslationCase {
  const char* text;
  std::string translated;
};

// Bars pair up from the left: ||14 is a bar and a plain 14, while |||14 is a bar and then yellow.
// A code takes exactly two digits, so |144 leaves a 4.
TEST(TranslatePipeCodes, TurnsCodesIntoSequencesAndLeavesTheRest) {
  const TranslationCase cases[] = {
      {"|14News", kYellow + "News"},
      {"|17|04red on blue", kBlueBack + kRed + "red on blue"},
      {"|14bright|04dark", kYellow + "bright" + kRed + "dark"},
      {"|00|07|08|15|16|23", "\x1b[22;30m\x1b[22;37m\x1b[1;30m\x1b[1;37m\x1b[40m\x1b[47m"},
      {"a || b", "a | b"},
      {"||14", "|14"},
      {"|||14", "|" + kYellow},
      {"||||", "||"},
      {"|24 |99 |30", "|24 |99 |30"},
      {"|1 |x |-1 | 14", "|1 |x |-1 | 14"},
      {"at the end |", "at the end |"},
      {"at the end |1", "at the end |1"},
      {"ends in a code|14", "ends in a code" + kYellow},
      {"|144", kYellow + "4"},
      {"\x1b[1;31m|14\x1b[0m", "\x1b[1;31m" + kYellow + "\x1b[0m"},
      {"\x1b[|17m", "\x1b[" + kBlueBack + "m"},
      {"line|14\r\n|04next\r\n\x1a|07",
       "line" + kYellow + "\r\n" + kRed + "next\r\n\x1a\x1b[22;37m"},
      {"no codes at all", "no codes at all"},
      {"", ""},
  };
  for (const TranslationCase& c : cases) {
    EXPECT_EQ(translate_pipe_codes(c.text), c.translated) << c.text;
  }
}

TEST(TranslatePipeCodes, KeepsBackWhatTheTextToComeMayMakeACodeOf) {
  struct Case {
    const char* text;
    // Bytes used up: ab|1 gives 2, holding back |1, whereas ab|x gives 4 since no code can start
    // that way.
    std::size_t taken;
    std::string out;
  };
  const Case cases[] = {
      {"ab|", 2, "ab"},   {"ab|1", 2, "ab"},   {"ab|14", 5, "ab" + kYellow},
      {"ab||", 4, "ab|"}, {"ab|x", 4, "ab|x"}, {"|2", 0, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(translate_pipe_codes(c.text, false, out), c.taken) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

// A file that hands out its bytes a few at a time, and may fail.
class PiecewiseFile : public ReadableFile {
 public:
  PiecewiseFile(std::string bytes, std::size_t piece, int failing_read = 0)
      : bytes_(std::move(bytes)), piece_(piece), failing_read_(failing_read) {}

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    // Reads count from 1, so the default failing_read of 0 matches none of them.
    if (++reads_ == failing_read_) return Status::error("read", "Input/output error");
    // At the end of the bytes this comes to 0, which readers take as the end of the file.
    const std::size_t count = std::min({size, piece_, bytes_.size() - position_});
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  int failing_read_;
  int reads_ = 0;
  std::size_t position_ = 0;
};

// Gives everything up to the first read of 0 bytes, or the failure without what was collected
// before it. The buffer size must be above 0, or the first read would already look like the end.
Result<std::string> read_all(ReadableFile& file, std::size_t buffer_size) {
  std::string all;
  std::vector<char> buffer(buffer_size);
  for (;;) {
    Result<std::size_t> got = file.read(buffer.data(), buffer.size());
    if (!got.ok()) return got.status();
    if (got.value() == 0) return all;
    all.append(buffer.data(), got.value());
  }
}

TEST(PipeCodeText, TranslatesCodesThatReadsCutInTwo) {
  // Holds unfinished codes in the middle and a lone bar at the end. In |2|||04 the first bar
  // stays, the next two make one bar, and |04 turns red.
  const std::string text = "|14Head||line|1\r\n|17x|2|||04 end |";
  const std::string translated = translate_pipe_codes(text);
  // Pieces of 1 cut every code apart, and a buffer of 1 hands out the seven bytes of a yellow
  // sequence over seven reads.
  for (std::size_t piece : {1, 2, 3, 5, 4096}) {
    for (std::size_t buffer : {1, 7, 100}) {
      PiecewiseFile file(text, piece);
      PipeCodeText piped(file, ColorCodes::pipe);
      Result<std::string> got = read_all(piped, buffer);
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(got.value(), translated) << "pieces of " << piece << ", buffer " << buffer;
    }
  }
}

TEST(PipeCodeText, PassesTheFileAsItIsWithAnsiCodes) {
  const std::string text = "|14Head||line\r\n|17x";
  PiecewiseFile file(text, 3);
  PipeCodeText piped(file, ColorCodes::ansi);
  Result<std::string> got = read_all(piped, 100);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), text);
}

TEST(PipeCodeText, PassesOnAReadFailure) {
  // Read 1 fails before any text has come; read 3 fails after eight bytes, when translated text
  // has already been handed out.
  for (int failing : {1, 3}) {
    PiecewiseFile file("|14Head\r\nbody\r\n", 4, failing);
    PipeCodeText piped(file, ColorCodes::pipe);
    Result<std::string> got = read_all(piped, 100);
    ASSERT_FALSE(got.ok()) << failing;
    EXPECT_EQ(got.status().reason(), "Input/output error");
  }
}

}  // namespace
}  // namespace kovran
