// Whole runs over a file system that fails one operation, or every one
// from some point on, or loses power: whatever happens, each bulletin is
// either the old one or the complete new one, and a run that did not
// publish says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_env.h"
#include "run/driver.h"
#include "test.h"

namespace kovran {
namespace {

// Lines written with "\n" as they appear on disk, each end as CR LF.
using testing::to_dos;

constexpr std::uint32_t kMallory = 1001;

const LocalTime kToday{2026, 3, 10, 9, 30, 0};

// One bulletin in a folder of its own, one beside the run's own files.
struct BulletinFile {
  const char* path;
  std::uint32_t mode;
  std::string previous;
};

// Three articles each: posted 2 and 9 days ago (kept for 14 days) and
// 37 days ago (expired), under an old header and over an old more prompt.
const BulletinFile kBulletins[] = {
    {"news/NEWS.ASC", 0640,
     to_dos("\x0C -=- Kovran Version 1.10 =-=  -=- \n"
            "\n"
            "Old information line\n"
            "\n"
            "\xCD\xCD\xB5 Board hours change \xC6\xCD\xCD POSTED: 03/08/26 at 18:05\n"
            "\n"
            "The board is down on Sundays.\n"
            "\n"
            "\xCD\xCD\xB5 Door games are back \xC6\xCD\xCD POSTED: 03/01/26 at 07:45\n"
            "\n"
            "Trade routes reopen at midnight.\n"
            "\n"
            "\xCD\xCD\xB5 Winter meeting \xC6\xCD\xCD POSTED: 02/01/26 at 20:00\n"
            "\n"
            "Held at the library.\n"
            "\n"
            "\x05\x10\n")},
    {"NEWS.ANS", 0600,
     to_dos("\x1B[2J\x1B[0;1;33m -=- Kovran Version 1.10 =-=  -=- \n"
            "\n"
            "\x1B[0;37mOld information line\n"
            "\n"
            "\x1B[0;1;36m\xCD\xCD\xB5 Board hours change \xC6\xCD\xCD POSTED: 03/08/26 at 18:05\n"
            "\n"
            "\x1B[0;37mThe board is down on Sundays.\n"
            "\n"
            "\x1B[0;1;36m\xCD\xCD\xB5 Door games are back \xC6\xCD\xCD POSTED: 03/01/26 at 07:45\n"
            "\n"
            "\x1B[0;37mTrade routes reopen at midnight.\n"
            "\n"
            "\x1B[0;1;36m\xCD\xCD\xB5 Winter meeting \xC6\xCD\xCD POSTED: 02/01/26 at 20:00\n"
            "\n"
            "\x1B[0;37mHeld at the library.\n"
            "\n"
            "\x1B[0;37m\x05\x10\n")},
};

// What each bulletin carries besides its bytes: an access list and an
// attribute of the sysop's, which every new version takes over.
using Attributes = std::map<std::string, std::string>;

const std::map<std::string, std::string> kAttributes = {
    {"system.posix_acl_access", std::string("\x02\x00\x00\x00\x01\x00\x06\x00", 8)},
    {"user.board", "main"},
};

// `lost`: the path of a bulletin that is not there, to be rebuilt from its twin.
// What the run before the previous one published: for an undo to put back.
std::string kept_version(const BulletinFile& b) {
  const std::string article =
      b.path == std::string("NEWS.ANS")
          ? "\x1B[0;1;36m\xCD\xCD\xB5 Kept news \xC6\xCD\xCD POSTED: 03/05/26 at 10:00\n"
          : "\xCD\xCD\xB5 Kept news \xC6\xCD\xCD POSTED: 03/05/26 at 10:00\n";
  return to_dos(" -=- Kovran Version 1.10 =-=  -=- \n\n\n" + article + "\nOnly this.\n\n");
}

// `kept`: each bulletin has a version kept beside it for an undo.
// With `shared`, the ASCII bulletin's folder is sticky and everyone may
// write in it (as /tmp), the old ASCII bulletin is another user's, and the
// ANSI one is reached through a link into store/.
void prepare(MemoryFileSystem& fs, const char* lost = nullptr, bool kept = false,
             bool shared = false) {
  fs.add_directory("news", shared ? 01777 : 0755);
  fs.add_file("KOVRAN.CFG", to_dos("news/NEWS.ASC\nNEWS.ANS\nYes\nYes\nYes\n14\n"
                                   "14\n4\n15\n4\n11\n4\n7\n0\n2\n"));
  fs.add_file("XTRAINFO.TXT", to_dos("Call 555-0100 for help.\nThe sysop is in after six.\n"));
  fs.add_file("ARTICLE.TXT", to_dos("New file area\nUploads go to area 7 now.\n\nThanks.\n"));
  if (shared) {
    fs.add_directory("store");
    fs.add_link("NEWS.ANS", "store/NEWS.ANS");
  }
  for (const BulletinFile& b : kBulletins) {
    if (lost != nullptr && std::string_view(lost) == b.path) continue;
    const std::string path =
        shared && std::string_view(b.path) == "NEWS.ANS" ? "store/NEWS.ANS" : b.path;
    fs.add_file(path, b.previous, b.mode);
    for (const auto& [name, value] : kAttributes) fs.set_attribute(path, name, value);
    if (kept) {
      const std::string kept_path = path + ".kovran-old";
      fs.add_file(kept_path, kept_version(b), b.mode);
      for (const auto& [name, value] : kAttributes) fs.set_attribute(kept_path, name, value);
    }
  }
  if (shared) fs.set_owner("news/NEWS.ASC", kMallory, kMallory);
}

// Passes each operation on to the memory file system and notes it, so that
// operation k of a run can be named.
class TracingReadable : public ReadableFile {
 public:
  TracingReadable(std::unique_ptr<ReadableFile> inner, std::string name,
                  std::vector<std::string>& log)
      : inner_(std::move(inner)), name_(std::move(name)), log_(log) {}

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    log_.push_back("read " + name_);
    return inner_->read(buffer, size);
  }
  Result<FileInfo> info() override {
    log_.push_back("fstat " + name_);
    return inner_->info();
  }
  Result<std::unique_ptr<ReadableFile>> read_again() override {
    log_.push_back("dup " + name_);
    Result<std::unique_ptr<ReadableFile>> again = inner_->read_again();
    if (!again.ok()) return again;
    return std::unique_ptr<ReadableFile>(
        std::make_unique<TracingReadable>(std::move(again.value()), name_, log_));
  }
  ReadableFile& inner() { return *inner_; }

