#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "test.h"

namespace kovran {
namespace {

using Chunks = std::vector<std::string>;

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

using testing::SlowReader;

// Every chunk up to the first empty one, which is checked to stay empty.
Chunks read_all(ReadableFile& file, std::size_t limit) {
  ChunkReader reader(file);
  Chunks chunks;
  std::string chunk;
  for (;;) {
    const Status status = reader.next(limit, chunk);
    EXPECT_OK(status) << status.message();
    if (!status.ok() || chunk.empty()) break;
    chunks.push_back(chunk);
  }
  EXPECT_OK(reader.next(limit, chunk));
  EXPECT_EQ(chunk, "") << "after the end";
  return chunks;
}

Chunks read_from_memory(const std::string& content, std::size_t limit) {
  MemoryFileSystem files;
  files.add_file("F.TXT", content);
  Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
  EXPECT_OK(file);
  if (!file.ok()) return {};
  return read_all(*file.value(), limit);
}

TEST(ChunkReader, ReadsDosTextChunkByChunk) {
  const struct {
    const char* name;
    std::string content;
    std::size_t limit;
    Chunks chunks;
  } cases[] = {
      {"lines", "one\r\ntwo\r\n\r\nfour\r\n", 159, {"one\n", "two\n", "\n", "four\n"}},
      {"LF only", "one\ntwo\n", 159, {"one\n", "two\n"}},
      {"CR anywhere", "a\rb\r\r\nc\rd\n\r", 159, {"ab\n", "cd\n"}},
      {"last line without LF", "one\r\ntwo", 159, {"one\n", "two"}},
      {"empty file", "", 159, {}},
      {"Ctrl-Z ends the file", "one\r\ntwo\x1Athree\r\nfour\r\n", 159, {"one\n", "two"}},
      {"Ctrl-Z first", "\x1Aone\r\n", 159, {}},
      {"NUL and others pass",
       bytes("a\0b\x1b[0m\xFE\x05\x10\r\n"),
       159,
       {bytes("a\0b\x1b[0m\xFE\x05\x10\n")}},
      {"long line",
       std::string(200, 'x') + "\r\nnext\r\n",
       159,
       {std::string(159, 'x'), std::string(41, 'x') + "\n", "next\n"}},
      {"line of exactly the limit", "abc\r\nd\r\n", 3, {"abc", "\n", "d\n"}},
      {"CR is not counted", "ab\r\r\rc\r\n", 3, {"abc", "\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_from_memory(c.content, c.limit), c.chunks);
    for (std::size_t piece : {1, 2, 3}) {
      SCOPED_TRACE(::testing::Message() << "reads of " << piece);
      SlowReader file(c.content, piece);
      EXPECT_EQ(read_all(file, c.limit), c.chunks);
    }
  }
}

TEST(ChunkReader, ReadsAFileLargerThanItsBuffer) {
  // Lines of 100 bytes on disk up to the first 1 MiB boundary, where a CR
  // is the buffer's last byte and its LF the next one's first; then a long
  // line across the second boundary.
  constexpr std::size_t kBoundary = 1024 * 1024;
  std::string content;
  Chunks expected;
  while (content.size() + 100 <= kBoundary - 36) {
    const std::string line(98, static_cast<char>('a' + expected.size() % 26));
    content += line + "\r\n";
    expected.push_back(line + "\n");
  }
  const std::string split(kBoundary - 1 - content.size(), 'S');
  content += split + "\r\n";
  expected.push_back(split + "\n");
  ASSERT_EQ(content[kBoundary - 1], '\r');
  ASSERT_EQ(content[kBoundary], '\n');
  const std::string filler(2 * kBoundary - 100 - content.size(), 'f');
  content += filler + "\r\n";
  expected.push_back(std::string(159, 'f'));
  for (std::size_t at = 159; at < filler.size(); at += 159) {
    expected.push_back(filler.substr(at, 159));
  }
  expected.back() += "\n";
  const std::string across = std::string(150, 'L') + std::string(50, 'R');
  content += across + "\r\nend";
  ASSERT_LT(content.find(across), 2 * kBoundary);
  ASSERT_GT(content.find(across) + across.size(), 2 * kBoundary);
  expected.push_back(across.substr(0, 159));
  expected.push_back(across.substr(159) + "\n");
  expected.push_back("end");

  EXPECT_EQ(read_from_memory(content, 159), expected);
}

// The chunks of a file as plain_lines() and the chunk views give them, in
// turn: each plain line counts as the chunk it is. Checks on the way what
// both promise about on_disk, and counts the bytes plain_lines() passed.
Chunks read_with_views(ChunkReader& reader, std::size_t limit, std::string_view watched,
                       std::size_t* passed = nullptr) {
  Chunks chunks;
  if (passed != nullptr) *passed = 0;
  for (;;) {
    const std::string_view plain = reader.plain_lines(limit);
    if (passed != nullptr) *passed += plain.size();
    for (std::size_t at = 0; at < plain.size();) {
      const std::size_t lf = plain.find('\n', at);
      EXPECT_NE(lf, std::string_view::npos) << "a plain line ends with its line end";
      if (lf == std::string_view::npos) break;
      const std::string_view line = plain.substr(at, lf - at - 1);
      EXPECT_EQ(plain[lf - 1], '\r');
      EXPECT_EQ(line.find_first_of(std::string(watched) + "\r\x1a"), std::string_view::npos);
      EXPECT_LT(line.size(), limit);
      chunks.push_back(std::string(line) + "\n");
      at = lf + 1;
    }
    TextChunk chunk;
    const Status status = reader.next(limit, chunk);
    EXPECT_OK(status) << status.message();
    if (!status.ok() || chunk.at_end()) break;
    const std::string text = std::string(chunk.text) + (chunk.line_end ? "\n" : "");
    if (!chunk.on_disk.empty()) {
      std::string dos = std::string(chunk.text) + (chunk.line_end ? "\r\n" : "");
      EXPECT_EQ(chunk.on_disk, dos) << "on_disk is the chunk's DOS form";
    }
    chunks.push_back(text);
  }
  return chunks;
}

Chunks read_with_views(ReadableFile& file, std::size_t limit, std::string_view watched,
                       std::size_t* passed = nullptr) {
  ChunkReader reader(file, watched);
  return read_with_views(reader, limit, watched, passed);
}

TEST(ChunkReader, GivesTheSameChunksAsViewsAndPlainLines) {
  const std::string long_line(300, 'x');
  const std::string content =
      bytes("plain one\r\nplain two\r\nwatched W here\r\nLF only\nlone\rCR\r\n\r\n") +
      std::string(158, 'a') + "\r\n" + std::string(159, 'b') + "\r\n" + std::string(160, 'c') +
      "\r\n" + long_line + "\r\nCR at the end\r\r\n" + bytes("NUL \0 and \x1b[0m pass\r\n") +
      "W\r\nafter\r\nlast line\x1a then nothing\r\n";
  for (const std::string_view watched :
       {std::string_view(), std::string_view("W"), std::string_view("W\x05")}) {
    SCOPED_TRACE(::testing::Message() << "watched \"" << watched << '"');
    const Chunks expected = read_from_memory(content, 159);
    for (std::size_t piece : {1, 2, 3, 7, 64, 1000}) {
      SCOPED_TRACE(::testing::Message() << "reads of " << piece);
      SlowReader file(content, piece);
      EXPECT_EQ(read_with_views(file, 159, watched), expected);
    }
    MemoryFileSystem files;
    files.add_file("F.TXT", content);
    Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
    ASSERT_OK(file);
    std::size_t passed = 0;
    EXPECT_EQ(read_with_views(*file.value(), 159, watched, &passed), expected);
    // Plain: "plain two", the empty line, the 158 "a"s, the rest of each of
    // the three long lines after its first chunk, the NUL line, "after", and
    // the lines with "W" where it is not watched. "plain one" comes before
    // the buffer holds anything.
    const std::size_t plain = 11 + 2 + 160 + 2 + 3 + 143 + 21 + 7 + (watched.empty() ? 16 + 3 : 0);
    EXPECT_EQ(passed, plain);
  }
}

// A text given whole reads as the file holding it; and since chunks start
// afresh after each line end, its lines read in any two parts give the
// chunks of the whole, up to the Ctrl-Z that ends it.
TEST(ChunkReader, ReadsTextGivenWholeAsAFileAndInPartsCutAfterALineEnd) {
  const std::string content = bytes("plain one\r\nwatched W here\r\nLF only\nlone\rCR\r\n\r\n") +
                              std::string(160, 'c') + "\r\n" + std::string(318, 'd') +
                              "\r\nCR at the end\r\r\n" +
                              bytes("NUL \0 and \x1b[0m pass\r\nlast line\x1a then nothing\r\n");
  const Chunks expected = read_from_memory(content, 159);
  for (const std::string_view watched : {std::string_view(), std::string_view("W")}) {
    SCOPED_TRACE(::testing::Message() << "watched \"" << watched << '"');
    ChunkReader whole(content, watched);
    EXPECT_EQ(read_with_views(whole, 159, watched), expected);
    const std::size_t ctrl_z = content.find('\x1a');
    for (std::size_t cut = content.find('\n'); cut < ctrl_z; cut = content.find('\n', cut + 1)) {
      SCOPED_TRACE(::testing::Message() << "cut after byte " << cut);
      const std::string_view text(content);
      ChunkReader first(text.substr(0, cut + 1), watched);
      ChunkReader second(text.substr(cut + 1), watched);
      Chunks parts = read_with_views(first, 159, watched);
      const Chunks rest = read_with_views(second, 159, watched);
      parts.insert(parts.end(), rest.begin(), rest.end());
      EXPECT_EQ(parts, expected);
    }
  }
}

TEST(ChunkReader, PassesOverPlainLinesAcrossManyBuffers) {
  std::string content;
  Chunks expected;
  for (int i = 0; content.size() < 300 * 1024; ++i) {
    std::string line =
        "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 140), '.');
    if (i % 97 == 0) line += "W";
    content += line + "\r\n";
    expected.push_back(line + "\n");
  }
  MemoryFileSystem files;
  files.add_file("F.TXT", content);
  Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
  ASSERT_OK(file);
  std::size_t passed = 0;
  EXPECT_EQ(read_with_views(*file.value(), 159, "W", &passed), expected);
  // All but the watched lines and those cut by a buffer boundary.
  EXPECT_GT(passed, content.size() * 9 / 10);
}

TEST(ChunkReader, GivesPlainLinesOfOneChunkUnderEveryLimit) {
  std::string content;
  for (std::size_t i = 0; i < 90; ++i) content += std::string(i * 7 % 23, 'a') + "\r\n";
  for (const std::size_t limit : {1, 2, 10, 22, 63, 64, 65, 159}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    MemoryFileSystem files;
    files.add_file("F.TXT", content);
    Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
    ASSERT_OK(file);
    EXPECT_EQ(read_with_views(*file.value(), limit, "W"), read_from_memory(content, limit));
  }
}

TEST(ChunkReader, StopsPlainLinesAtEachCtrlZAndWatchedByteWhereverItLies) {
  // Plain lines of every length up to 70, so that line ends fall on every
  // side of the 64-byte blocks the reader looks at; then one byte of them
  // is made special, at each place in turn.
  std::string plain;
  for (std::size_t i = 0; plain.size() < 400; ++i) plain += std::string(i * 11 % 71, 'p') + "\r\n";
  for (const char special : {'\x1a', 'W', '\x05', '\r', '\n'}) {
    for (std::size_t at = 0; at < plain.size(); ++at) {
      SCOPED_TRACE(::testing::Message() << "byte " << int{special} << " at " << at);
      std::string content = plain;
      content[at] = special;
      SlowReader file(content, content.size());
      ASSERT_EQ(read_with_views(file, 159, "W\x05"), read_from_memory(content, 159));
    }
  }
}

TEST(ChunkReader, StopsPlainLinesAtACtrlZOrWatchedByteAtABufferBoundary) {
  constexpr std::size_t kBoundary = 1024 * 1024;
  std::string plain;
  for (std::size_t i = 0; plain.size() < kBoundary + 300; ++i) {
    plain += std::string(i * 11 % 71, 'p') + "\r\n";
  }
  for (const char special : {'\x1a', 'W'}) {
    for (const std::size_t at : {kBoundary - 64, kBoundary - 2, kBoundary - 1, kBoundary,
                                 kBoundary + 1, kBoundary + 63, kBoundary + 64}) {
      SCOPED_TRACE(::testing::Message() << "byte " << int{special} << " at " << at);
      std::string content = plain;
      content[at] = special;
      MemoryFileSystem files;
      files.add_file("F.TXT", content);
      Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
      ASSERT_OK(file);
      EXPECT_EQ(read_with_views(*file.value(), 159, "W"), read_from_memory(content, 159));
    }
  }
}

// The chunks a reader gives that skips, before each chunk, the lines that
// hold no watched byte; at most `most`, the chunks of the whole file.
Chunks read_skipping(ReadableFile& file, std::size_t limit, std::string_view watched,
                     std::size_t most) {
  ChunkReader reader(file, watched);
  Chunks chunks;
  for (;;) {
    if (chunks.size() > most) {
      ADD_FAILURE() << "more chunks than the file holds";
      break;
    }
    reader.skip_unwatched_lines();
    TextChunk chunk;
    const Status status = reader.next(limit, chunk);
    EXPECT_OK(status) << status.message();
    if (!status.ok() || chunk.at_end()) break;
    chunks.push_back(std::string(chunk.text) + (chunk.line_end ? "\n" : ""));
  }
  return chunks;
}

TEST(ChunkReader, SkipsOnlyLinesWithoutAWatchedByte) {
  // Numbered lines, each chunk of them unique: some long, some holding the
  // watched byte (in a later chunk, too), a lone CR or no CR at all.
  std::string lines;
  for (std::size_t n = 0; n < 60; ++n) {
    std::string line = std::to_string(n) + ':';
    for (std::size_t i = 0; line.size() < n * 37 % 420; ++i)
      line += std::to_string(n * 1000 + i) + ',';
    if (n % 5 == 2) line.insert(n * 53 % line.size(), "W");
    if (n % 11 == 3) line.insert(line.size() / 2, "\r");
    lines += line + " end of " + std::to_string(n) + (n % 7 == 4 ? "\n" : "\r\n");
  }
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"lines", lines},
      {"last line without line end", lines + "60:last"},
      {"Ctrl-Z in a line", lines + "60:before\x1a" + "after\r\n61:W\r\n"},
      {"Ctrl-Z after a line end", lines + "\x1a" + "61:W\r\n"},
      {"nothing watched", "0:a\r\n1:b\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Chunks all = read_from_memory(c.content, 159);
    ASSERT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size())
        << "each chunk is unique";
    // Which chunks a skipping reader must still give when the buffer holds
    // the whole file: the first, read before the buffer holds anything;
    // those up to the watched byte in a line that holds one; and those of
    // a last line without line end.
    Chunks expected;
    for (std::size_t i = 0; i < all.size(); ++i) {
      bool needed = i == 0;
      for (std::size_t j = i; j < all.size() && !needed; ++j) {
        needed = all[j].find('W') != std::string::npos;
        if (all[j].back() == '\n') break;
      }
      // The whole last line when it has no line end.
      for (std::size_t j = i; j < all.size() && !needed; ++j) {
        if (all[j].back() == '\n') break;
        needed = j + 1 == all.size();
      }
      if (needed) expected.push_back(all[i]);
    }
    MemoryFileSystem files;
    files.add_file("F.TXT", c.content);
    Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
    ASSERT_OK(file);
    EXPECT_EQ(read_skipping(*file.value(), 159, "W", all.size()), expected);

    // With every buffer boundary, it gives the chunks in order, some of
    // those without a watched byte left out, and every other one.
    const auto watched = [](const Chunks& chunks) {
      return std::count_if(chunks.begin(), chunks.end(), [](const std::string& chunk) {
        return chunk.find('W') != std::string::npos;
      });
    };
    for (std::size_t piece : {1, 2, 3, 7, 64, 1000}) {
      SCOPED_TRACE(::testing::Message() << "reads of " << piece);
      SlowReader dribbling(c.content, piece);
      const Chunks skipping = read_skipping(dribbling, 159, "W", all.size());
      std::size_t at = 0;
      for (const std::string& chunk : skipping) {
        while (at < all.size() && all[at] != chunk) ++at;
        ASSERT_LT(at, all.size()) << "a chunk out of order or unknown: " << chunk;
        ++at;
      }
      EXPECT_EQ(watched(skipping), watched(all));
    }
  }
}

// Whether `part` is `whole` with some chunks left out.
bool is_subsequence(const Chunks& part, const Chunks& whole) {
  std::size_t at = 0;
  for (const std::string& chunk : part) {
    while (at < whole.size() && whole[at] != chunk) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

TEST(ChunkReader, SkipsOnlyLinesWithoutAWatchedByteInRandomText) {
  std::mt19937 random(20261223);
  const std::string alphabet = bytes("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n\nW\x05\x10");
  const auto watched = [](const Chunks& chunks) {
    return std::count_if(chunks.begin(), chunks.end(), [](const std::string& chunk) {
      return chunk.find_first_of("W\x05") != std::string::npos;
    });
  };
  for (int round = 0; round < 100; ++round) {
    std::string content(random() % 1500, ' ');
    for (char& c : content) c = alphabet[random() % alphabet.size()];
    // Long lines, and now and then a Ctrl-Z.
    for (std::size_t at = random() % 500; at < content.size(); at += 1 + random() % 500) {
      content.replace(at, 1, std::string(random() % 400, 'L'));
    }
    if (round % 4 == 0 && !content.empty()) content[random() % content.size()] = '\x1a';
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const Chunks all = read_from_memory(content, 159);
    // Reads of a few bytes put buffer boundaries everywhere; the structured
    // cases above also take one and two.
    for (std::size_t piece : {7, 61, 5000}) {
      SCOPED_TRACE(::testing::Message() << "reads of " << piece);
      SlowReader file(content, piece);
      const Chunks skipping = read_skipping(file, 159, "W\x05", all.size());
      ASSERT_TRUE(is_subsequence(skipping, all));
      ASSERT_EQ(watched(skipping), watched(all));
    }
  }
}

TEST(ChunkReader, ReportsAReadFailure) {
  MemoryFileSystem files;
  files.add_file("F.TXT", "one\r\ntwo\r\n");
  Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
  ASSERT_OK(file);
  files.fail_from(files.operation_count() + 1, false);
  ChunkReader reader(*file.value());
  std::string chunk;
  EXPECT_FALSE(reader.next(159, chunk).ok());
  EXPECT_TRUE(files.failed());
}

TEST(ChunkReader, ReportsAReadFailureAfterTheFirstBuffer) {
  MemoryFileSystem files;
  std::string content;
  while (content.size() < 2500 * 1024) content += std::string(78, 'x') + "\r\n";
  files.add_file("F.TXT", content);
  Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("F.TXT");
  ASSERT_OK(file);
  files.fail_from(files.operation_count() + 2, false);  // the second read
  ChunkReader reader(*file.value());
  std::string chunk;
  std::size_t chunks = 0;
  Status status;
  while ((status = reader.next(159, chunk)).ok() && !chunk.empty()) ++chunks;
  EXPECT_FALSE(status.ok()) << "a failed read must not look like the end of the file";
  EXPECT_GT(chunks, 0u);
  EXPECT_LT(chunks, content.size() / 80);
}

// What the writer leaves on disk.
class DosTextWriterTest : public ::testing::Test {
 protected:
  std::unique_ptr<DosTextWriter> create() {
    Result<std::unique_ptr<WritableFile>> file =
        files.create_for_writing("OUT.TXT", CreateMode::truncate);
    EXPECT_OK(file);
    return std::make_unique<DosTextWriter>(std::move(file.value()));
  }
  std::string on_disk() const { return files.content("OUT.TXT").value_or("<missing>"); }

  MemoryFileSystem files;
};

TEST_F(DosTextWriterTest, WritesEachLineEndAsCrLfAndEveryOtherByteUnchanged) {
  std::unique_ptr<DosTextWriter> writer = create();
  writer->write("one\ntwo");
  writer->write("\n\n");
  writer->write(bytes("\0\x1b[1;37;40m\xFE\x05\x10\n"));
  writer->write("no line end");
  ASSERT_OK(writer->close());
  EXPECT_EQ(on_disk(), bytes("one\r\ntwo\r\n\r\n\0\x1b[1;37;40m\xFE\x05\x10\r\nno line end"));
}

TEST_F(DosTextWriterTest, WritesDosBytesAsTheyAre) {
  std::unique_ptr<DosTextWriter> writer = create();
  writer->write("one\n");
  writer->write_dos("two\r\nthree\r\n");
  writer->write("four\n");
  ASSERT_OK(writer->close());
  EXPECT_EQ(on_disk(), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST_F(DosTextWriterTest, WritesMoreThanItsBufferHolds) {
  std::unique_ptr<DosTextWriter> writer = create();
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    const std::string line = std::to_string(i) + std::string(60, '-');
    writer->write(line + "\n");
    expected += line + "\r\n";
  }
  ASSERT_OK(writer->close());
  EXPECT_EQ(on_disk(), expected);
}

TEST_F(DosTextWriterTest, KeepsTheFirstWriteFailureAndReportsItAtClose) {
  std::unique_ptr<DosTextWriter> writer = create();
  files.fail_from(files.operation_count() + 1, false);  // only the first append fails
  const std::string big(3 * 1024 * 1024, 'a');
  writer->write(big);
  writer->write("after the failure\n");
  writer->write(std::string(3 * 1024 * 1024, 'b'));
  const Status status = writer->close();
  EXPECT_TRUE(files.failed());
  EXPECT_FALSE(status.ok());
  const std::string written = on_disk();
  EXPECT_LT(written.size(), big.size());
  EXPECT_EQ(written.find_first_not_of('a'), std::string::npos) << "nothing after the failure";
}

TEST_F(DosTextWriterTest, ReportsAFailureOfTheLastFlush) {
  std::unique_ptr<DosTextWriter> writer = create();
  writer->write("short\n");
  files.fail_from(files.operation_count() + 1, false);  // the append at close
  EXPECT_FALSE(writer->close().ok());
  EXPECT_TRUE(files.failed());
  EXPECT_NE(on_disk(), "short\r\n");
}

TEST_F(DosTextWriterTest, ReportsAFailureOfClosingAfterAllWasWritten) {
  std::unique_ptr<DosTextWriter> writer = create();
  writer->write("short\n");
  files.fail_from(files.operation_count() + 2, false);  // the close after the append
  EXPECT_FALSE(writer->close().ok());
  EXPECT_TRUE(files.failed());
  EXPECT_EQ(on_disk(), "short\r\n");
}

}  // namespace
}  // namespace kovran
