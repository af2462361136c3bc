#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "test.h"

namespace kovran {
namespace {

using Names = std::vector<std::string>;

std::string read_all(ReadableFile& file) {
  std::string bytes;
  char buffer[7];  // small, so the reader is asked more than once
  for (;;) {
    Result<std::size_t> got = file.read(buffer, sizeof buffer);
    if (!got.ok() || got.value() == 0) return bytes;
    bytes.append(buffer, got.value());
  }
}

// A finished new version of the target, as publishing leaves it: written,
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

// What publishing knows of a bulletin when it replaces it: the place its
// path led to, and the old file as it was then.
struct Prepared {
  Place place;
  ReplaceTarget target;
  std::unique_ptr<Folder> work;  // where NEWSTEMP.ASC is
};

Result<std::unique_ptr<Prepared>> prepare(MemoryFileSystem& files, const std::string& path) {
  auto prepared = std::make_unique<Prepared>();
  Result<Place> place = resolve_path(files, path);
  if (!place.ok()) return place.status();
  prepared->place = std::move(place.value());
  prepared->target.place = &prepared->place;
  Result<FileInfo> old = prepared->place.folder->look(prepared->place.name);
  if (old.ok()) {
    if (!old.value().is_regular()) return Status::error("not a regular file");
    prepared->target.old = old.value();
    Result<FileInfo> folder = prepared->place.folder->info();
    if (!folder.ok()) return folder.status();
    prepared->target.keep_owner = owner_safe_to_keep(old.value(), folder.value(), files.user());
    prepared->target.fresh_mode = files.new_file_mode();
  }
  Result<std::unique_ptr<Folder>> work = files.open_folder(".");
  if (!work.ok()) return work.status();
  prepared->work = std::move(work.value());
  return prepared;
}

// By way of NAME.new beside the file, keeping the old one as NAME.old.
Replacement replace_prepared(MemoryFileSystem& files, Prepared& prepared) {
  const std::string& name = prepared.place.name;
  return replace_file(files, *prepared.work, "NEWSTEMP.ASC", prepared.target, name + ".new",
                      {name + ".old", name + ".old.new"});
}

// Each case runs where the source can become the file itself and where it
// must be copied.
class ReplaceFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { files.set_hard_links(GetParam()); }

  // Replaces `path` with `bytes` the way publishing does.
  Replacement replace(const std::string& path, const std::string& bytes) {
    Result<std::unique_ptr<Prepared>> prepared = prepare(files, path);
    if (!prepared.ok()) return {prepared.status(), Status()};
    if (Status written = write_source(files, prepared.value()->target, bytes); !written.ok()) {
      return {written, Status()};
    }
    return replace_prepared(files, *prepared.value());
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
    ASSERT_OK(old->sync());
    ASSERT_OK(old->close());
  }
  std::unique_ptr<ReadableFile> reader = std::move(files.open_for_reading("bbs/NEWS.ASC").value());

  const Replacement replaced = replace("bbs/NEWS.ASC", "new bulletin\r\n");
  ASSERT_OK(replaced.status);
  EXPECT_OK(replaced.cleanup);
  EXPECT_TRUE(replaced.in_place);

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
  // The old file is kept beside it, as it was: the file itself where it can
  // have a second name.
  EXPECT_EQ(files.content("bbs/NEWS.ASC.old"), "old bulletin\r\n");
  const std::optional<FileInfo> old = files.info("bbs/NEWS.ASC.old");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->mode, 0444u);
  EXPECT_EQ(old->owner, 1001u);
  EXPECT_EQ(old->group, 1002u);
  EXPECT_EQ(files.file_names(), (Names{"NEWSTEMP.ASC", "bbs/NEWS.ASC", "bbs/NEWS.ASC.old"}));
  // Flushed and renamed for good: a power cut right after keeps the new one
  // and the old one.
  files.power_cut();
  EXPECT_EQ(files.content("bbs/NEWS.ASC"), "new bulletin\r\n");
  EXPECT_EQ(files.content("bbs/NEWS.ASC.old"), "old bulletin\r\n");
}

