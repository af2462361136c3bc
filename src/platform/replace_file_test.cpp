#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/memory_env.h"
#include "test.h"

namespace kovran {
namespace {

using Names = std::vector<std::string>;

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

TEST(ReplaceFile, KeepsModeOwnerAndGroupOfTheOldFile) {
  MemoryFileSystem files;
  files.add_directory("bbs");
  {
    std::unique_ptr<WritableFile> old =
        std::move(files.create_for_writing("bbs/NEWS.ASC", CreateMode::exclusive).value());
    ASSERT_OK(old->append("old bulletin\r\n"));
    ASSERT_OK(old->set_owner(1001, 1002));
    ASSERT_OK(old->set_mode(0444));
    ASSERT_OK(old->close());
  }
  std::unique_ptr<ReadableFile> reader = std::move(files.open_for_reading("bbs/NEWS.ASC").value());
  std::unique_ptr<ReadableFile> bytes = source(files, "new bulletin\r\n");

  ASSERT_OK(replace_file(files, "bbs/NEWS.ASC", *bytes));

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
    ASSERT_OK(replace_file(files, "NEWS.ASC", *bytes));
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
  ASSERT_OK(replace_file(files, "NEWS.ASC", *bytes));
  EXPECT_EQ(files.content("NEWS.ASC"), "new bulletin\r\n");
  EXPECT_EQ(files.file_names(), (Names{"NEWS.ASC", "SOURCE"}));
}

}  // namespace
}  // namespace kovran
