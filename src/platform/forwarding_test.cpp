#include <gtest/gtest.h>

#include <memory>
#include <string>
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
  std::vector<std::string> wrapped;

 private:
  class Wrapped : public ForwardingFolder {
   public:
    Wrapped(std::unique_ptr<Folder> folder, std::vector<std::string>& wrapped)
        : ForwardingFolder(std::move(folder)), wrapped_(wrapped) {}

   private:
    std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                       const std::string& name) override {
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
  long expected = 0;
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
  EXPECT_EQ(target.content("news/NEW"), "new");
  EXPECT_EQ(target.info("news/NEW")->mode, 0640u);
  EXPECT_EQ(target.attributes("news/NEW"), target.attributes("news/OLD"));

  Result<std::unique_ptr<Folder>> news = files.open_folder("news");
  ASSERT_OK(news);
  one_more();
  EXPECT_OK(news.value()->look("NEW"));
  one_more();
  EXPECT_OK(news.value()->link(*news.value(), "NEW", "SECOND"));
  one_more();
  EXPECT_EQ(target.content("news/SECOND"), "new");
  EXPECT_OK(news.value()->rename("SECOND", "OLD"));
  one_more();
  EXPECT_EQ(target.content("news/OLD"), "new");
  Result<std::unique_ptr<ReadableFile>> in_folder = news.value()->open_for_reading("OLD");
  ASSERT_OK(in_folder);
  one_more();
  EXPECT_EQ(testing::read_in_pieces(*in_folder.value(), 2), "new");
  EXPECT_OK(news.value()->remove("NEW"));
  EXPECT_OK(files.sync_directory("news"));
  EXPECT_FALSE(target.content("news/NEW").has_value());
  EXPECT_TRUE(files.stat("news/NEW").status().is_not_found());
  EXPECT_TRUE(files.keeps_extended_attributes());

  EXPECT_EQ(files.wrapped, std::vector<std::string>(
                               {"write news/NEW", "read news/OLD", "folder news", "read OLD"}));
}

// A stand-in changes the one call it overrides and leaves the rest alone.
TEST(Forwarding, AStandInChangesOnlyWhatItOverrides) {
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
  EXPECT_OK(files.rename("A", "B"));
  EXPECT_EQ(target.content("B"), "a");
  EXPECT_FALSE(target.content("A").has_value());
}

}  // namespace
}  // namespace kovran