TEST_P(ReplaceFile, KeepsOnlyTheVersionItReplaces) {
  files.add_file("NEWS.ASC", "second\r\n");
  files.add_file("NEWS.ASC.old", "first\r\n");
  ASSERT_OK(replace("NEWS.ASC", "third\r\n").status);
  EXPECT_EQ(files.content("NEWS.ASC"), "third\r\n");
  EXPECT_EQ(files.content("NEWS.ASC.old"), "second\r\n");

  // A file made where there was none replaces nothing: an old version from
  // before it would take an undo back further than one run.
  files.add_file("NEW.ASC.old", "long ago\r\n");
  ASSERT_OK(files.remove("NEWSTEMP.ASC"));
  ASSERT_OK(replace("NEW.ASC", "first\r\n").status);
  EXPECT_EQ(files.content("NEW.ASC"), "first\r\n");
  EXPECT_EQ(files.content("NEW.ASC.old"), std::nullopt);
}

// Who owns the new version: the old owner only where that owner cannot
// have planted the file to receive the bulletin; without the owner, the
// old mode goes too, for the mode of a new file of the run.
TEST_P(ReplaceFile, KeepsTheOwnerOnlyWhereItIsSafe) {
  constexpr std::uint32_t kMallory = 1001;
  constexpr std::uint32_t kBoard = 1002;
  struct Case {
    const char* name;
    std::uint32_t user;
    std::uint32_t folder_mode;
    std::uint32_t folder_owner;
    std::uint32_t file_owner;
    bool kept;
  } cases[] = {
      {"the user's own file", 0, 01777, 0, 0, true},
      {"the folder owner's file", 0, 01777, kBoard, kBoard, true},
      {"a file in a folder only its owner writes", 0, 0755, kBoard, kMallory, true},
      {"another user's file in a shared sticky folder", 0, 01777, 0, kMallory, false},
      {"another user's file in a group's folder", 0, 0775, kBoard, kMallory, false},
      {"the same for the board's user", kBoard, 01777, 0, kMallory, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.set_hard_links(GetParam());
    fs.set_user(c.user);
    fs.set_umask(027);
    fs.add_directory("pub", c.folder_mode, c.folder_owner);
    fs.add_file("pub/NEWS.ASC", "old bulletin\r\n", 06666);
    fs.set_owner("pub/NEWS.ASC", c.file_owner, c.file_owner);
    Result<std::unique_ptr<Prepared>> prepared = prepare(fs, "pub/NEWS.ASC");
    ASSERT_OK(prepared);
    EXPECT_EQ(prepared.value()->target.keep_owner, c.kept);
    ASSERT_OK(write_source(fs, prepared.value()->target, "new bulletin\r\n"));
    ASSERT_OK(replace_prepared(fs, *prepared.value()).status);
    const std::optional<FileInfo> info = fs.info("pub/NEWS.ASC");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->owner, c.kept ? c.file_owner : c.user);
    EXPECT_EQ(info->mode, c.kept ? 06666u : 0640u);
  }
}

TEST_P(ReplaceFile, FailsIntoAMissingFolderAndLeavesNothingBehind) {
  const Replacement replaced = replace("gone/NEWS.ASC", "new bulletin\r\n");
  EXPECT_FALSE(replaced.status.ok());
  EXPECT_FALSE(replaced.in_place);
  EXPECT_OK(replaced.cleanup);
  EXPECT_EQ(files.file_names(), Names{});
}

// A link that appears under the name after the path was resolved is
// replaced itself; what it points to is never written.
TEST_P(ReplaceFile, ReplacesALinkSwappedInAfterResolvingInsteadOfFollowingIt) {
  files.add_directory("pub", 01777);
  files.add_directory("secret", 0700);
  files.add_file("secret/evil", "root's own\n");
  files.add_file("pub/NEWS.ASC", "old bulletin\r\n");
  Result<std::unique_ptr<Prepared>> prepared = prepare(files, "pub/NEWS.ASC");
  ASSERT_OK(prepared);
  ASSERT_OK(write_source(files, prepared.value()->target, "new bulletin\r\n"));
  ASSERT_OK(files.remove("pub/NEWS.ASC"));
  files.add_link("pub/NEWS.ASC", "../secret/evil", 1001);
  ASSERT_OK(replace_prepared(files, *prepared.value()).status);
  EXPECT_EQ(files.content("secret/evil"), "root's own\n");
  EXPECT_EQ(files.link_target("pub/NEWS.ASC"), std::nullopt);
  EXPECT_EQ(files.content("pub/NEWS.ASC"), "new bulletin\r\n");
  // Nor is the link kept for an undo.
  EXPECT_EQ(files.content("pub/NEWS.ASC.old"), std::nullopt);
  EXPECT_EQ(files.link_target("pub/NEWS.ASC.old"), std::nullopt);
}

