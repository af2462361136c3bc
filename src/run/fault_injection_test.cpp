// Whole runs over a file system that fails one operation, or every one
// from some point on, or loses power: whatever happens, each bulletin (and
// the web page and the feed, where they are on) is either the old one or
// the complete new one, and a run that did not publish says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_env.h"
#include "platform/test_forwarding.h"
#include "run/config.h"
#include "run/driver.h"
#include "run/file_guard.h"
#include "run/web_edition.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kHeaderLine;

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
     to_dos("\x0C" + kHeaderLine +
            "\n"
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
     to_dos("\x1B[2J\x1B[0;1;33m" + kHeaderLine +
            "\n"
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

// The web page, made from the ANSI bulletin, and the feed, made from the
// ASCII one.
struct WebFile {
  const char* path;
  std::size_t source;  // in kBulletins
};

const WebFile kWebFiles[] = {{"news/news.html", 1}, {"news.atom", 0}};

// Each web file as the run before left it, in the order of kWebFiles.
const std::vector<std::string>& previous_web();

// `lost`: the path of a bulletin that is not there, to be rebuilt from its twin.
// What the run before the previous one published: for an undo to put back.
std::string kept_version(const BulletinFile& b) {
  const std::string article =
      b.path == std::string("NEWS.ANS")
          ? "\x1B[0;1;36m\xCD\xCD\xB5 Kept news \xC6\xCD\xCD POSTED: 03/05/26 at 10:00\n"
          : "\xCD\xCD\xB5 Kept news \xC6\xCD\xCD POSTED: 03/05/26 at 10:00\n";
  return to_dos(kHeaderLine + "\n\n\n" + article + "\nOnly this.\n\n");
}

// A bulletin's text with its bars ending in the right cap of bar style 2,
// as a run writes them, so that its articles are read as articles: the web
// edition shows them, --remove finds them and --undo tells two runs' pairs
// apart. Without the cap every reader takes the bars for text.
std::string with_caps(std::string text, bool readable) {
  if (!readable) return text;
  for (std::size_t at = text.find("POSTED: "); at != std::string::npos;
       at = text.find("POSTED: ", at + 1)) {
    text.insert(text.find("\r\n", at), "\xC6\xCD\xCD");
  }
  return text;
}

// `kept`: each bulletin has a version kept beside it for an undo.
// With `shared`, the ASCII bulletin's folder is sticky and everyone may
// write in it (as /tmp), the old ASCII bulletin is another user's, and the
// ANSI one is reached through a link into store/.
// With `web`, the run also writes the web page and the feed, over those of
// the run before, and the bars of the bulletins end in their cap, so that
// the web files show articles.
void prepare_board(MemoryFileSystem& fs, const char* lost, bool kept, bool shared, bool web) {
  fs.add_directory("news", shared ? 01777 : 0755);
  const std::string web_lines = "news/news.html\nnews.atom\nNight Owl\nhttps://bbs.example.org/\n";
  fs.add_file("KOVRAN.CFG", to_dos("news/NEWS.ASC\nNEWS.ANS\nYes\nYes\nYes\n14\n"
                                   "14\n4\n15\n4\n11\n4\n7\n0\n2\n" +
                                   (web ? web_lines : "")));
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
    fs.add_file(path, with_caps(b.previous, web), b.mode);
    for (const auto& [name, value] : kAttributes) fs.set_attribute(path, name, value);
    if (kept) {
      const std::string kept_path = path + ".kovran-old";
      fs.add_file(kept_path, with_caps(kept_version(b), web), b.mode);
      for (const auto& [name, value] : kAttributes) fs.set_attribute(kept_path, name, value);
    }
  }
  if (shared) fs.set_owner("news/NEWS.ASC", kMallory, kMallory);
}

void prepare(MemoryFileSystem& fs, const char* lost, bool kept, bool shared, bool web) {
  prepare_board(fs, lost, kept, shared, web);
  if (web) {
    for (std::size_t i = 0; i < std::size(kWebFiles); ++i) {
      fs.add_file(kWebFiles[i].path, previous_web()[i]);
    }
  }
}

// Passes each operation on to the memory file system and notes it, so that
// operation k of a run can be named. The memory file system fails them.
using Log = std::vector<std::string>;

class TracingReadable : public ForwardingReadable {
 public:
  TracingReadable(std::unique_ptr<ReadableFile> target, std::string name, Log& log)
      : ForwardingReadable(std::move(target)), name_(std::move(name)), log_(log) {}

 private:
  Status before(std::string_view operation) override {
    log_.push_back(std::string(operation) + " " + name_);
    return Status();
  }
  std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> again) override {
    return std::make_unique<TracingReadable>(std::move(again), name_, log_);
  }

  std::string name_;
  Log& log_;
};