 private:
  std::unique_ptr<ReadableFile> inner_;
  std::string name_;
  std::vector<std::string>& log_;
};

class TracingWritable : public WritableFile {
 public:
  TracingWritable(std::unique_ptr<WritableFile> inner, std::string name,
                  std::vector<std::string>& log)
      : inner_(std::move(inner)), name_(std::move(name)), log_(log) {}

  Status append(std::string_view data) override {
    log_.push_back("write " + name_);
    return inner_->append(data);
  }
  Status sync() override {
    log_.push_back("sync " + name_);
    return inner_->sync();
  }
  Status close() override {
    log_.push_back("close " + name_);
    return inner_->close();
  }
  Status set_mode(std::uint32_t mode) override {
    log_.push_back("chmod " + name_);
    return inner_->set_mode(mode);
  }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    log_.push_back("chown " + name_);
    return inner_->set_owner(owner, group);
  }
  Status take_extended_attributes(ReadableFile& old) override {
    log_.push_back("set attributes " + name_);
    auto* traced = dynamic_cast<TracingReadable*>(&old);
    return inner_->take_extended_attributes(traced != nullptr ? traced->inner() : old);
  }

 private:
  std::unique_ptr<WritableFile> inner_;
  std::string name_;
  std::vector<std::string>& log_;
};

// A folder's operations, each named by the folder and the name in it.
class TracingFolder : public Folder {
 public:
  TracingFolder(std::unique_ptr<Folder> inner, std::string name, std::vector<std::string>& log)
      : inner_(std::move(inner)), name_(std::move(name)), log_(log) {}