// The operations replace_file() makes over a fault-free file system.
long replace_operations(bool hard_links) {
  MemoryFileSystem clean;
  clean.set_hard_links(hard_links);
  clean.add_file("NEWS.ASC", "old bulletin\r\n");
  Result<std::unique_ptr<Prepared>> prepared = prepare(clean, "NEWS.ASC");
  if (!prepared.ok()) return 0;
  if (!write_source(clean, prepared.value()->target, "new bulletin\r\n").ok()) return 0;
  const long before = clean.operation_count();
  if (!replace_prepared(clean, *prepared.value()).status.ok()) return 0;
  return clean.operation_count() - before;
}

TEST_P(ReplaceFile, FailingOperationLeavesTheOldFileAndNoReplacement) {
  const long operations = replace_operations(GetParam());
  ASSERT_GT(operations, 0);
  for (const bool persistent : {false, true}) {
    for (long k = 1; k <= operations; ++k) {
      SCOPED_TRACE(std::to_string(k) + (persistent ? " and on" : " once"));
      MemoryFileSystem fs;
      fs.set_hard_links(GetParam());
      fs.add_file("NEWS.ASC", "old bulletin\r\n", 0640);
      Result<std::unique_ptr<Prepared>> prepared = prepare(fs, "NEWS.ASC");
      ASSERT_OK(prepared);
      ASSERT_OK(write_source(fs, prepared.value()->target, "new bulletin\r\n"));
      fs.fail_from(fs.operation_count() + k, persistent);
      const Replacement replaced = replace_prepared(fs, *prepared.value());
      EXPECT_TRUE(fs.failed());
      // A failed link is made up for by a copy; after the rename, only the
      // folder's flush can fail, and then the new file is already in place.
      const bool recovered = replaced.status.ok();
      const bool renamed = k == operations;
      EXPECT_EQ(replaced.in_place, recovered || renamed);
      EXPECT_EQ(fs.content("NEWS.ASC"),
                recovered || renamed ? "new bulletin\r\n" : "old bulletin\r\n");
      // The two links: of the new file, and of the old one after looks at
      // the file and the kept name and the removal of its staging name.
      const long links[] = {2, GetParam() ? 6 : 15};
      if (recovered) {
        EXPECT_FALSE(persistent);
        EXPECT_TRUE(k == links[0] || k == links[1]) << "only a link may fail unseen";
      }
      EXPECT_EQ(fs.info("NEWS.ASC")->mode, 0640u);
      // The old version, if kept, is the old file whole.
      const std::optional<std::string> old = fs.content("NEWS.ASC.old");
      EXPECT_TRUE(!old || *old == "old bulletin\r\n");
      if (!persistent) {
        EXPECT_OK(replaced.cleanup);
        EXPECT_EQ(fs.content("NEWS.ASC.new"), std::nullopt);
        EXPECT_EQ(fs.content("NEWS.ASC.old.new"), std::nullopt);
      }
      // Unless the name is the new file's for good, a power cut brings the
      // old one back.
      fs.power_cut();
      EXPECT_EQ(fs.content("NEWS.ASC"), recovered ? "new bulletin\r\n" : "old bulletin\r\n");
    }
  }
}

// Someone who may write in the bulletin's folder gives its name a second
// name of a file that only root may read, at each moment of the
// replacement in turn: the version kept for an undo is the file replaced,
// or none, never that other file.
TEST_P(ReplaceFile, KeepsNoFileSwappedInUnderTheNameForAnUndo) {
  const long operations = replace_operations(GetParam());
  ASSERT_GT(operations, 0);
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE("swapped before operation " + std::to_string(k));
    MemoryFileSystem fs;
    fs.set_hard_links(GetParam());
    fs.add_directory("pub", 0775, 1002);
    fs.add_directory("secret", 0700);
    fs.add_file("secret/shadow", "root's own\n", 0600);
    fs.add_file("pub/NEWS.ASC", "old bulletin\r\n");
    Result<std::unique_ptr<Prepared>> prepared = prepare(fs, "pub/NEWS.ASC");
    ASSERT_OK(prepared);
    ASSERT_OK(write_source(fs, prepared.value()->target, "new bulletin\r\n"));
    fs.before_operation(fs.operation_count() + k,
                        [&] { fs.add_second_name("pub/NEWS.ASC", "secret/shadow"); });

    EXPECT_OK(replace_prepared(fs, *prepared.value()).status);

    const std::optional<std::string> kept = fs.content("pub/NEWS.ASC.old");
    EXPECT_TRUE(!kept || *kept == "old bulletin\r\n") << *kept;
    EXPECT_EQ(fs.content("pub/NEWS.ASC.old.new"), std::nullopt);
    EXPECT_EQ(fs.content("pub/NEWS.ASC.new"), std::nullopt);
    EXPECT_EQ(fs.content("secret/shadow"), "root's own\n");
  }
}

