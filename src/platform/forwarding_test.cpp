#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_env.h"
#include "platform/test_forwarding.h"
#include "test.h"

namespace kovran {
namespace {

// Wraps every file and folder it hands out, as a stand-in that watches
// them does, and notes what they were handed out for.
class WrappingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // One entry for each object handed out, in order: its kind, then the name exactly as the caller
  // gave it. Folders write here as well, so this object must outlive them.
  std::vector<std::string> wrapped;

 private:
  // A folder that notes the files it opens in the log of the file system it came from.
  class Wrapped : public ForwardingFolder {
   public:
    Wrapped(std::unique_ptr<Folder> folder, std::vector<std::string>& wrapped)
        : ForwardingFolder(std::move(folder)), wrapped_(wrapped) {}

   private:
    std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                       const std::string& name) override {
      // The name is relative to the folder, so OLD opened here is noted as "read OLD", while the
      // same file opened by path gives "read news/OLD".
      wrapped_.push_back("read " + name);
      return std::make_unique<ForwardingReadable>(std::move(file));
    }
    std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                       const std::string& name) override {
      wrapped_.push_back("write " + name);
      return std::make_unique<ForwardingWritable>(std::move(file));
    }
    std::vector<std::string>& wrapped_;
  };

  std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder, const std::string& path) override {
    wrapped.push_back("folder " + path);
    // Passing the log on by reference is what lets files opened inside the folder show up beside
    // those opened by path.
    return std::make_unique<Wrapped>(std::move(folder), wrapped);
  }
  std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                     const std::string& path) override {
    wrapped.push_back("read " + path);
    return std::make_unique<ForwardingReadable>(std::move(file));
  }
  std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                     const std::string& path) override {
    wrapped.push_back("write " + path);
    return std::make_unique<ForwardingWritable>(std::move(file));
  }
};

// Every call reaches the memory file system beneath, once: each is one of
// its operations, and does there what it does.
TEST(Forwarding, EveryCallReachesTheTargetOnce) {
  MemoryFileSystem target;
  target.add_directory("news");
  target.add_file("news/OLD", "old", 0600);
  target.set_attribute("news/OLD", "user.board", "main");
  WrappingFileSystem files(target);
  // Starts at zero because the setup calls above go straight to the target and do not count as
  // operations; the first forwarded call must bring the count to 1.
  long expected = 0;
  // Raises the expected count by one and compares, so it must follow each forwarded call directly.
  // A call that never arrived leaves the target one short, and one forwarded twice leaves it one
  // ahead.
  const auto one_more = [&] { EXPECT_EQ(target.operation_count(), ++expected); };

  Result<std::unique_ptr<WritableFile>> fresh =
      files.create_for_writing("news/NEW", CreateMode::exclusive);
  ASSERT_OK(fresh);
  one_more();
  Result<std::unique_ptr<ReadableFile>> old = files.open_for_reading("news/OLD");
  ASSERT_OK(old);
  one_more();
  EXPECT_OK(fresh.value()->append("new"));
  one_more();
  // The target is given the file beneath the wrapped one it cannot know.
  EXPECT_OK(fresh.value()->take_extended_attributes(*old.value()));
  one_more();
  EXPECT_OK(fresh.value()->set_mode(0640));
  one_more();
  EXPECT_OK(fresh.value()->sync());
  one_more();
  EXPECT_OK(fresh.value()->close());
  one_more();
  // These questions go to the target itself and leave its count alone: after the seven operations
  // so far, opening the folder below must still be the eighth.
  EXPECT_EQ(target.content("news/NEW"), "new");
  EXPECT_EQ(target.info("news/NEW")->mode, 0640u);
  // Has to be compared before the rename further down, which puts the new file under the name OLD
  // and would leave nothing to tell apart.
  EXPECT_EQ(target.attributes("news/NEW"), target.attributes("news/OLD"));

  Result<std::unique_ptr<Folder>> news = files.open_folder("news");
  ASSERT_OK(news);
  one_more();
  EXPECT_OK(news.value()->look("NEW"));
  one_more();
  // The source folder is a wrapper too, so as with the old file above, the target must be handed
  // the folder beneath it.
  EXPECT_OK(news.value()->link(*news.value(), "NEW", "SECOND"));
  one_more();
  EXPECT_EQ(target.content("news/SECOND"), "new");
  // SECOND is another name of the new file, so OLD now reads "new" instead of "old".
  EXPECT_OK(news.value()->rename("SECOND", "OLD"));
  one_more();
  EXPECT_EQ(target.content("news/OLD"), "new");
  Result<std::unique_ptr<ReadableFile>> in_folder = news.value()->open_for_reading("OLD");
  ASSERT_OK(in_folder);
  one_more();
  // Pieces of two bytes split the three-byte content, so the reader must keep its position between
  // calls. The count is not followed from here on, as one such helper call makes several reads.
  EXPECT_EQ(testing::read_in_pieces(*in_folder.value(), 2), "new");
  EXPECT_OK(news.value()->remove("NEW"));
  EXPECT_OK(files.sync_directory("news"));
  EXPECT_FALSE(target.content("news/NEW").has_value());
  EXPECT_TRUE(files.stat("news/NEW").status().is_not_found());
  EXPECT_TRUE(files.keeps_extended_attributes());

  // Four objects were handed out, so there are four entries; look(), link() and rename() return no
  // file or folder and add none.
  EXPECT_EQ(files.wrapped, std::vector<std::string>(
                               {"write news/NEW", "read news/OLD", "folder news", "read OLD"}));
}

