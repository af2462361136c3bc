/*
 * Checks that the in-memory file system fails, loses data and reports errors as the tests built on
 * it expect. Tests prepare a MemoryFileSystem with the setting-up calls, which are not counted,
 * then make counted calls whose numbers fail_from() and before_operation() refer to. Where a
 * trailing comment gives such a number, adding or removing a call before it shifts the ones after.
 * The later tests follow the two steps of durability, syncing a file for its bytes and syncing its
 * folder for its names, by cutting the power and looking at what is left.
 */
#include "platform/memory_env.h"
#include "test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovran {
namespace {

// Which of `count` operations fail; each one is a stat of a file that exists.
std::vector<bool> failures(MemoryFileSystem& files, int count) {
  std::vector<bool> failed;
  // Each stat() uses up one operation, so a second call on the same file system goes on counting
  // where the first stopped. "A" must exist, or entries would be true for a reason other than the
  // failure asked for.
  for (int i = 0; i < count; ++i) failed.push_back(!files.stat("A").ok());
  return failed;
}

TEST(MemoryFileSystem, FailsOneOperationOrEveryOneFromThereOn) {
  MemoryFileSystem once;
  once.add_file("A", "a");
  once.fail_from(3, false);
  EXPECT_EQ(failures(once, 2), std::vector<bool>({false, false}));
  // Asking for a failure does not set failed(); only reaching operation 3 does, and just 1 and 2
  // have run.
  EXPECT_FALSE(once.failed());
  // These are operations 3, 4 and 5, so the single failure comes first and the two after it
  // succeed again.
  EXPECT_EQ(failures(once, 3), std::vector<bool>({true, false, false}));
  EXPECT_TRUE(once.failed());
  EXPECT_EQ(once.operation_count(), 5);

  MemoryFileSystem persistent;
  persistent.add_file("A", "a");
  persistent.fail_from(2, true);
  EXPECT_EQ(failures(persistent, 5), std::vector<bool>({false, true, true, true, true}));
}

TEST(MemoryFileSystem, CountsCallsOnTheFilesItHandsOut) {
  MemoryFileSystem files;
  files.add_file("A", "abc");
  Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("A");  // 1
  ASSERT_OK(file);
  // The number is absolute, counted from the start of the file system and not from this call:
  // opening was 1, so the next read passes and the one after it fails.
  files.fail_from(3, false);
  char buffer[8];
  Result<std::size_t> first = file.value()->read(buffer, 2);  // 2
  ASSERT_OK(first);
  EXPECT_EQ(std::string(buffer, first.value()), "ab");
  // A failed read must not move the position: it stays at 2, so the retry below still gets "c".
  EXPECT_FALSE(file.value()->read(buffer, 8).ok());          // 3
  Result<std::size_t> rest = file.value()->read(buffer, 8);  // 4
  ASSERT_OK(rest);
  EXPECT_EQ(std::string(buffer, rest.value()), "c");
}

// Another process swaps a name between two operations: the first sees
// the old file, the second the second name of another one, and a file
// opened before keeps reading the old one.
TEST(MemoryFileSystem, AnotherProcessActsJustBeforeTheOperationAsked) {
  MemoryFileSystem files;
  files.add_file("A", "old");
  files.add_file("B", "other");
  // The action runs inside the third counted call. It uses a setting-up call, so it takes no
  // number of its own.
  files.before_operation(3, [&] { files.add_second_name("A", "B"); });
  Result<FileInfo> before = files.stat("A");                                 // 1
  Result<std::unique_ptr<ReadableFile>> held = files.open_for_reading("A");  // 2
  Result<FileInfo> after = files.stat("A");                                  // 3
  ASSERT_OK(before);
  ASSERT_OK(held);
  ASSERT_OK(after);
  EXPECT_NE(after.value().inode, before.value().inode);
  EXPECT_EQ(after.value().inode, files.info("B")->inode);
  char buffer[8];
  // The open file holds on to the file it was opened on, not to the name "A", which now leads
  // elsewhere.
  Result<std::size_t> got = held.value()->read(buffer, sizeof buffer);  // 4
  ASSERT_OK(got);
  EXPECT_EQ(std::string(buffer, got.value()), "old");
  EXPECT_EQ(files.content("A"), "other");
  // Standard input, a pipe, cannot be read a second time.
  files.set_standard_input("piped");
  EXPECT_FALSE(files.open_standard_input().value()->read_again().ok());
}

TEST(MemoryFileSystem, AFailingAppendWritesHalfOfItsBytes) {
  MemoryFileSystem files;
  Result<std::unique_ptr<WritableFile>> file =
      files.create_for_writing("OUT", CreateMode::truncate);
  ASSERT_OK(file);
  ASSERT_OK(file.value()->append("1234"));
  // Counting from operation_count() makes the very next call fail: creating and appending were 1
  // and 2, so this asks for 3.
  files.fail_from(files.operation_count() + 1, false);
  EXPECT_FALSE(file.value()->append("abcdef").ok());
  // Half of the six bytes, "abc", lands after the earlier "1234", and content() shows it without a
  // sync or close.
  EXPECT_EQ(files.content("OUT"), "1234abc");
}

TEST(MemoryFileSystem, AnswersLikeTheRealFileSystem) {
  MemoryFileSystem files;
  files.add_directory("sub");
  files.add_file("A", "old");
  EXPECT_TRUE(files.open_for_reading("missing").status().is_not_found());
  Result<std::unique_ptr<ReadableFile>> folder = files.open_for_reading("sub");
  EXPECT_FALSE(folder.ok());
  // A folder is there but cannot be read as a file, so the error must differ from that of a
  // missing name.
  EXPECT_FALSE(folder.status().is_not_found());
  EXPECT_TRUE(files.create_for_writing("none/B", CreateMode::truncate).status().is_not_found());
  EXPECT_FALSE(files.create_for_writing("A", CreateMode::exclusive).ok());
  EXPECT_EQ(files.content("A"), "old");
  EXPECT_TRUE(files.remove("missing").is_not_found());
  EXPECT_TRUE(files.stat("missing").status().is_not_found());
  EXPECT_OK(files.stat("./A"));

  Result<std::unique_ptr<FileLock>> held = files.lock("KOVRAN.LCK", false);
  ASSERT_OK(held);
  ASSERT_NE(held.value(), nullptr);
  Result<std::unique_ptr<FileLock>> busy = files.lock("KOVRAN.LCK", false);
  ASSERT_OK(busy);
  // A lock held elsewhere is no error when not waiting: the result is ok and holds a null pointer,
  // so callers must check both.
  EXPECT_EQ(busy.value(), nullptr);
  // Destroying the lock object gives the lock up; without this the third attempt would get null as
  // well.
  held.value().reset();
  Result<std::unique_ptr<FileLock>> again = files.lock("KOVRAN.LCK", false);
  ASSERT_OK(again);
  EXPECT_NE(again.value(), nullptr);
}

// The link count is the names a file has now, as an open file sees it too.
TEST(MemoryFileSystem, CountsTheNamesOfAFile) {
  MemoryFileSystem files;
  files.add_file("A", "text");
  Result<std::unique_ptr<ReadableFile>> open = files.open_for_reading("A");
  ASSERT_OK(open);
  Result<std::unique_ptr<Folder>> folder = files.open_folder(".");
  ASSERT_OK(folder);
  ASSERT_OK(folder.value()->link(*folder.value(), "A", "B"));
  EXPECT_EQ(folder.value()->look("B").value().nlink, 2u);
  // This file was opened when "A" was its only name, so the count must be worked out on asking,
  // not kept from opening.
  EXPECT_EQ(open.value()->info().value().nlink, 2u);
  ASSERT_OK(files.remove("A"));
  EXPECT_EQ(folder.value()->look("B").value().nlink, 1u);
  ASSERT_OK(files.remove("B"));
  // The open file outlives its last name, and then counts 0 names.
  EXPECT_EQ(open.value()->info().value().nlink, 0u);
}

// A file rewritten in place, written and closed, but never synced.
void rewrite(MemoryFileSystem& files, const std::string& path, const std::string& content,
             bool sync) {
  Result<std::unique_ptr<WritableFile>> file = files.create_for_writing(path, CreateMode::truncate);
  ASSERT_OK(file);
  ASSERT_OK(file.value()->append(content));
  if (sync) {
    // This makes the bytes durable but not a newly created name, which needs sync_directory() on
    // its folder.
    ASSERT_OK(file.value()->sync());
  }
  ASSERT_OK(file.value()->close());
}

TEST(MemoryFileSystem, PowerCutDropsWhatWasNotSynced) {
  MemoryFileSystem files;
  files.add_file("KEPT", "old");
  files.add_file("LOST", "old");
  rewrite(files, "KEPT", "new", true);
  rewrite(files, "LOST", "new", false);
  rewrite(files, "UNNAMED", "data", true);  // its name was never made durable
  files.power_cut();
  EXPECT_EQ(files.content("KEPT"), "new");
  // add_file() put the name and "old" on the disk, so the cut brings back the old text instead of
  // an empty or missing file.
  EXPECT_EQ(files.content("LOST"), "old");
  EXPECT_EQ(files.content("UNNAMED"), std::nullopt);
}

TEST(MemoryFileSystem, PowerCutRevertsARenameUntilItsFolderIsSynced) {
  for (const bool synced : {false, true}) {
    SCOPED_TRACE(synced ? "synced" : "not synced");
    MemoryFileSystem files;
    files.add_directory("news");
    files.add_file("news/NEWS.ASC", "old");
    files.add_file("news/NEWS.ASC.kovran-new", "new");
    ASSERT_OK(files.rename("news/NEWS.ASC.kovran-new", "news/NEWS.ASC"));
    // Syncing the working directory covers the names in it, not those inside "news", so the rename
    // is still undone in the unsynced round.
    ASSERT_OK(files.sync_directory(""));  // another folder does not count
    if (synced) {
      ASSERT_OK(files.sync_directory("news"));
    }
    files.power_cut();
    EXPECT_EQ(files.content("news/NEWS.ASC"), synced ? "new" : "old");
    // Undoing the rename brings back both names with their own contents; once synced, the
    // temporary name is gone for good.
    EXPECT_EQ(files.content("news/NEWS.ASC.kovran-new"),
              synced ? std::nullopt : std::optional<std::string>("new"));
  }
}

TEST(MemoryFileSystem, FilesHandedOutBeforeAPowerCutStopWorking) {
  MemoryFileSystem files;
  files.add_file("IN", "abc");
  Result<std::unique_ptr<ReadableFile>> in = files.open_for_reading("IN");
  Result<std::unique_ptr<WritableFile>> out = files.create_for_writing("OUT", CreateMode::truncate);
  ASSERT_OK(in);
  ASSERT_OK(out);
  files.power_cut();
  char buffer[4];
  EXPECT_FALSE(in.value()->read(buffer, sizeof buffer).ok());
  EXPECT_FALSE(out.value()->append("x").ok());
  EXPECT_FALSE(out.value()->sync().ok());
  // Even closing reports an error, so a writer cannot mistake the interrupted file for a finished
  // one.
  EXPECT_FALSE(out.value()->close().ok());

  // Only the old handles are dead: the file system itself works on, and a fresh open reads "IN"
  // from its start.
  Result<std::unique_ptr<ReadableFile>> reopened = files.open_for_reading("IN");
  ASSERT_OK(reopened);
  Result<std::size_t> got = reopened.value()->read(buffer, sizeof buffer);
  ASSERT_OK(got);
  EXPECT_EQ(std::string(buffer, got.value()), "abc");
}

}  // namespace
}  // namespace kovran