  Folder& inner() { return *inner_; }

  Result<FileInfo> info() override {
    log_.push_back("fstat folder " + name_);
    return inner_->info();
  }
  Result<FileInfo> look(const std::string& name) override {
    log_.push_back("lstat " + in(name));
    return inner_->look(name);
  }
  Result<std::string> read_link(const std::string& name) override {
    log_.push_back("readlink " + in(name));
    return inner_->read_link(name);
  }
  Result<std::unique_ptr<Folder>> open_folder(const std::string& name) override {
    log_.push_back("open folder " + in(name));
    Result<std::unique_ptr<Folder>> folder = inner_->open_folder(name);
    if (!folder.ok()) return folder;
    return std::unique_ptr<Folder>(
        std::make_unique<TracingFolder>(std::move(folder.value()), in(name), log_));
  }
  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) override {
    log_.push_back("open " + in(name));
    Result<std::unique_ptr<ReadableFile>> file = inner_->open_for_reading(name);
    if (!file.ok()) return file;
    return std::unique_ptr<ReadableFile>(
        std::make_unique<TracingReadable>(std::move(file.value()), in(name), log_));
  }
  Result<std::unique_ptr<WritableFile>> create(const std::string& name) override {
    log_.push_back("create " + in(name));
    Result<std::unique_ptr<WritableFile>> file = inner_->create(name);
    if (!file.ok()) return file;
    return std::unique_ptr<WritableFile>(
        std::make_unique<TracingWritable>(std::move(file.value()), in(name), log_));
  }
  Status link(Folder& source, const std::string& from, const std::string& to) override {
    auto& traced = dynamic_cast<TracingFolder&>(source);
    log_.push_back("link " + traced.in(from) + " to " + in(to));
    return inner_->link(traced.inner(), from, to);
  }
  Status rename(const std::string& from, const std::string& to) override {
    log_.push_back("rename " + in(from) + " to " + in(to));
    return inner_->rename(from, to);
  }
  Result<bool> exchange(const std::string& a, const std::string& b) override {
    log_.push_back("exchange " + in(a) + " and " + in(b));
    return inner_->exchange(a, b);
  }
  Status remove(const std::string& name) override {
    log_.push_back("remove " + in(name));
    return inner_->remove(name);
  }
  Status sync() override {
    log_.push_back("sync folder " + name_);
    return inner_->sync();
  }
  Result<std::unique_ptr<FileLock>> lock(const std::string& name, bool wait) override {
    log_.push_back("lock " + in(name));
    return inner_->lock(name, wait);
  }

 private:
  std::string in(const std::string& name) const { return name_ + "/" + name; }

  std::unique_ptr<Folder> inner_;
  std::string name_;
  std::vector<std::string>& log_;
};

class TracingFileSystem : public FileSystem {
 public:
  explicit TracingFileSystem(FileSystem& inner) : inner_(inner) {}

  Status change_directory(const std::string& path) override {
    log.push_back("cd " + path);
    return inner_.change_directory(path);
  }
  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& path) override {
    log.push_back("open " + path);
    Result<std::unique_ptr<ReadableFile>> file = inner_.open_for_reading(path);
    if (!file.ok()) return file;
    return std::unique_ptr<ReadableFile>(
        std::make_unique<TracingReadable>(std::move(file.value()), path, log));
  }
  Result<std::unique_ptr<WritableFile>> create_for_writing(const std::string& path,
                                                           CreateMode how) override {
    log.push_back("create " + path);
    Result<std::unique_ptr<WritableFile>> file = inner_.create_for_writing(path, how);
    if (!file.ok()) return file;
    return std::unique_ptr<WritableFile>(
        std::make_unique<TracingWritable>(std::move(file.value()), path, log));
  }
  Status rename(const std::string& from, const std::string& to) override {
    log.push_back("rename " + from + " to " + to);
    return inner_.rename(from, to);
  }
  Status link(const std::string& from, const std::string& to) override {
    log.push_back("link " + from + " to " + to);
    return inner_.link(from, to);
  }
  Status remove(const std::string& path) override {
    log.push_back("remove " + path);
    return inner_.remove(path);
  }
  Result<FileInfo> stat(const std::string& path) override {
    log.push_back("stat " + path);
    return inner_.stat(path);
  }
  Result<std::optional<std::string>> read_link(const std::string& path) override {
    log.push_back("readlink " + path);
    return inner_.read_link(path);
  }
  Status sync_directory(const std::string& path) override {
    log.push_back("sync folder " + path);
    return inner_.sync_directory(path);
  }
  bool keeps_extended_attributes() const override { return inner_.keeps_extended_attributes(); }
  Result<std::unique_ptr<FileLock>> lock(const std::string& path, bool wait) override {
    log.push_back("lock " + path);
    return inner_.lock(path, wait);
  }
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override {
    log.push_back("open folder " + path);
    Result<std::unique_ptr<Folder>> folder = inner_.open_folder(path);
    if (!folder.ok()) return folder;
    return std::unique_ptr<Folder>(
        std::make_unique<TracingFolder>(std::move(folder.value()), path, log));
  }
  // Asking who runs is no operation on the disk, and cannot fail.
  std::optional<std::uint32_t> user() override { return inner_.user(); }
  std::string user_name(std::uint32_t user) override { return inner_.user_name(user); }

  std::vector<std::string> log;

 private:
  FileSystem& inner_;
};

struct RunResult {
  int exit_status = 0;
  std::string output;
  std::vector<std::string> operations;
};

RunResult run(MemoryFileSystem& fs, const std::vector<std::string>& args, bool hard_links) {
  fs.set_hard_links(hard_links);
  TracingFileSystem traced(fs);
  FixedClock clock(kToday);
  RecordingConsole console;
  RunResult result;
  result.exit_status = run_driver(args, traced, clock, console);
  result.output = console.output;
  result.operations = traced.log;
  return result;
}

std::vector<std::string> leftovers(const MemoryFileSystem& fs) {
  std::vector<std::string> found;
  for (const std::string& name : fs.file_names()) {
    if (name.ends_with(".kovran-new")) found.push_back(name);
  }
  return found;
}

bool names_a_failure(const std::string& output) {
  return output.find("File Error: ") != std::string::npos ||
         output.find("XTRAINFO.TXT is selected in CFG file, but not found in directory!\n") !=
             std::string::npos;
}