// A stand-in changes the one call it overrides and leaves the rest alone.
TEST(Forwarding, AStandInChangesOnlyWhatItOverrides) {
  // Overrides the public call itself and not before(), so the target is never asked to remove
  // anything.
  class NoRemoving : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    Status remove(const std::string& /*path*/) override {
      return Status::error("remove", "Operation not permitted");
    }
  };
  MemoryFileSystem target;
  target.add_file("A", "a");
  NoRemoving files(target);
  EXPECT_FALSE(files.remove("A").ok());
  EXPECT_TRUE(target.content("A").has_value());
  // The rename needs A to be still there, and shows that calls beside the overridden one go
  // through to the target.
  EXPECT_OK(files.rename("A", "B"));
  EXPECT_EQ(target.content("B"), "a");
  EXPECT_FALSE(target.content("A").has_value());
}

// What the stand-ins below were asked before each call, and whether they
// refuse: then each call fails with the one failure they give.
struct Asked {
  // One line for each question, refused ones included.
  std::vector<std::string> log;
  bool refusing = false;

  // Joins the operation and the names that are not empty with single spaces: "rename", "OLD" and
  // "MOVED" give "rename OLD MOVED", while "read" with two empty names stays "read". The entry is
  // made before the answer is chosen, so a refusal leaves a trace as well.
  Status answer(std::string_view operation, std::string_view name, std::string_view other) {
    std::string noted(operation);
    for (std::string_view part : {name, other}) {
      if (!part.empty()) noted += " " + std::string(part);
    }
    log.push_back(std::move(noted));
    return refusing ? Status::error("refused by the stand-in", "Operation not permitted")
                    : Status();
  }
};

// Asks under the operation alone, as an open file has no name to give. The Asked it refers to must
// outlive it, which holds for the other asking classes too.
class AskingReadable : public ForwardingReadable {
 public:
  AskingReadable(std::unique_ptr<ReadableFile> target, Asked& asked)
      : ForwardingReadable(std::move(target)), asked_(asked) {}

 private:
  Status before(std::string_view operation) override { return asked_.answer(operation, "", ""); }
  // A second reader gets the same Asked, or its calls would go by unlogged and could not be
  // refused.
  std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> again) override {
    return std::make_unique<AskingReadable>(std::move(again), asked_);
  }
  Asked& asked_;
};

// Needs no wrap(): the calls of a WritableFile return a Status and hand out no further object.
class AskingWritable : public ForwardingWritable {
 public:
  AskingWritable(std::unique_ptr<WritableFile> target, Asked& asked)
      : ForwardingWritable(std::move(target)), asked_(asked) {}

 private:
  Status before(std::string_view operation) override { return asked_.answer(operation, "", ""); }
  Asked& asked_;
};

class AskingFolder : public ForwardingFolder {
 public:
  AskingFolder(std::unique_ptr<Folder> target, Asked& asked)
      : ForwardingFolder(std::move(target)), asked_(asked) {}

 private:
  Status before(std::string_view operation, std::string_view name,
                std::string_view other) override {
    return asked_.answer(operation, name, other);
  }
  // Drops the name, since before() has already logged it; the folder within carries the same
  // Asked, so the asking goes on at any depth.
  std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder,
                               const std::string& /*name*/) override {
    return std::make_unique<AskingFolder>(std::move(folder), asked_);
  }
  std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                     const std::string& /*name*/) override {
    return std::make_unique<AskingReadable>(std::move(file), asked_);
  }
  std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                     const std::string& /*name*/) override {
    return std::make_unique<AskingWritable>(std::move(file), asked_);
  }
  Asked& asked_;
};

class AskingFileSystem : public ForwardingFileSystem {
 public:
  AskingFileSystem(FileSystem& target, Asked& asked)
      : ForwardingFileSystem(target), asked_(asked) {}

 private:
  Status before(std::string_view operation, std::string_view path,
                std::string_view other) override {
    return asked_.answer(operation, path, other);
  }
  std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder,
                               const std::string& /*path*/) override {
    return std::make_unique<AskingFolder>(std::move(folder), asked_);
  }
  std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                     const std::string& /*path*/) override {
    return std::make_unique<AskingReadable>(std::move(file), asked_);
  }
  std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                     const std::string& /*path*/) override {
    return std::make_unique<AskingWritable>(std::move(file), asked_);
  }
  Asked& asked_;
};

// A memory file system behind the asking stand-ins, with a folder, a file
// open for reading and one open for writing handed out by them.
struct Asking {
  // Order matters here: `files` refers to `target` and `asked`, so both come before it, and the
  // objects handed out come last so that they are destroyed first.
  MemoryFileSystem target;
  Asked asked;
  AskingFileSystem files{target, asked};
  std::unique_ptr<Folder> news;
  std::unique_ptr<ReadableFile> old;
  std::unique_ptr<WritableFile> fresh;

  Asking() {
    target.add_directory("news");
    target.add_file("news/OLD", "old");
    // Gives the rows that read a link something to read, as the standard input below does for the
    // row that opens it.
    target.add_link("news/LINK", "OLD");
    target.set_standard_input("typed");
    news = std::move(files.open_folder("news").value());
    old = std::move(files.open_for_reading("news/OLD").value());
    fresh = std::move(files.create_for_writing("news/NEW", CreateMode::exclusive).value());
    // Drops the three openings just made, so that a test finds only the call it makes itself.
    asked.log.clear();
  }
};

// One row of the table below: a call, and the single log entry it must leave.
struct AskedCall {
  const char* asked;  // the operation and the names it is asked with
  std::function<Status(Asking&)> call;
};

// Every call that is an operation on the disk, of each kind of object.
const AskedCall kAskedCalls[] = {
    {"open news/OLD", [](Asking& a) { return a.files.open_for_reading("news/OLD").status(); }},
    {"open standard input", [](Asking& a) { return a.files.open_standard_input().status(); }},
    {"create news/OTHER",
     [](Asking& a) {
       // The name must be a fresh one, because NEW already exists by now and an exclusive create
       // would fail on it.
       return a.files.create_for_writing("news/OTHER", CreateMode::exclusive).status();
     }},
    {"rename news/OLD news/MOVED",
     [](Asking& a) { return a.files.rename("news/OLD", "news/MOVED"); }},
    {"link news/OLD news/TWIN", [](Asking& a) { return a.files.link("news/OLD", "news/TWIN"); }},
    {"copy", [](Asking& a) { return a.files.copy(*a.old, *a.fresh); }},
    {"remove news/OLD", [](Asking& a) { return a.files.remove("news/OLD"); }},
    {"stat news/OLD", [](Asking& a) { return a.files.stat("news/OLD").status(); }},
    {"readlink news/LINK", [](Asking& a) { return a.files.read_link("news/LINK").status(); }},
    {"sync folder news", [](Asking& a) { return a.files.sync_directory("news"); }},
    {"lock news/LOCK", [](Asking& a) { return a.files.lock("news/LOCK", false).status(); }},
    {"open folder news", [](Asking& a) { return a.files.open_folder("news").status(); }},
    {"cd .", [](Asking& a) { return a.files.change_directory("."); }},
    {"fstat folder", [](Asking& a) { return a.news->info().status(); }},
    {"lstat OLD", [](Asking& a) { return a.news->look("OLD").status(); }},
    {"readlink LINK", [](Asking& a) { return a.news->read_link("LINK").status(); }},
    {"read owned link LINK", [](Asking& a) { return a.news->read_owned_link("LINK").status(); }},
    {"open folder .", [](Asking& a) { return a.news->open_folder(".").status(); }},
    {"open OLD", [](Asking& a) { return a.news->open_for_reading("OLD").status(); }},
    {"create OTHER", [](Asking& a) { return a.news->create("OTHER").status(); }},
    {"link OLD TWIN", [](Asking& a) { return a.news->link(*a.news, "OLD", "TWIN"); }},
    {"rename OLD MOVED", [](Asking& a) { return a.news->rename("OLD", "MOVED"); }},
    {"exchange OLD NEW", [](Asking& a) { return a.news->exchange("OLD", "NEW").status(); }},
    {"remove OLD", [](Asking& a) { return a.news->remove("OLD"); }},
    {"sync folder", [](Asking& a) { return a.news->sync(); }},
    {"lock LOCK", [](Asking& a) { return a.news->lock("LOCK", false).status(); }},
    {"read",
     [](Asking& a) {
       // Roomier than the three bytes of "old"; only the status of this one read matters.
       char buffer[8];
       return a.old->read(buffer, sizeof buffer).status();
     }},
    {"fstat", [](Asking& a) { return a.old->info().status(); }},
    {"dup", [](Asking& a) { return a.old->read_again().status(); }},
    {"write", [](Asking& a) { return a.fresh->append("new"); }},
    {"sync", [](Asking& a) { return a.fresh->sync(); }},
    {"close", [](Asking& a) { return a.fresh->close(); }},
    {"chmod", [](Asking& a) { return a.fresh->set_mode(0600); }},
    {"chown", [](Asking& a) { return a.fresh->set_owner(0, 0); }},
    {"set attributes", [](Asking& a) { return a.fresh->take_extended_attributes(*a.old); }},
};

// Each call asks before() once, with its operation and names, and then
// does its work on the target; asked to refuse, it gives the refusal and
// the target sees nothing of it.
TEST(Forwarding, EveryCallAsksFirstAndARefusalStopsIt) {
  for (const AskedCall& c : kAskedCalls) {
    SCOPED_TRACE(c.asked);
    // Each row gets file systems of its own, so one that removes or renames OLD cannot spoil the
    // next.
    Asking passing;
    // Already above zero from the openings in the constructor. The refusing instance is built by
    // the same steps, so this number serves as its starting count too.
    const long before = passing.target.operation_count();
    EXPECT_OK(c.call(passing));
    // The whole log must be this one entry. A copy that read and wrote through the wrapped files
    // would add "read" and "write", and an owned link read pieced together from the wrapper's own
    // calls would add "lstat" and "readlink".
    EXPECT_EQ(passing.asked.log, std::vector<std::string>{c.asked});
    // A change to "." is no operation of the memory file system.
    if (c.asked != std::string_view("cd .")) {
      // Asks only for growth, as a row such as the copy need not be a single operation on the
      // target.
      EXPECT_GT(passing.target.operation_count(), before);
    }

    Asking refusing;
    // Set only after construction: the constructor takes its objects out of results that a refusal
    // would have turned into failures.
    refusing.asked.refusing = true;
    const std::vector<std::string> names = refusing.target.file_names();
    const Status refused = c.call(refusing);
    EXPECT_EQ(refusing.asked.log, std::vector<std::string>{c.asked});
    // Ends the whole test and not just this row, since the reason checked next exists only for a
    // failure.
    ASSERT_FALSE(refused.ok());
    // The reason given by Asked::answer(), which tells the refusal from a failure of another kind.
    EXPECT_EQ(refused.reason(), "Operation not permitted");
    // An unchanged count shows that the refused call never reached the target; the names compared
    // next would show a file made, moved or removed all the same.
    EXPECT_EQ(refusing.target.operation_count(), before);
    EXPECT_EQ(refusing.target.file_names(), names);
  }
}

// A returned object asks the stand-in too: a second reader, a folder
// within and the files it hands out.
TEST(Forwarding, WhatIsHandedOutAsksToo) {
  Asking asking;
  Result<std::unique_ptr<ReadableFile>> again = asking.old->read_again();
  ASSERT_OK(again);
  // Logged as "fstat" only if the second reader was wrapped in its turn.
  EXPECT_OK(again.value()->info());
  Result<std::unique_ptr<Folder>> same = asking.news->open_folder(".");
  ASSERT_OK(same);
  EXPECT_OK(same.value()->look("OLD"));
  // Two steps down: a file from a folder that was itself opened through a folder. Its close() must
  // still land in the same log.
  Result<std::unique_ptr<WritableFile>> other = same.value()->create("OTHER");
  ASSERT_OK(other);
  EXPECT_OK(other.value()->close());
  // Six calls on five different objects, in the order made; an object handed out unwrapped would
  // leave a gap here.
  EXPECT_EQ(asking.asked.log, std::vector<std::string>({"dup", "fstat", "open folder .",
                                                        "lstat OLD", "create OTHER", "close"}));
}

}  // namespace
}  // namespace kovran
