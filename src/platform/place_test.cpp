#include "platform/place.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_env.h"
#include "platform/path.h"
#include "test.h"

namespace kovran {
namespace {

// Ids that differ from each other and from 0. Only equality counts: the link rule makes no
// exception for user 0, which is refused like the others.
constexpr std::uint32_t kMallory = 1001;
constexpr std::uint32_t kBoard = 1002;

// Returns the content, or the reason for a failed open in angle brackets, so that one string
// comparison covers both outcomes. The open goes through the held folder, not through the path.
std::string read_through(const Place& place) {
  Result<std::unique_ptr<ReadableFile>> file = place.folder->open_for_reading(place.name);
  if (!file.ok()) return "<" + std::string(file.status().reason()) + ">";
  std::string bytes;
  char buffer[64];
  for (;;) {
    Result<std::size_t> got = file.value()->read(buffer, sizeof buffer);
    if (!got.ok() || got.value() == 0) return bytes;
    bytes.append(buffer, got.value());
  }
}

TEST(ResolvePath, FollowsLinksOnTheWayAndAtTheEnd) {
  MemoryFileSystem files;
  files.add_directory("store");
  files.add_directory("links");
  files.add_directory("/srv");
  files.add_directory("/srv/board");
  files.add_file("store/real.asc", "real");
  files.add_file("/srv/board/NEWS.ANS", "absolute");
  files.add_link("NEWS.ASC", "links/first");
  // Relative to links/, where this link stands, not to where the walk began. The walk therefore
  // goes NEWS.ASC, links/first, links/../store/real.asc.
  files.add_link("links/first", "../store/real.asc");
  // An absolute target restarts the walk at the root, so the path reached no longer mentions
  // "board".
  files.add_link("board", "/srv/board");
  // `reached` is the path kept for messages: the one given when no link was met, else the folders
  // walked. `content` has the form that read_through() returns.
  struct Case {
    const char* path;
    const char* name;
    const char* reached;
    const char* content;
  } cases[] = {
      {"NEWS.ASC", "real.asc", "links/../store/real.asc", "real"},
      {"./store//real.asc", "real.asc", "./store//real.asc", "real"},
      {"board/NEWS.ANS", "NEWS.ANS", "/srv/board/NEWS.ANS", "absolute"},
      {"store/new.asc", "new.asc", "store/new.asc", "<No such file or directory>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<Place> place = resolve_path(files, c.path);
    ASSERT_OK(place);
    EXPECT_EQ(place.value().name, c.name);
    // Both sides are normalized, so that the spelling of separators and ".." does not matter.
    EXPECT_EQ(normal_form(place.value().path), normal_form(c.reached));
    EXPECT_EQ(read_through(place.value()), c.content);
  }
  // A missing folder on the way fails, while store/new.asc above resolves because only its last
  // name is missing.
  EXPECT_TRUE(resolve_path(files, "gone/NEWS.ASC").status().is_not_found());
  // A file standing where a folder is needed counts as not found, like a missing folder.
  EXPECT_TRUE(resolve_path(files, "store/real.asc/x").status().is_not_found());
  // A link to itself: the walk follows it 40 times and gives up on the 41st.
  files.add_link("loop", "loop");
  EXPECT_EQ(resolve_path(files, "loop").status().reason(), "Too many levels of symbolic links");
}

// A link is followed only when it belongs to the user running or to root,
// whoever owns the folder it stands in and whoever may write there: a
// member of a folder's group, or its owner, can have made it as well as
// any user where all may write. It is refused as the bulletin, as a folder
// on the way, and where a link that is followed leads to it.
TEST(ResolvePath, FollowsOnlyALinkOfTheUserRunningOrOfRoot) {
  struct Case {
    const char* name;
    std::uint32_t folder_mode;
    std::uint32_t folder_owner;
    std::uint32_t link_owner;
    std::uint32_t user;
    bool followed;
  } cases[] = {
      {"another user's link in a shared sticky folder", 01777, 0, kMallory, 0, false},
      {"the same for the board's user", 01777, 0, kMallory, kBoard, false},
      {"the user's own link", 01777, 0, kBoard, kBoard, true},
      {"root's link, for the board's user", 0755, kBoard, 0, kBoard, true},
      {"the folder owner's link", 01777, kBoard, kBoard, 0, false},
      {"a folder without the sticky bit", 0777, 0, kMallory, 0, false},
      {"the user's own link there", 0777, 0, 0, 0, true},
      {"a folder of a group that she is in", 02775, 0, kMallory, 0, false},
      {"the same for the board's user", 02775, kBoard, kMallory, kBoard, false},
      {"a folder of hers that no one else may write in", 0755, kMallory, kMallory, 0, false},
      {"a folder others may not write in", 01775, kBoard, kMallory, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* path : {"pub/NEWS.ASC", "pub/down/NEWS.ASC", "first"}) {
      SCOPED_TRACE(path);
      MemoryFileSystem files;
      files.set_user(c.user);
      files.name_user(kMallory, "mallory");
      files.name_user(kBoard, "board");
      files.add_directory("pub", c.folder_mode, c.folder_owner);
      files.add_directory("secret", 0700);
      files.add_file("secret/NEWS.ASC", "secret");
      // As the bulletin itself, as a folder on the way, and where the
      // user's own link leads.
      if (std::string(path) == "pub/down/NEWS.ASC") {
        files.add_link("pub/down", "../secret", c.link_owner);
      } else {
        files.add_link("pub/NEWS.ASC", "../secret/NEWS.ASC", c.link_owner);
      }
      files.add_link("first", "pub/NEWS.ASC", c.user);
      Result<Place> place = resolve_path(files, path);
      if (c.followed) {
        ASSERT_OK(place);
        EXPECT_EQ(read_through(place.value()), "secret");
        // Whoever may write in pub/ could have swapped the link.
        EXPECT_EQ(place.value().open_on_the_way, (c.folder_mode & 01002) == 0002);
      } else {
        ASSERT_FALSE(place.ok());
        EXPECT_FALSE(place.status().is_not_found());
        EXPECT_TRUE(is_foreign_link(place.status()));
        EXPECT_EQ(place.status().reason(),
                  foreign_link_reason(c.link_owner == kMallory ? "mallory" : "board"));
      }
    }
  }
}

// The reason names the link's owner as the system does, by the number
// where the user has no name; a file that is missing, or a loop, is no
// refusal of a link.
TEST(ResolvePath, NamesTheOwnerOfALinkThatItRefuses) {
  MemoryFileSystem files;
  files.add_link("NEWS.ASC", "/etc/shadow", kMallory);
  files.add_link("loop", "loop");
  const Status refused = resolve_path(files, "NEWS.ASC").status();
  EXPECT_TRUE(is_foreign_link(refused));
  EXPECT_EQ(refused.reason(),
            "a link that user 1001 made; kovran follows only links of the user running it or "
            "of root");
  EXPECT_FALSE(is_foreign_link(resolve_path(files, "gone/NEWS.ASC").status()));
  EXPECT_FALSE(is_foreign_link(resolve_path(files, "loop").status()));
}

// Where files have no owners that tell users apart (Windows), every link
// is followed, as before.
TEST(ResolvePath, FollowsEveryLinkWhereUsersAreNotToldApart) {
  class WithoutUsers : public MemoryFileSystem {
   public:
    std::optional<std::uint32_t> user() override { return std::nullopt; }
  };
  WithoutUsers files;
  files.add_directory("pub", 0777);
  files.add_directory("store");
  files.add_file("store/NEWS.ASC", "stored");
  files.add_link("pub/NEWS.ASC", "../store/NEWS.ASC", kMallory);
  Result<Place> place = resolve_path(files, "pub/NEWS.ASC");
  ASSERT_OK(place);
  EXPECT_EQ(read_through(place.value()), "stored");
}

// Where a folder cannot read a link and its owner in one step, a link
// swapped in between the look and the read is not taken for the one
// looked at: the walk fails rather than follow it.
TEST(ResolvePath, ALinkSwappedWhileItIsReadIsNotFollowed) {
  class Swapping : public MemoryFileSystem {
   public:
    class SwappingFolder : public Folder {
     public:
      SwappingFolder(std::unique_ptr<Folder> inner, MemoryFileSystem& files)
          : inner_(std::move(inner)), files_(files) {}
      Result<FileInfo> info() override { return inner_->info(); }
      Result<FileInfo> look(const std::string& name) override { return inner_->look(name); }
      // Root's link is looked at; hers is read.
      Result<std::string> read_link(const std::string& name) override {
        if (Status gone = files_.remove(name); !gone.ok()) return gone;
        files_.add_link(name, "/secret/NEWS.ASC", kMallory);
        return inner_->read_link(name);
      }
      Result<std::unique_ptr<Folder>> open_folder(const std::string& name) override {
        return inner_->open_folder(name);
      }
      Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) override {
        return inner_->open_for_reading(name);
      }
      Result<std::unique_ptr<WritableFile>> create(const std::string& name) override {
        return inner_->create(name);
      }
      Status link(Folder& source, const std::string& from, const std::string& to) override {
        return inner_->link(source, from, to);
      }
      Status rename(const std::string& from, const std::string& to) override {
        return inner_->rename(from, to);
      }
      Status remove(const std::string& name) override { return inner_->remove(name); }
      Status sync() override { return inner_->sync(); }
      Result<std::unique_ptr<FileLock>> lock(const std::string& name, bool wait) override {
        return inner_->lock(name, wait);
      }

     private:
      std::unique_ptr<Folder> inner_;
      MemoryFileSystem& files_;
    };
    Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override {
      Result<std::unique_ptr<Folder>> inner = MemoryFileSystem::open_folder(path);
      if (!inner.ok()) return inner;
      return std::unique_ptr<Folder>(
          std::make_unique<SwappingFolder>(std::move(inner.value()), *this));
    }
  };
  Swapping files;
  files.add_directory("/secret", 0700);
  files.add_directory("/store");
  files.add_file("/secret/NEWS.ASC", "secret");
  files.add_link("NEWS.ASC", "/store/NEWS.ASC");
  Result<Place> place = resolve_path(files, "NEWS.ASC");
  ASSERT_FALSE(place.ok());
  EXPECT_FALSE(place.status().is_not_found());
  EXPECT_EQ(place.status().reason(), "Resource temporarily unavailable");
}

// What was resolved stays where it was: a link swapped in under the name
// later is never followed.
TEST(ResolvePath, TheFolderHeldIsNotRedirectedByALinkSwappedInLater) {
  MemoryFileSystem files;
  files.add_directory("pub", 01777);
  files.add_directory("secret", 0700);
  files.add_file("secret/evil", "root's");
  files.add_file("pub/NEWS.ASC", "planted");
  // Owners are compared for links only, so another user's regular file still resolves.
  files.set_owner("pub/NEWS.ASC", kMallory, kMallory);
  Result<Place> place = resolve_path(files, "pub/NEWS.ASC");
  ASSERT_OK(place);
  // The Place is already resolved here; from now on its name stands for a link instead of the
  // file.
  ASSERT_OK(files.remove("pub/NEWS.ASC"));
  files.add_link("pub/NEWS.ASC", "../secret/evil", kMallory);

  Folder& folder = *place.value().folder;
  // Opening through the folder does not follow a link at the name. The reason is the one a loop
  // gives, although there is just one link.
  EXPECT_EQ(read_through(place.value()), "<Too many levels of symbolic links>");
  Result<std::unique_ptr<WritableFile>> created = folder.create("NEWS.ASC.kovran-new");
  ASSERT_OK(created);
  ASSERT_OK(created.value()->append("bulletin"));
  ASSERT_OK(created.value()->close());
  // Renaming replaces the link itself, not the file it leads to, which the three checks below
  // confirm.
  ASSERT_OK(folder.rename("NEWS.ASC.kovran-new", "NEWS.ASC"));
  EXPECT_EQ(files.content("secret/evil"), "root's");
  EXPECT_EQ(files.link_target("pub/NEWS.ASC"), std::nullopt);
  EXPECT_EQ(files.content("pub/NEWS.ASC"), "bulletin");
}

// /dev/stdin of a run fed by a pipe: /proc's link leads to "pipe:[N]", no
// name in any folder, and only the kernel opens it.
TEST(OpenResolved, OpensAPipeThroughTheKernelsOwnLink) {
  // Plays the kernel's part: only opening the whole path "/dev/fd/0" yields the pipe's bytes,
  // while a lookup through the folder finds no such name.
  class WithAPipe : public MemoryFileSystem {
   public:
    Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& path) override {
      if (path == "/dev/fd/0") return MemoryFileSystem::open_for_reading("piped");
      return MemoryFileSystem::open_for_reading(path);
    }
  };
  WithAPipe files;
  files.add_file("piped", "through a pipe");
  files.add_directory("/dev");
  files.add_directory("/dev/fd");
  // The target has no root, so resolving ends at the name "pipe:[4711]" in /dev/fd. Opening that
  // fails with not_found, and its form lets open_resolved() open the original path.
  files.add_link("/dev/fd/0", "pipe:[4711]");
  // Without ":[" the name is not taken for a kernel object, so the not_found stands.
  files.add_link("/dev/fd/1", "pipe-4711");
  Result<std::unique_ptr<ReadableFile>> piped = open_resolved(files, "/dev/fd/0");
  ASSERT_OK(piped);
  char buffer[32];
  Result<std::size_t> got = piped.value()->read(buffer, sizeof buffer);
  ASSERT_OK(got);
  EXPECT_EQ(std::string(buffer, got.value()), "through a pipe");
  // Any other link that leads nowhere leads nowhere.
  EXPECT_TRUE(open_resolved(files, "/dev/fd/1").status().is_not_found());
}

}  // namespace
}  // namespace kovran
