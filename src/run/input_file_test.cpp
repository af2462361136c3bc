/*
 * Tests, on a file system in memory, which inputs are opened and how the byte limits hold at their
 * edges. Failures are mostly compared as one string of message and reason: text_of() joins the two
 * from a Status, and refusal() builds the text expected when opening fails. EndlessPipe serves the
 * tests that must count the bytes taken from an input without an end.
 */
#include "run/input_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/memory_env.h"
#include "test.h"

namespace kovran {
namespace {

// The verb is fixed to "open", which also covers an article that is too long; a failed read has
// another message, so ReportsAReadFailure spells that one out.
std::string refusal(const std::string& name, const std::string& reason) {
  return "File Error: Error occured trying to open " + name + "!\n" + "   (" + reason + ")";
}

std::string text_of(const Status& status) {
  return status.message() + "   (" + std::string(status.reason()) + ")";
}

TEST(OpenInput, TakesOnlyAFileOrAPipe) {
  const struct {
    FileType type;
    const char* refused;  // the reason, or nullptr when it is read
  } cases[] = {
      {FileType::regular, nullptr},
      {FileType::fifo, nullptr},
      {FileType::character_device, "is a character device, not a file"},
      {FileType::block_device, "is a block device, not a file"},
      {FileType::socket, "is a socket, not a file"},
      {FileType::other, "is not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused ? c.refused : "read");
    MemoryFileSystem files;
    files.add_file("ARTICLE.TXT", "News\r\n");
    files.set_type("ARTICLE.TXT", c.type);
    Result<std::unique_ptr<ReadableFile>> file = open_input(files, "ARTICLE.TXT");
    if (c.refused == nullptr) {
      ASSERT_OK(file);
    } else {
      ASSERT_FALSE(file.ok());
      EXPECT_EQ(text_of(file.status()), refusal("ARTICLE.TXT", c.refused));
    }
  }
  // A folder, and nothing at all, which stays "not found" for its caller.
  MemoryFileSystem files;
  files.add_directory("news");
  EXPECT_EQ(text_of(open_input(files, "news").status()),
            refusal("news", "is a folder, not a file"));
  const Status missing = open_input(files, "GONE.TXT").status();
  EXPECT_TRUE(missing.is_not_found());
  EXPECT_EQ(text_of(missing), refusal("GONE.TXT", "No such file or directory"));
}

TEST(OpenInput, ReadsStandardInputForADash) {
  MemoryFileSystem files;
  // A file really named "-" is there to be passed over: if the dash were opened as a path, its
  // text would come back instead of the piped one.
  files.add_file("-", "a file named dash\r\n");
  files.set_standard_input("Piped news\r\n");
  Result<std::unique_ptr<ReadableFile>> file = open_input(files, "-");
  ASSERT_OK(file);
  Result<std::string> bytes = read_article(*file.value(), "standard input");
  ASSERT_OK(bytes);
  EXPECT_EQ(bytes.value(), "Piped news\r\n");

  // A terminal is a character device: nothing is waited for.
  files.set_standard_input("", FileType::character_device);
  EXPECT_EQ(text_of(open_input(files, "-").status()),
            refusal("standard input", "is a character device, not a file"));
}

TEST(OpenInput, ANamedPipeIsOnlyReadWhereAllowed) {
  MemoryFileSystem files;
  files.add_file("KOVRAN.CFG", "NEWS.ASC\r\n");
  files.set_type("KOVRAN.CFG", FileType::fifo);
  EXPECT_OK(open_input(files, "KOVRAN.CFG", true));
  // The same pipe was accepted just above, so the refusal can only come from the `pipes` argument.
  EXPECT_EQ(text_of(open_input(files, "KOVRAN.CFG", false).status()),
            refusal("KOVRAN.CFG", "is a pipe, which only a run reads"));
}

TEST(ReadArticle, RefusesOneLongerThanOneMebibyte) {
  for (const FileType type : {FileType::regular, FileType::fifo}) {
    // The sizes are 1048575, 1048576 and 1048577 bytes, of which only the last is refused. Both
    // types are needed because they take different ways to the same message: the regular file is
    // refused by its size, the pipe only after its byte 1048577 has been read.
    for (const std::size_t size : {kLongestArticle - 1, kLongestArticle, kLongestArticle + 1}) {
      SCOPED_TRACE(std::to_string(size) + (type == FileType::fifo ? " from a pipe" : ""));
      MemoryFileSystem files;
      files.add_file("ARTICLE.TXT", std::string(size, 'x'));
      files.set_type("ARTICLE.TXT", type);
      Result<std::unique_ptr<ReadableFile>> file = open_input(files, "ARTICLE.TXT");
      ASSERT_OK(file);
      Result<std::string> bytes = read_article(*file.value(), "ARTICLE.TXT");
      if (size <= kLongestArticle) {
        ASSERT_OK(bytes);
        EXPECT_EQ(bytes.value().size(), size);
      } else {
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(text_of(bytes.status()), refusal("ARTICLE.TXT", "larger than 1 MiB"));
      }
    }
  }
}

TEST(ReadArticle, ReportsAReadFailure) {
  MemoryFileSystem files;
  files.add_file("ARTICLE.TXT", "News\r\n");
  Result<std::unique_ptr<ReadableFile>> file = open_input(files, "ARTICLE.TXT");
  ASSERT_OK(file);
  // read_article() asks info() first and reads second, hence the 2. Were info() to fail instead,
  // the message would say "open" and not "read".
  files.fail_from(files.operation_count() + 2, false);  // the first read, after looking
  const Result<std::string> bytes = read_article(*file.value(), "ARTICLE.TXT");
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.status().message(), "File Error: Error occured trying to read ARTICLE.TXT!\n");
}

// A pipe that never ends: each read fills what it is given, and the bytes
// handed out are counted.
class EndlessPipe final : public ReadableFile {
 public:
  // It never gives 0, so a loop that waits for the end of the file alone would not stop.
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    std::fill(buffer, buffer + size, 'x');
    handed_out += size;
    return size;
  }
  Result<FileInfo> info() override {
    FileInfo info;
    info.type = FileType::fifo;
    return info;
  }
  std::size_t handed_out = 0;
};

TEST(ReadLimited, StopsOneBytePastTheLimitOfAPipeThatNeverEnds) {
  // The limits lie below, at and above the 64 KiB step of read_limited(). With limit 1 the first
  // read asks for 2 bytes; with 65536 a full step leaves the limit just reached, and a second read
  // asks for a single byte, 65537 in all.
  for (const std::size_t limit : {std::size_t{1}, std::size_t{64} * 1024, kLongestArticle}) {
    SCOPED_TRACE(limit);
    EndlessPipe pipe;
    const Status too_long = Status::error("too long\n", "larger");
    const Result<std::string> bytes = read_limited(pipe, "PIPE", limit, too_long);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(text_of(bytes.status()), "too long\n   (larger)");
    EXPECT_EQ(pipe.handed_out, limit + 1);
  }
  // What fits is read whole.
  MemoryFileSystem files;
  files.add_file("KOVRAN.CFG", std::string(100, 'x'));
  Result<std::unique_ptr<ReadableFile>> file = open_input(files, "KOVRAN.CFG");
  ASSERT_OK(file);
  // Exactly 100 bytes under a limit of 100 is the longest text that passes. The Status() given as
  // `too_long` is not used, as nothing is refused.
  const Result<std::string> bytes = read_limited(*file.value(), "KOVRAN.CFG", 100, Status());
  ASSERT_OK(bytes);
  EXPECT_EQ(bytes.value(), std::string(100, 'x'));
}

TEST(LimitedFile, EndsAtItsLimitHoweverTheFileGoesOn) {
  EndlessPipe pipe;
  LimitedFile limited(pipe, 10000);
  std::string read;
  // 10000 is no multiple of 4096, so the last piece has to be cut: the reads give 4096, 4096 and
  // 1808 bytes, then 0.
  char buffer[4096];
  for (;;) {
    const Result<std::size_t> got = limited.read(buffer, sizeof buffer);
    ASSERT_OK(got);
    if (got.value() == 0) break;
    read.append(buffer, got.value());
  }
  EXPECT_EQ(read, std::string(10000, 'x'));
  EXPECT_EQ(pipe.handed_out, 10000u);
  // And stays ended.
  EXPECT_EQ(limited.read(buffer, sizeof buffer).value(), 0u);
  // The unchanged count shows that the second end, too, was told without reading the pipe.
  EXPECT_EQ(pipe.handed_out, 10000u);
}

}  // namespace
}  // namespace kovran