// The same while the bulletin is swapped with its kept version where the
// file system has no swap of two names: whatever the run swaps, the other
// file's bytes never stand under a mode that others may read.
TEST_P(ReplaceFile, SwapsNoFileSwappedInUnderTheName) {
  const auto set_up = [](MemoryFileSystem& fs) {
    fs.set_hard_links(GetParam());
    fs.set_exchange(false);
    fs.add_directory("pub", 0775, 1002);
    fs.add_directory("secret", 0700);
    fs.add_file("secret/shadow", "root's own\n", 0600);
    fs.add_file("pub/NEWS.ASC", "new bulletin\r\n");
    fs.add_file("pub/NEWS.ASC.old", "old bulletin\r\n");
  };
  const auto swap = [](MemoryFileSystem& fs) -> Status {
    Result<std::unique_ptr<Folder>> pub = fs.open_folder("pub");
    if (!pub.ok()) return pub.status();
    return swap_files(fs, *pub.value(), "NEWS.ASC", "NEWS.ASC.old", "NEWS.ASC.new");
  };
  MemoryFileSystem clean;
  set_up(clean);
  ASSERT_OK(swap(clean));
  ASSERT_EQ(clean.content("pub/NEWS.ASC"), "old bulletin\r\n");
  ASSERT_EQ(clean.content("pub/NEWS.ASC.old"), "new bulletin\r\n");
  int refused = 0;
  for (long k = 1; k <= clean.operation_count(); ++k) {
    SCOPED_TRACE("swapped before operation " + std::to_string(k));
    MemoryFileSystem fs;
    set_up(fs);
    fs.before_operation(k, [&] { fs.add_second_name("pub/NEWS.ASC", "secret/shadow"); });

    const Status swapped = swap(fs);

    if (!swapped.ok()) {
      ++refused;
      EXPECT_EQ(swapped.reason(), "another file was put in its place meanwhile");
      EXPECT_EQ(fs.content("pub/NEWS.ASC.old"), "old bulletin\r\n");
    }
    EXPECT_EQ(fs.content("pub/NEWS.ASC.new"), std::nullopt);
    for (const std::string& name : fs.file_names()) {
      if (fs.content(name) != "root's own\n") continue;
      EXPECT_EQ(fs.info(name)->mode, 0600u) << name;
    }
  }
  EXPECT_GT(refused, 0);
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
  EXPECT_EQ(files.content("NEWS.ASC.old"), "old bulletin\r\n");
  EXPECT_EQ(files.file_names(), (Names{"NEWS.ASC", "NEWS.ASC.old", "NEWSTEMP.ASC", "OTHER.ASC"}));
}

TEST_P(ReplaceFile, ReportsAReplacementThatCannotBeRemovedAfterAFailure) {
  files.add_directory("bbs");
  files.add_file("bbs/NEWS.ASC", "old bulletin\r\n");
  Result<std::unique_ptr<Prepared>> prepared = prepare(files, "bbs/NEWS.ASC");
  ASSERT_OK(prepared);
  ASSERT_OK(write_source(files, prepared.value()->target, "new bulletin\r\n"));
  // The rename, last but one, fails, and so does everything after it.
  files.fail_from(files.operation_count() + replace_operations(GetParam()) - 1, true);
  const Replacement replaced = replace_prepared(files, *prepared.value());
  EXPECT_FALSE(replaced.status.ok());
  EXPECT_FALSE(replaced.cleanup.ok());
  EXPECT_EQ(replaced.cleanup.reason(), "Input/output error");
  EXPECT_TRUE(files.content("bbs/NEWS.ASC.new"));
  EXPECT_EQ(files.content("bbs/NEWS.ASC"), "old bulletin\r\n");
}

INSTANTIATE_TEST_SUITE_P(Publishing, ReplaceFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "HardLink" : "Copy";
                         });

}  // namespace
}  // namespace kovran