class TracingWritable : public ForwardingWritable {
 public:
  TracingWritable(std::unique_ptr<WritableFile> target, std::string name, Log& log)
      : ForwardingWritable(std::move(target)), name_(std::move(name)), log_(log) {}

 private:
  Status before(std::string_view operation) override {
    log_.push_back(std::string(operation) + " " + name_);
    return Status();
  }

  std::string name_;
  Log& log_;
};

// A folder's operations, each named by the folder and the name in it.
class TracingFolder : public ForwardingFolder {
 public:
  TracingFolder(std::unique_ptr<Folder> target, std::string name, Log& log)
      : ForwardingFolder(std::move(target)), name_(std::move(name)), log_(log) {}

  // Read as a look(), read_link() and look() again, as a folder does that
  // has no call of its own for it, so that each is named and failed.
  Result<LinkRead> read_owned_link(const std::string& name) override {
    return Folder::read_owned_link(name);
  }
  // The name linked is one in the source folder, of which before() is not
  // told.
  Status link(Folder& source, const std::string& from, const std::string& to) override {
    log_.push_back("link " + dynamic_cast<TracingFolder&>(source).in(from) + " to " + in(to));
    return target().link(beneath(source), from, to);
  }

 private:
  Status before(std::string_view operation, std::string_view name,
                std::string_view other) override {
    std::string noted = std::string(operation) + " " + (name.empty() ? name_ : in(name));
    if (!other.empty()) noted += (operation == "exchange" ? " and " : " to ") + in(other);
    log_.push_back(std::move(noted));
    return Status();
  }
  std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder, const std::string& name) override {
    return std::make_unique<TracingFolder>(std::move(folder), in(name), log_);
  }
  std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                     const std::string& name) override {
    return std::make_unique<TracingReadable>(std::move(file), in(name), log_);
  }
  std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                     const std::string& name) override {
    return std::make_unique<TracingWritable>(std::move(file), in(name), log_);
  }
  std::string in(std::string_view name) const { return name_ + "/" + std::string(name); }

  std::string name_;
  Log& log_;
};

class TracingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // No run here reads standard input.
  Result<std::unique_ptr<ReadableFile>> open_standard_input() override {
    return Status::error("no standard input", "Bad file descriptor");
  }
  // A copy by reading and writing, so that each read and write is named.
  Status copy(ReadableFile& from, WritableFile& to) override { return copy_by_reading(from, to); }

  Log log;

 private:
  Status before(std::string_view operation, std::string_view path,
                std::string_view other) override {
    std::string noted = std::string(operation) + " " + std::string(path);
    if (!other.empty()) noted += " to " + std::string(other);
    log.push_back(std::move(noted));
    return Status();
  }
  std::unique_ptr<Folder> wrap(std::unique_ptr<Folder> folder, const std::string& path) override {
    return std::make_unique<TracingFolder>(std::move(folder), path, log);
  }
  std::unique_ptr<ReadableFile> wrap(std::unique_ptr<ReadableFile> file,
                                     const std::string& path) override {
    return std::make_unique<TracingReadable>(std::move(file), path, log);
  }
  std::unique_ptr<WritableFile> wrap(std::unique_ptr<WritableFile> file,
                                     const std::string& path) override {
    return std::make_unique<TracingWritable>(std::move(file), path, log);
  }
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

// What the web edition makes of the previous bulletins, as the run that
// wrote them left it: an undo that fails before it swaps anything writes
// these bytes again. Made by an undo that puts back copies of them.
const std::vector<std::string>& previous_web() {
  static const std::vector<std::string> made = [] {
    MemoryFileSystem fs;
    prepare_board(fs, nullptr, false, false, true);
    for (const BulletinFile& b : kBulletins) {
      fs.add_file(std::string(b.path) + ".kovran-old", with_caps(b.previous, true), b.mode);
    }
    const RunResult undo = run(fs, {"--undo"}, true);
    EXPECT_EQ(undo.exit_status, kExitSuccess) << undo.output;
    std::vector<std::string> files;
    for (const WebFile& w : kWebFiles) {
      EXPECT_TRUE(fs.content(w.path).has_value()) << "the undo wrote no " << w.path;
      files.push_back(fs.content(w.path).value_or("(none)"));
    }
    return files;
  }();
  return made;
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
  bool web = false;            // the web page and the feed are on
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class FaultInjection : public ::testing::TestWithParam<Scenario> {
 protected:
  // A fault-free run gives the operations and each bulletin's new content;
  // the command that follows a failure (next_args()) gives what it makes of
  // the new content and of the old.
  void SetUp() override {
    MemoryFileSystem fs;
    prepare(fs);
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
      if (planted(b)) {
        ASSERT_EQ(fresh_modes_.back(), 0644u) << "0666 less the umask, not her mode";
      }
      // Old and new must differ, or the checks below could not tell them apart.
      ASSERT_NE(fresh_.back(), previous(b)) << b.path;
    }
    for (std::size_t i = 0; i < web_files().size(); ++i) {
      const WebFile& w = web_files()[i];
      ASSERT_TRUE(fs.content(w.path).has_value()) << w.path;
      fresh_web_.push_back(*fs.content(w.path));
      ASSERT_NE(fresh_web_.back(), previous_web()[i]) << w.path;
    }
    const RunResult second = run_next(fs);
    ASSERT_EQ(second.exit_status, kExitSuccess) << second.output;
    for (const BulletinFile& b : kBulletins) again_.push_back(*fs.content(b.path));
    for (const WebFile& w : web_files()) again_web_.push_back(*fs.content(w.path));
    if (next_args() == args()) {
      from_old_ = fresh_;
      from_old_web_ = fresh_web_;
    } else {
      MemoryFileSystem old;
      prepare(old);
      const RunResult over_old = run_next(old);
      ASSERT_EQ(over_old.exit_status, kExitSuccess) << over_old.output;
      for (const BulletinFile& b : kBulletins) from_old_.push_back(*old.content(b.path));
      for (const WebFile& w : web_files()) from_old_web_.push_back(*old.content(w.path));
    }
    RecordProperty("operations", static_cast<int>(operations_.size()));
  }

  void prepare(MemoryFileSystem& fs) const {
    kovran::prepare(fs, GetParam().lost, GetParam().kept, GetParam().shared, GetParam().web);
  }

  RunResult run(MemoryFileSystem& fs) const {
    return kovran::run(fs, args(), GetParam().hard_links);
  }
  RunResult run_next(MemoryFileSystem& fs) const {
    return kovran::run(fs, next_args(), GetParam().hard_links);
  }
  const std::vector<std::string>& args() const { return GetParam().args; }

  // What follows a failed command: the command again, but after a removal
  // a maintenance run, since a second removal takes another article.
  std::vector<std::string> next_args() const {
    return !args().empty() && args()[0] == "--remove" ? std::vector<std::string>() : args();
  }

  // An undo over bulletins whose articles it reads goes back by pairs: it
  // puts back only a kept pair of one run, so a failed undo that swapped
  // one bulletin and not the other is not mended by swapping each again.
  bool by_pairs() const { return GetParam().web && args() == std::vector<std::string>{"--undo"}; }

  std::string previous(const BulletinFile& b) const {
    return with_caps(b.previous, GetParam().web);
  }
  long operation_total() const { return static_cast<long>(operations_.size()); }

  std::string describe(long k, const char* how, const RunResult& result) const {
    const std::string what = k <= operation_total() ? operations_[k - 1] : "none";
    return "operation " + std::to_string(k) + " of " + std::to_string(operation_total()) + " (" +
           what + ") " + how + ", exit status " + std::to_string(result.exit_status) +
           ", console:\n" + result.output;
  }

  // The web files the run writes: none unless they are on.
  std::span<const WebFile> web_files() const {
    return GetParam().web ? std::span<const WebFile>(kWebFiles) : std::span<const WebFile>();
  }

  // Each web file is the old or the new one byte for byte; gives which
  // ones are new.
  std::vector<bool> expect_whole_web(const MemoryFileSystem& fs) const {
    std::vector<bool> is_fresh;
    for (std::size_t i = 0; i < web_files().size(); ++i) {
      const WebFile& w = web_files()[i];
      SCOPED_TRACE(w.path);
      const std::optional<std::string> content = fs.content(w.path);
      is_fresh.push_back(content == fresh_web_[i]);
      EXPECT_TRUE(content == previous_web()[i] || content == fresh_web_[i])
          << "neither old nor new:\n"
          << content.value_or("gone");
    }
    return is_fresh;
  }

  // No web file shows a newer bulletin than callers see: the page is made
  // from the run's new ANSI bulletin, and the feed from its ASCII one, only
  // where that bulletin took its place. (A feed that the old bulletin makes
  // alike, of a run that only drops articles too old for it, tells nothing.)
  void expect_web_not_ahead(const std::vector<bool>& is_fresh,
                            const std::vector<bool>& web_is_fresh) const {
    for (std::size_t i = 0; i < web_is_fresh.size(); ++i) {
      const WebFile& w = web_files()[i];
      if (web_is_fresh[i] && fresh_web_[i] != previous_web()[i]) {
        EXPECT_TRUE(is_fresh[w.source]) << w.path << " shows the new " << kBulletins[w.source].path
                                        << ", which is not in place";
      }
    }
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
      EXPECT_TRUE(*content == previous(b) || *content == fresh_[i]) << "neither old nor new:\n"
                                                                    << *content;
      // A planted one, once replaced, has the mode of a new file of the run.
      EXPECT_EQ(info->mode, planted(b) && is_fresh.back() ? fresh_modes_[i] : b.mode);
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
    const RunResult next = run_next(fs);
    SCOPED_TRACE("the next run, console:\n" + next.output);
    if (by_pairs()) {
      expect_one_runs_pair(fs, next);
      return;
    }
    EXPECT_EQ(next.exit_status, kExitSuccess);
    for (std::size_t i = 0; i < std::size(kBulletins); ++i) {
      const BulletinFile& b = kBulletins[i];
      // A lost bulletin still missing is rebuilt from its twin as that is
      // now, so it is one run on when its twin is.
      const bool one_run_on = was_fresh[i] || (was_lost(b) && was_fresh[1 - i]);
      EXPECT_EQ(fs.content(b.path), one_run_on ? again_[i] : from_old_[i]) << b.path;
      const std::optional<FileInfo> info = fs.info(b.path);
      EXPECT_TRUE(info && info->mode == (was_lost(b) || planted(b) ? fresh_modes_[i] : b.mode))
          << b.path;
      // A rebuilt one had no old file to take them from, and a planted one
      // gives none.
      if (!was_lost(b)) {
        EXPECT_EQ(fs.attributes(b.path), planted(b) ? Attributes() : kAttributes) << b.path;
      }
    }
    // Each web file is made from the bulletin the next run makes.
    for (std::size_t i = 0; i < web_files().size(); ++i) {
      const WebFile& w = web_files()[i];
      const bool one_run_on =
          was_fresh[w.source] || (was_lost(kBulletins[w.source]) && was_fresh[1 - w.source]);
      EXPECT_EQ(fs.content(w.path), one_run_on ? again_web_[i] : from_old_web_[i]) << w.path;
    }
    EXPECT_EQ(leftovers(fs), std::vector<std::string>());
  }

  // After a failed undo and the next one, the pair is one run's, both put
  // back or both as they were, and the web edition is the one made of it.
  void expect_one_runs_pair(const MemoryFileSystem& fs, const RunResult& next) const {
    std::vector<std::string> now;
    std::vector<std::string> web;
    for (const BulletinFile& b : kBulletins) now.push_back(fs.content(b.path).value_or("(gone)"));
    for (const WebFile& w : web_files()) web.push_back(fs.content(w.path).value_or("(gone)"));
    EXPECT_EQ(next.exit_status, kExitSuccess);
    EXPECT_TRUE(now == fresh_ || now == again_) << "not one run's pair";
    EXPECT_EQ(web, now == fresh_ ? fresh_web_ : again_web_);
    EXPECT_EQ(leftovers(fs), std::vector<std::string>());
  }

  std::vector<std::string> operations_;
  std::vector<std::string> fresh_;
  std::vector<std::uint32_t> fresh_modes_;
  std::vector<std::string> again_;
  std::vector<std::string> fresh_web_;  // as kWebFiles, when on
  std::vector<std::string> again_web_;
  std::vector<std::string> from_old_;  // what next_args() makes of the old bulletins
  std::vector<std::string> from_old_web_;
};

TEST_P(FaultInjection, EveryFailingOperationLeavesEachBulletinOldOrNewAndIsReported) {
  for (const bool persistent : {false, true}) {
    const char* how = persistent ? "failing from then on" : "failing once";
    for (long k = 1; k <= operation_total(); ++k) {
      MemoryFileSystem fs;
      prepare(fs);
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
      // An undo that cannot swap the second bulletin swaps the first back;
      // only a failure that also stops that may leave one of each.
      if (by_pairs() && !persistent) {
        EXPECT_EQ(is_fresh[0], is_fresh[1]) << "one bulletin put back without its twin";
      }
      const std::vector<bool> web_is_fresh = expect_whole_web(fs);
      expect_web_not_ahead(is_fresh, web_is_fresh);
      for (std::size_t i = 0; i < web_is_fresh.size(); ++i) {
        if (!web_is_fresh[i]) {
          EXPECT_NE(result.exit_status, kExitSuccess) << kWebFiles[i].path << " not published";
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
    prepare(fs);
    if (k <= operation_total()) fs.fail_from(k, true);
    const RunResult result = run(fs);
    fs.power_cut();
    SCOPED_TRACE(describe(k, "failing from then on, then the power cut", result));

    EXPECT_TRUE(result.output.ends_with("\n \xFE Process Complete!\n"));
    const std::vector<bool> is_fresh = expect_whole(fs);
    const std::vector<bool> web_is_fresh = expect_whole_web(fs);
    expect_web_not_ahead(is_fresh, web_is_fresh);
    if (result.exit_status == kExitSuccess) {
      // What a run called published must be on the disk.
      for (std::size_t i = 0; i < is_fresh.size(); ++i) {
        EXPECT_TRUE(is_fresh[i]) << kBulletins[i].path << " lost its new content";
      }
      for (std::size_t i = 0; i < web_is_fresh.size(); ++i) {
        EXPECT_TRUE(web_is_fresh[i]) << kWebFiles[i].path << " lost its new content";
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
        // A second undo puts back what the first took away. No reader sees
        // articles in these bulletins (their bars lack the cap), so any
        // two make a pair and each is swapped on its own: this checks the
        // swaps. Undos over real articles, which go back by pairs, are
        // swept with the web edition below and in undo_test.cpp.
        Scenario{"Undo", {"--undo"}, true, nullptr, true},
        Scenario{"SharedFolderAndLink", {"ARTICLE.TXT"}, true, nullptr, false, true},
        Scenario{"SharedFolderAndLinkByCopy", {"ARTICLE.TXT"}, false, nullptr, false, true},
        // The web page and the feed replaced too.
        Scenario{.name = "PostingWithTheWebEdition", .args = {"ARTICLE.TXT"}, .web = true},
        Scenario{.name = "MaintenanceWithTheWebEditionByCopy",
                 .args = {},
                 .hard_links = false,
                 .web = true},
        Scenario{.name = "RebuildingAnsiWithTheWebEdition",
                 .args = {"ARTICLE.TXT"},
                 .lost = "NEWS.ANS",
                 .web = true},
        // A removal and an undo write the web edition from the bulletins
        // they leave.
        Scenario{.name = "RemovalWithTheWebEdition", .args = {"--remove", "1"}, .web = true},
        Scenario{.name = "UndoWithTheWebEdition", .args = {"--undo"}, .kept = true, .web = true},
        Scenario{.name = "UndoWithTheWebEditionByCopy",
                 .args = {"--undo"},
                 .hard_links = false,
                 .kept = true,
                 .web = true},
        // An article mended in place, the expired one left as it is; the
        // same command after a failure finishes a replacement left half
        // done.
        Scenario{.name = "ReplacingWithTheWebEdition",
                 .args = {"--replace", "2", "ARTICLE.TXT"},
                 .web = true},
        Scenario{.name = "ReplacingWithTheWebEditionByCopy",
                 .args = {"--replace", "1", "ARTICLE.TXT"},
                 .hard_links = false,
                 .web = true},
        Scenario{.name = "ReplacingRebuildingAnsiWithTheWebEdition",
                 .args = {"--replace", "3", "ARTICLE.TXT"},
                 .lost = "NEWS.ANS",
                 .web = true}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovran
