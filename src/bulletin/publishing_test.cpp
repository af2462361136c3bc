#include "bulletin/publishing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_env.h"

namespace kovran {
namespace {

constexpr const char* kArticleColors = "\x1b[0;37;40m";

using Names = std::vector<std::string>;

// A run whose NEWSTEMP files hold `ascii` and `ansi` so far.
struct Publishing {
  Publishing(const std::string& ascii, const std::string& ansi) {
    run.colors.article_colors = kArticleColors;
    run.ascii.pathname = "NEWS.ASC";
    run.ansi.pathname = "NEWS.ANS";
    run.ascii.temp_name = "NEWSTEMP.ASC";
    run.ansi.temp_name = "NEWSTEMP.ANS";
    for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
      bulletin->temp = std::make_unique<DosTextWriter>(
          std::move(files.create_for_writing(bulletin->temp_name, CreateMode::truncate).value()));
    }
    run.ascii.temp->write(ascii);
    run.ansi.temp->write(ansi);
  }

  MemoryFileSystem files;
  RecordingConsole console;
  RunState run{files, console};
};

std::unique_ptr<ReadableFile> source(MemoryFileSystem& files, const std::string& bytes) {
  files.add_file("SOURCE", bytes);
  return std::move(files.open_for_reading("SOURCE").value());
}

std::string read_all(ReadableFile& file) {
  std::string bytes;
  char buffer[7];  // small, so the reader is asked more than once
  for (;;) {
    Result<std::size_t> got = file.read(buffer, sizeof buffer);
    if (!got.ok() || got.value() == 0) return bytes;
    bytes.append(buffer, got.value());
  }
}

TEST(PlaceMorePrompt, AppendsThePromptLineOnlyWhenConfigured) {
  for (bool more_prompt : {true, false}) {
    SCOPED_TRACE(more_prompt);
    Publishing publishing("body\n", std::string(kArticleColors) + "body\n");
    publishing.run.more_prmpt = more_prompt;
    place_more_prompt(publishing.run);
    ASSERT_TRUE(publishing.run.ascii.temp->close().ok());
    ASSERT_TRUE(publishing.run.ansi.temp->close().ok());
    const std::string ascii_tail = more_prompt ? "\x05\x10\r\n" : "";
    const std::string ansi_tail = more_prompt ? std::string(kArticleColors) + "\x05\x10\r\n" : "";
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ASC"), "body\r\n" + ascii_tail);
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ANS"),
              std::string(kArticleColors) + "body\r\n" + ansi_tail);
  }
}

TEST(CopyAndDelete, PublishesBothAndRemovesTheTemporaryFiles) {
  Publishing publishing(std::string("new ascii\n\x1A\0end\n", 16), "\x1b[0;37;40mnew ansi\n");
  publishing.files.add_file("NEWS.ASC", "old ascii\r\n");  // the ANSI one is a first
  ASSERT_TRUE(copy_and_delete(publishing.run).ok());
  EXPECT_EQ(publishing.console.output,
            " \xFE Copying complete newspaper and Deleting temporary files\n");
  EXPECT_EQ(publishing.files.content("NEWS.ASC"), std::string("new ascii\r\n\x1A\0end\r\n", 18));
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "\x1b[0;37;40mnew ansi\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS", "NEWS.ASC"}));
}

TEST(CopyAndDelete, KeepsTheOldBulletinThatIsNotPublishable) {
  for (Kind spoiled : {Kind::ascii, Kind::ansi}) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.add_file("NEWS.ANS", "old ansi\r\n");
    (spoiled == Kind::ascii ? publishing.run.ascii : publishing.run.ansi).publishable = false;
    const Status status = copy_and_delete(publishing.run);
    const bool ascii_spoiled = spoiled == Kind::ascii;
    EXPECT_EQ(status.message(), std::string("File Error: Error occured trying to write ") +
                                    (ascii_spoiled ? "NEWS.ASC" : "NEWS.ANS") + "!\n");
    EXPECT_EQ(publishing.files.content("NEWS.ASC"),
              ascii_spoiled ? "old ascii\r\n" : "new ascii\r\n");
    EXPECT_EQ(publishing.files.content("NEWS.ANS"),
              ascii_spoiled ? "new ansi\r\n" : "old ansi\r\n");
    EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS", "NEWS.ASC"}));
  }
}

TEST(CopyAndDelete, ReportsABulletinInAMissingFolderAndPublishesTheOther) {
  Publishing publishing("new ascii\n", "new ansi\n");
  publishing.run.ascii.pathname = "gone/NEWS.ASC";
  const Status status = copy_and_delete(publishing.run);
  EXPECT_EQ(status.message(), "File Error: Error occured trying to write gone/NEWS.ASC!\n");
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "new ansi\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS"}));
}

TEST(ReplaceFile, KeepsModeOwnerAndGroupOfTheOldFile) {
  MemoryFileSystem files;
  files.add_directory("bbs");
  {
    std::unique_ptr<WritableFile> old =
        std::move(files.create_for_writing("bbs/NEWS.ASC", CreateMode::exclusive).value());
    ASSERT_TRUE(old->append("old bulletin\r\n").ok());
    ASSERT_TRUE(old->set_owner(1001, 1002).ok());
    ASSERT_TRUE(old->set_mode(0444).ok());
    ASSERT_TRUE(old->close().ok());
  }
  std::unique_ptr<ReadableFile> reader = std::move(files.open_for_reading("bbs/NEWS.ASC").value());
  std::unique_ptr<ReadableFile> bytes = source(files, "new bulletin\r\n");

  ASSERT_TRUE(replace_file(files, "bbs/NEWS.ASC", *bytes).ok());

  EXPECT_EQ(files.content("bbs/NEWS.ASC"), "new bulletin\r\n");
  const std::optional<FileInfo> info = files.info("bbs/NEWS.ASC");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->mode, 0444u);
  EXPECT_EQ(info->owner, 1001u);
  EXPECT_EQ(info->group, 1002u);
  // A caller who had the old bulletin open goes on reading all of it.
  EXPECT_EQ(read_all(*reader), "old bulletin\r\n");
  EXPECT_EQ(files.file_names(), (Names{"SOURCE", "bbs/NEWS.ASC"}));
  // Flushed and renamed for good: a power cut right after keeps the new one.
  files.power_cut();
  EXPECT_EQ(files.content("bbs/NEWS.ASC"), "new bulletin\r\n");
}

TEST(ReplaceFile, FailsIntoAMissingFolderAndLeavesNothingBehind) {
  MemoryFileSystem files;
  std::unique_ptr<ReadableFile> bytes = source(files, "new bulletin\r\n");
  EXPECT_FALSE(replace_file(files, "gone/NEWS.ASC", *bytes).ok());
  EXPECT_EQ(files.file_names(), (Names{"SOURCE"}));
}

TEST(ReplaceFile, FailingOperationLeavesTheOldFileAndNoTemporary) {
  long operations = 0;
  {
    MemoryFileSystem files;
    files.add_file("NEWS.ASC", "old bulletin\r\n");
    std::unique_ptr<ReadableFile> bytes = source(files, "new bulletin\r\n");
    const long before = files.operation_count();
    ASSERT_TRUE(replace_file(files, "NEWS.ASC", *bytes).ok());
    operations = files.operation_count() - before;
  }
  ASSERT_GT(operations, 0);
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE(k);
    MemoryFileSystem files;
    files.add_file("NEWS.ASC", "old bulletin\r\n", 0640);
    std::unique_ptr<ReadableFile> bytes = source(files, "new bulletin\r\n");
    files.fail_from(files.operation_count() + k, false);
    EXPECT_FALSE(replace_file(files, "NEWS.ASC", *bytes).ok());
    EXPECT_TRUE(files.failed());
    // Only the folder's flush comes after the rename; then the new file is in place.
    EXPECT_EQ(files.content("NEWS.ASC"), k < operations ? "old bulletin\r\n" : "new bulletin\r\n");
    EXPECT_EQ(files.info("NEWS.ASC")->mode, 0640u);
    EXPECT_EQ(files.file_names(), (Names{"NEWS.ASC", "SOURCE"}));
  }
}

TEST(ReplaceFile, ReplacesALeftoverOfAKilledRun) {
  MemoryFileSystem files;
  files.add_file("NEWS.ASC", "old bulletin\r\n");
  files.add_file(replacement_name("NEWS.ASC"), "half a bulletin from a killed ru");
  std::unique_ptr<ReadableFile> bytes = source(files, "new bulletin\r\n");
  ASSERT_TRUE(replace_file(files, "NEWS.ASC", *bytes).ok());
  EXPECT_EQ(files.content("NEWS.ASC"), "new bulletin\r\n");
  EXPECT_EQ(files.file_names(), (Names{"NEWS.ASC", "SOURCE"}));
}

}  // namespace
}  // namespace kovran