struct Scenario {
  const char* name;
  std::vector<std::string> args;
  bool hard_links = true;      // false: publishing copies, as on FAT
  const char* lost = nullptr;  // a bulletin that is not there at first
  bool kept = false;           // each bulletin has a version kept for an undo
  bool shared = false;         // see prepare()
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class FaultInjection : public ::testing::TestWithParam<Scenario> {
 protected:
  // A fault-free run gives the operations and each bulletin's new content;
  // a second one gives what a run makes of the new content.
  void SetUp() override {
    MemoryFileSystem fs;
    prepare(fs, GetParam().lost, GetParam().kept, GetParam().shared);
    const RunResult first = run(fs);
    ASSERT_EQ(first.exit_status, kExitSuccess) << first.output;
    if (GetParam().lost != nullptr) {
      ASSERT_NE(first.output.find(" bulletin: rebuilt from the "), std::string::npos)
          << first.output;
    }
    ASSERT_EQ(fs.operation_count(), static_cast<long>(first.operations.size()));
    operations_ = first.operations;
    for (const BulletinFile& b : kBulletins) {
      ASSERT_TRUE(fs.content(b.path).has_value()) << b.path;
      fresh_.push_back(*fs.content(b.path));
      fresh_modes_.push_back(fs.info(b.path)->mode);
      // Old and new must differ, or the checks below could not tell them apart.
      ASSERT_NE(fresh_.back(), b.previous) << b.path;
    }
    const RunResult second = run(fs);
    ASSERT_EQ(second.exit_status, kExitSuccess) << second.output;
    for (const BulletinFile& b : kBulletins) again_.push_back(*fs.content(b.path));
    RecordProperty("operations", static_cast<int>(operations_.size()));
  }

  RunResult run(MemoryFileSystem& fs) const {
    return kovran::run(fs, args(), GetParam().hard_links);
  }
  const std::vector<std::string>& args() const { return GetParam().args; }
  long operation_total() const { return static_cast<long>(operations_.size()); }

  std::string describe(long k, const char* how, const RunResult& result) const {
    const std::string what = k <= operation_total() ? operations_[k - 1] : "none";
    return "operation " + std::to_string(k) + " of " + std::to_string(operation_total()) + " (" +
           what + ") " + how + ", exit status " + std::to_string(result.exit_status) +
           ", console:\n" + result.output;
  }

  // The other user's bulletin in the shared folder.
  bool planted(const BulletinFile& b) const {
    return GetParam().shared && std::string_view(b.path) == "news/NEWS.ASC";
  }

  bool was_lost(const BulletinFile& b) const {
    return GetParam().lost != nullptr && std::string_view(GetParam().lost) == b.path;
  }

  // Each bulletin exists, is the old or the new one byte for byte, and
  // kept its mode and attributes; a lost one may still be missing. Gives
  // which ones hold the new content.
  std::vector<bool> expect_whole(const MemoryFileSystem& fs) const {
    std::vector<bool> is_fresh;
    for (std::size_t i = 0; i < std::size(kBulletins); ++i) {
      const BulletinFile& b = kBulletins[i];
      SCOPED_TRACE(b.path);
      const std::optional<std::string> content = fs.content(b.path);
      const std::optional<FileInfo> info = fs.info(b.path);
      is_fresh.push_back(content == fresh_[i]);
      if (was_lost(b)) {
        EXPECT_TRUE(!content || *content == fresh_[i]) << "not the rebuilt one:\n" << *content;
        if (content && info) {
          EXPECT_EQ(info->mode, fresh_modes_[i]);
        }
        continue;
      }
      if (!content || !info) {
        ADD_FAILURE() << "the bulletin is gone";
        continue;
      }
      EXPECT_TRUE(*content == b.previous || *content == fresh_[i]) << "neither old nor new:\n"
                                                                   << *content;
      EXPECT_EQ(info->mode, b.mode);
      EXPECT_EQ(fs.attributes(b.path), planted(b) && is_fresh.back() ? Attributes() : kAttributes);
      if (GetParam().shared) {
        // The other user's bulletin becomes root's once replaced; the link
        // stays a link.
        if (std::string_view(b.path) == "news/NEWS.ASC") {
          EXPECT_EQ(info->owner, is_fresh.back() ? 0u : kMallory);
        } else {
          EXPECT_EQ(fs.link_target(b.path), "store/NEWS.ANS");
        }
      }
    }
    return is_fresh;
  }

  // A fault-free run after whatever happened works normally: it publishes
  // what it would make of each bulletin and leaves no temporary behind.
  void expect_next_run_recovers(MemoryFileSystem& fs, const std::vector<bool>& was_fresh) const {
    fs.fail_from(0, false);
    const RunResult next = run(fs);
    SCOPED_TRACE("the next run, console:\n" + next.output);
    EXPECT_EQ(next.exit_status, kExitSuccess);
    for (std::size_t i = 0; i < std::size(kBulletins); ++i) {
      const BulletinFile& b = kBulletins[i];
      // A lost bulletin still missing is rebuilt from its twin as that is
      // now, so it is one run on when its twin is.
      const bool one_run_on = was_fresh[i] || (was_lost(b) && was_fresh[1 - i]);
      EXPECT_EQ(fs.content(b.path), one_run_on ? again_[i] : fresh_[i]) << b.path;
      const std::optional<FileInfo> info = fs.info(b.path);
      EXPECT_TRUE(info && info->mode == (was_lost(b) ? fresh_modes_[i] : b.mode)) << b.path;
      // A rebuilt one had no old file to take them from, and a planted one
      // gives none.
      if (!was_lost(b)) {
        EXPECT_EQ(fs.attributes(b.path), planted(b) ? Attributes() : kAttributes) << b.path;
      }
    }
    EXPECT_EQ(leftovers(fs), std::vector<std::string>());
  }

  std::vector<std::string> operations_;
  std::vector<std::string> fresh_;
  std::vector<std::uint32_t> fresh_modes_;
  std::vector<std::string> again_;
};

TEST_P(FaultInjection, EveryFailingOperationLeavesEachBulletinOldOrNewAndIsReported) {
  for (const bool persistent : {false, true}) {
    const char* how = persistent ? "failing from then on" : "failing once";
    for (long k = 1; k <= operation_total(); ++k) {
      MemoryFileSystem fs;
      prepare(fs, GetParam().lost, GetParam().kept, GetParam().shared);
      fs.fail_from(k, persistent);
      const RunResult result = run(fs);
      SCOPED_TRACE(describe(k, how, result));

      EXPECT_TRUE(result.output.ends_with("\n \xFE Process Complete!\n"));
      EXPECT_TRUE(fs.failed());
      // A bulletin that cannot get a second name is copied instead.
      const bool made_up_for = !persistent && operations_[k - 1].starts_with("link ");
      if (!made_up_for) {
        EXPECT_NE(result.exit_status, kExitSuccess) << "an injected failure went unreported";
      }
      if (result.exit_status != kExitSuccess) {
        EXPECT_TRUE(names_a_failure(result.output)) << "no message names what failed";
      }
      const std::vector<bool> is_fresh = expect_whole(fs);
      for (std::size_t i = 0; i < is_fresh.size(); ++i) {
        if (!is_fresh[i]) {
          EXPECT_NE(result.exit_status, kExitSuccess) << kBulletins[i].path << " not published";
        }
      }
      // A persistent failure also fails the clean-up, so a temporary may
      // stay; the next run must then cope with it.
      if (!persistent) {
        EXPECT_EQ(leftovers(fs), std::vector<std::string>());
      }
      expect_next_run_recovers(fs, is_fresh);
    }
  }
}

TEST_P(FaultInjection, PowerCutAtEveryOperationLeavesEachBulletinOldOrNew) {
  // One point past the end: the cut comes after a complete run.
  for (long k = 1; k <= operation_total() + 1; ++k) {
    MemoryFileSystem fs;
    prepare(fs, GetParam().lost, GetParam().kept, GetParam().shared);
    if (k <= operation_total()) fs.fail_from(k, true);
    const RunResult result = run(fs);
    fs.power_cut();
    SCOPED_TRACE(describe(k, "failing from then on, then the power cut", result));

    EXPECT_TRUE(result.output.ends_with("\n \xFE Process Complete!\n"));
    const std::vector<bool> is_fresh = expect_whole(fs);
    if (result.exit_status == kExitSuccess) {
      // What a run called published must be on the disk.
      for (std::size_t i = 0; i < is_fresh.size(); ++i) {
        EXPECT_TRUE(is_fresh[i]) << kBulletins[i].path << " lost its new content";
      }
    }
    expect_next_run_recovers(fs, is_fresh);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FaultInjection,
    ::testing::Values(
        Scenario{"Posting", {"ARTICLE.TXT"}}, Scenario{"Maintenance", {}},
        Scenario{"PostingByCopy", {"ARTICLE.TXT"}, false},
        Scenario{"RebuildingAscii", {}, true, "news/NEWS.ASC"},
        Scenario{"RebuildingAnsi", {"ARTICLE.TXT"}, true, "NEWS.ANS"},
        Scenario{"RebuildingAsciiByCopy", {"ARTICLE.TXT"}, false, "news/NEWS.ASC"},
        // A second undo puts back what the first took away.
        Scenario{"Undo", {"--undo"}, true, nullptr, true},
        Scenario{"SharedFolderAndLink", {"ARTICLE.TXT"}, true, nullptr, false, true},
        Scenario{"SharedFolderAndLinkByCopy", {"ARTICLE.TXT"}, false, nullptr, false, true}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovran
