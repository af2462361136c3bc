#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "test.h"

namespace kovran {
namespace {

using Names = std::vector<std::string>;

// The name a new version takes beside the file before it is renamed over it.
std::string temp_of(const ReplaceTarget& target) { return target.path + ".new"; }

std::string read_all(ReadableFile& file) {
  std::string bytes;
  char buffer[7];  // small, so the reader is asked more than once
  for (;;) {
    Result<std::size_t> got = file.read(buffer, sizeof buffer);
    if (!got.ok() || got.value() == 0) return bytes;
    bytes.append(buffer, got.value());
  }
}

// A finished new version of `target.path`, as publishing leaves it: written,
// given the old file's attributes, flushed and closed.
Status write_source(MemoryFileSystem& files, const ReplaceTarget& target,
                    const std::string& bytes) {
  Result<std::unique_ptr<WritableFile>> file =
      files.create_for_writing("NEWSTEMP.ASC", CreateMode::exclusive);
  if (!file.ok()) return file.status();
  Status status = file.value()->append(bytes);
  if (status.ok()) status = keep_attributes(*file.value(), target);
  if (status.ok()) status = file.value()->sync();
  if (status.ok()) status = file.value()->close();
  return status;
}

// Each case runs where the source can become the file itself and where it
// must be copied.
class ReplaceFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { files.set_hard_links(GetParam()); }

  // Replaces `path` with `bytes` the way publishing does.
  Replacement replace(const std::string& path, const std::string& bytes) {
    Result<ReplaceTarget> target = find_replace_target(files, path);
    if (!target.ok()) return {target.status(), Status()};
    if (Status written = write_source(files, target.value(), bytes); !written.ok()) {
      return {written, Status()};
    }
    return replace_file(files, target.value(), "NEWSTEMP.ASC", temp_of(target.value()));
  }

  MemoryFileSystem files;
};

TEST_P(ReplaceFile, KeepsModeOwnerAndGroupOfTheOldFile) {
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

  const Replacement replaced = replace("bbs/NEWS.ASC", "new bulletin\r\n");
  ASSERT_OK(replaced.status);
  EXPECT_OK(replaced.cleanup);

  EXPECT_EQ(files.content("bbs/NEWS.ASC"), "new bulletin\r\n");
  const std::optional<FileInfo> info = files.info("bbs/NEWS.ASC");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->mode, 0444u);
  EXPECT_EQ(info->owner, 1001u);
  EXPECT_EQ(info->group, 1002u);
  // With hard links the new bulletin is the source itself, not a copy.
  EXPECT_EQ(info->inode == files.info("NEWSTEMP.ASC")->inode, GetParam());
  // A caller who had the old bulletin open goes on reading all of it.
  EXPECT_EQ(read_all(*reader), "old bulletin\r\n");
  EXPECT_EQ(files.file_names(), (Names{"NEWSTEMP.ASC", "bbs/NEWS.ASC"}));
  // Flushed and renamed for good: a power cut right after keeps the new one.
  files.power_cut();
  EXPECT_EQ(files.content("bbs/NEWS.ASC"), "new bulletin\r\n");
}

TEST_P(ReplaceFile, FailsIntoAMissingFolderAndLeavesNothingBehind) {
  const Replacement replaced = replace("gone/NEWS.ASC", "new bulletin\r\n");
  EXPECT_FALSE(replaced.status.ok());
  EXPECT_OK(replaced.cleanup);
  EXPECT_EQ(files.file_names(), (Names{"NEWSTEMP.ASC"}));
}

TEST_P(ReplaceFile, RefusesToReplaceAFolder) {
  files.add_directory("NEWS.ASC");
  EXPECT_FALSE(find_replace_target(files, "NEWS.ASC").ok());
}

// The operations replace_file() makes over a fault-free file system.
long replace_operations(bool hard_links) {
  MemoryFileSystem clean;
  clean.set_hard_links(hard_links);
  clean.add_file("NEWS.ASC", "old bulletin\r\n");
  ReplaceTarget target = find_replace_target(clean, "NEWS.ASC").value();
  if (!write_source(clean, target, "new bulletin\r\n").ok()) return 0;
  const long before = clean.operation_count();
  if (!replace_file(clean, target, "NEWSTEMP.ASC", temp_of(target)).status.ok()) return 0;
  return clean.operation_count() - before;
}

TEST_P(ReplaceFile, FailingOperationLeavesTheOldFileAndNoReplacement) {
  const long operations = replace_operations(GetParam());
  ASSERT_GT(operations, 0);
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE(k);
    MemoryFileSystem fs;
    fs.set_hard_links(GetParam());
    fs.add_file("NEWS.ASC", "old bulletin\r\n", 0640);
    ReplaceTarget target = find_replace_target(fs, "NEWS.ASC").value();
    ASSERT_OK(write_source(fs, target, "new bulletin\r\n"));
    fs.fail_from(fs.operation_count() + k, false);
    const Replacement replaced = replace_file(fs, target, "NEWSTEMP.ASC", temp_of(target));
    EXPECT_TRUE(fs.failed());
    EXPECT_OK(replaced.cleanup);
    // A failed link is made up for by a copy; after the rename, only the
    // folder's flush can fail, and then the new file is already in place.
    const bool recovered = replaced.status.ok();
    const bool renamed = k == operations;
    EXPECT_EQ(fs.content("NEWS.ASC"),
              recovered || renamed ? "new bulletin\r\n" : "old bulletin\r\n");
    if (recovered) {
      EXPECT_EQ(k, 2) << "only the link (the second operation) may fail unseen";
    }
    EXPECT_EQ(fs.info("NEWS.ASC")->mode, 0640u);
    EXPECT_EQ(fs.file_names(), (Names{"NEWS.ASC", "NEWSTEMP.ASC"}));
  }
}

TEST_P(ReplaceFile, RemovesALeftoverOfAKilledRunInsteadOfWritingThroughIt) {
  // The leftover may be a published bulletin under a second name.
  files.set_hard_links(true);
  files.add_file("OTHER.ASC", "another bulletin\r\n");
  ASSERT_OK(files.link("OTHER.ASC", "NEWS.ASC.new"));
  files.set_hard_links(GetParam());
  files.add_file("NEWS.ASC", "old bulletin\r\n");
  ASSERT_OK(replace("NEWS.ASC", "new bulletin\r\n").status);
  EXPECT_EQ(files.content("NEWS.ASC"), "new bulletin\r\n");
  EXPECT_EQ(files.content("OTHER.ASC"), "another bulletin\r\n");
  EXPECT_EQ(files.file_names(), (Names{"NEWS.ASC", "NEWSTEMP.ASC", "OTHER.ASC"}));
}

TEST_P(ReplaceFile, ReportsAReplacementThatCannotBeRemovedAfterAFailure) {
  files.add_file("NEWS.ASC", "old bulletin\r\n");
  ReplaceTarget target = find_replace_target(files, "NEWS.ASC").value();
  ASSERT_OK(write_source(files, target, "new bulletin\r\n"));
  // The rename, last but one, fails, and so does everything after it.
  files.fail_from(files.operation_count() + replace_operations(GetParam()) - 1, true);
  const Replacement replaced = replace_file(files, target, "NEWSTEMP.ASC", temp_of(target));
  EXPECT_FALSE(replaced.status.ok());
  EXPECT_FALSE(replaced.cleanup.ok());
  EXPECT_EQ(replaced.cleanup.reason(), "Input/output error");
  EXPECT_TRUE(files.content("NEWS.ASC.new"));
  EXPECT_EQ(files.content("NEWS.ASC"), "old bulletin\r\n");
}

INSTANTIATE_TEST_SUITE_P(Publishing, ReplaceFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "HardLink" : "Copy";
                         });

}  // namespace
}  // namespace kovran
