/*
 * Stands in for a disk with a file system held in memory, where faults and power cuts can be
 * staged. normal() turns paths into keys, and names_ maps the keys to nodes that hard links and
 * open handles share. A second state, durable_names_ and each node's `durable`, is what
 * power_cut() goes back to: a file's sync() carries content over to it, a folder's sync carries
 * names, and a newly created file needs both to survive. Calls that can be made to fail ask
 * operation_fails() first, which counts them. File handles remember the generation they were
 * opened in and stop working once power_cut() has raised it.
 */
#include "platform/memory_env.h"

#include <algorithm>

#include "platform/path.h"

namespace kovran {

// Held by shared_ptr from the name maps and from open handles, so content outlives the removal of
// its last name while a handle is still open.
struct MemoryFileSystem::Node {
  std::string data;     // a link's target
  // Stays empty for a file that is created and never synced: if its folder alone is synced, a
  // power cut leaves the name with no content.
  std::string durable;  // what the disk holds
  std::uint32_t mode = 0644;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t inode = 0;
  bool link = false;
  FileType type = FileType::regular;  // of what is no link
  std::map<std::string, std::string> attributes;
};

namespace {

// The system's words for what the memory file system refuses, as a disk
// would give them.
constexpr const char* kNoSuchFile = "No such file or directory";
constexpr const char* kIsAFolder = "Is a directory";
constexpr const char* kExists = "File exists";
// The attribute in which Linux keeps a file's POSIX access list; take_extended_attributes() treats
// it apart from the others.
constexpr std::string_view kAccessList = "system.posix_acl_access";

// The one spelling of a path that the maps use: no "." and no empty names,
// "" for the working directory, a leading "/" for the root.
std::string normal(const std::string& path) {
  // Worked example: "./a//b/" splits into ".", "a", "", "b" and "", and gives "a/b". ".." is kept
  // like an ordinary name, not resolved.
  std::string result = !path.empty() && path[0] == '/' ? "/" : "";
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(at, end - at);
    if (!name.empty() && name != ".") {
      // The root's result already ends in a slash, so "/" and "a" join to "/a" and not to "//a".
      if (!result.empty() && result.back() != '/') result += '/';
      result += name;
    }
    // After the last name this is size + 1, which ends the loop; at exactly size, one empty name
    // is read and dropped.
    at = end + 1;
  }
  return result;
}

// The folder's key in the maps: "" for the working directory.
std::string folder_of(const std::string& path) { return normal(directory_of(path)); }

// The key of `name` in the folder `folder`.
std::string key_in(const std::string& folder, const std::string& name) {
  // A bare name, because "" + "/" + name would be a key below the root instead of the working
  // directory.
  if (folder.empty()) return name;
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

constexpr const char* kLoop = "Too many levels of symbolic links";
constexpr const char* kNotAFolder = "Not a directory";
constexpr const char* kDenied = "Permission denied";
constexpr const char* kNoDevice = "No such device or address";

// Leaves the count of names to node_info(), since a node does not know which names lead to it.
FileInfo info_of(const MemoryFileSystem::Node& node) {
  FileInfo result;
  // A link is described as itself: the type set on its node is passed over, and its mode is given
  // as 0777 whatever the node holds.
  result.type = node.link ? FileType::other : node.type;
  result.is_link = node.link;
  result.size = result.is_regular() ? node.data.size() : 0;
  result.mode = node.link ? 0777 : node.mode;
  result.owner = node.owner;
  result.group = node.group;
  // Files and folders share one device and draw inodes from one counter, so the pair of device and
  // inode tells them apart.
  result.device = 1;
  result.inode = node.inode;
  return result;
}

Status injected(const std::string& what) {
  return Status::error("injected fault: " + what, "Input/output error");
}

// Reads the node's live string, not a snapshot, so what a writer appends after the opening is seen
// by later reads.
class MemoryReadable : public ReadableFile {
 public:
  Result<FileInfo> info() override {
    // operation_fails() stands first so that a call on a handle from before a power cut is counted
    // too; the order matters for tests that number their operations.
    if (fs_.operation_fails() || generation_ != fs_.generation()) return injected("stat");
    return fs_.node_info(*node_);
  }

  // `data` must point into `node`: holding the node is what keeps the string alive.
  MemoryReadable(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node,
                 const std::string* data)
      : fs_(fs), node_(std::move(node)), data_(data), generation_(fs.generation()) {}

  const MemoryFileSystem::Node& node() const { return *node_; }

  // The second reader has a position of its own and starts at the first byte, wherever this one
  // stands. What is not a regular file, such as a pipe, cannot be read twice and is refused.
  Result<std::unique_ptr<ReadableFile>> read_again() override {
    if (fs_.operation_fails() || generation_ != fs_.generation()) return injected("dup");
    if (node_->type != FileType::regular) {
      return Status::error("no second reader", "Illegal seek");
    }
    return std::unique_ptr<ReadableFile>(std::make_unique<MemoryReadable>(fs_, node_, data_));
  }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (fs_.operation_fails() || generation_ != fs_.generation()) return injected("read");
    // At most what is left: with 12 bytes, position 8 and size 10, n is 4. At the end n is 0,
    // which is how a caller learns that there is no more.
    const std::size_t n = std::min(size, data_->size() - std::min(position_, data_->size()));
    data_->copy(buffer, n, position_);
    position_ += n;
    return n;
  }

 private:
  MemoryFileSystem& fs_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  const std::string* data_;
  std::size_t position_ = 0;
  std::uint64_t generation_;
};

// Writes straight into the shared node, so readers and other names see the bytes at once, while a
// power cut loses them unless sync() came first.
class MemoryWritable : public WritableFile {
 public:
  MemoryWritable(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node)
      : fs_(fs), node_(std::move(node)), generation_(fs.generation()) {}

  Status append(std::string_view data) override {
    if (Status s = check("write"); !s.ok()) {
      // An injected fault leaves a short write behind: of 5 bytes, 2 arrive. check() also fails
      // for a closed or outdated handle, and then the node must stay untouched, hence the
      // condition.
      if (open_ && generation_ == fs_.generation()) node_->data += data.substr(0, data.size() / 2);
      return s;
    }
    node_->data += data;
    return Status();
  }
  Status sync() override {
    if (Status s = check("sync"); !s.ok()) return s;
    // Makes the content durable but not the name; a new file also needs its folder synced.
    node_->durable = node_->data;
    return Status();
  }
  Status close() override {
    // Checked before open_ is cleared, as a closed handle fails the check. The handle is closed
    // even when an injected fault is returned, so a second close() is an error.
    Status s = check("close");
    open_ = false;
    return s;
  }
  Status set_mode(std::uint32_t mode) override {
    if (Status s = check("chmod"); !s.ok()) return s;
    node_->mode = mode;
    return Status();
  }
  Status set_owner(std::uint32_t owner, std::uint32_t group) override {
    if (Status s = check("chown"); !s.ok()) return s;
    // Only root gives files away; anyone else keeps them, as the real one
    // does when it is not allowed.
    if (fs_.user() == std::uint32_t{0}) node_->owner = owner;
    // The group is taken from any user, and the status is ok even where the owner was left alone.
    node_->group = group;
    return Status();
  }
  Status take_extended_attributes(ReadableFile& old) override {
    if (Status s = check("set attributes"); !s.ok()) return s;
    const auto* source = dynamic_cast<const MemoryReadable*>(&old);
    // A reader that is not from a memory file system has no attributes to offer here, which is no
    // error.
    if (source == nullptr) return Status();
    const std::map<std::string, std::string>& taken = source->node().attributes;
    // Merges: old {a=1} into new {a=2, b=3} gives {a=1, b=3}.
    for (const auto& [name, value] : taken) node_->attributes[name] = value;
    // The one attribute that is also taken away: an access list that the old file lacks would
    // change who may open the new one.
    if (taken.count(std::string(kAccessList)) == 0)
      node_->attributes.erase(std::string(kAccessList));
    return Status();
  }

 private:
  // The fault comes first, so an operation on a closed handle is counted as well. `what` names the
  // operation in either message.
  Status check(const std::string& what) {
    if (fs_.operation_fails()) return injected(what);
    if (!open_ || generation_ != fs_.generation()) return Status::error(what + " on a closed file");
    return Status();
  }

  MemoryFileSystem& fs_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::uint64_t generation_;
  bool open_ = true;
};

}  // namespace

// Holds the key in locks_ for as long as it lives. Letting go does not remove the lock file, and
// the file system must outlive the lock.
class MemoryLock : public FileLock {
 public:
  MemoryLock(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  ~MemoryLock() override { fs_.locks_.erase(path_); }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
};

// A folder by its key: folders here are never moved, so the key keeps
// naming the folder that was opened.
class MemoryFolder : public Folder {
 public:
  MemoryFolder(MemoryFileSystem& fs, std::string key) : fs_(fs), key_(std::move(key)) {}

  // Folders carry no generation, so unlike file handles an open folder can still be used after
  // power_cut().
  Result<FileInfo> info() override {
    if (fs_.operation_fails()) return injected("stat folder");
    return fs_.directory_info(key_);
  }

  // Describes a link itself and does not follow it, whereas MemoryFileSystem::stat() does follow.
  Result<FileInfo> look(const std::string& name) override {
    if (fs_.operation_fails()) return injected("stat");
    const std::string key = key_of(name);
    if (fs_.directory_exists(key)) return fs_.directory_info(normal(key));
    auto it = fs_.names_.find(key);
    if (it == fs_.names_.end()) return Status::not_found("no such file: " + key, kNoSuchFile);
    return fs_.node_info(*it->second);
  }

  // A name that is no link is an error here, while MemoryFileSystem::read_link() answers it with
  // an empty optional.
  Result<std::string> read_link(const std::string& name) override {
    if (fs_.operation_fails()) return injected("readlink");
    auto it = fs_.names_.find(key_of(name));
    if (it == fs_.names_.end()) return Status::not_found("no such link: " + name, kNoSuchFile);
    if (!it->second->link) return Status::error("not a link: " + name, "Invalid argument");
    return it->second->data;
  }

  // One link read at once, as the POSIX folder reads it.
  Result<LinkRead> read_owned_link(const std::string& name) override {
    Result<std::string> target = read_link(name);
    if (!target.ok()) return target.status();
    // The second lookup cannot miss: read_link() has just found this key, and nothing runs in
    // between. Going through read_link() also makes the two answers count as one operation.
    return LinkRead{std::move(target.value()), fs_.names_.find(key_of(name))->second->owner};
  }

  Result<std::unique_ptr<Folder>> open_folder(const std::string& name) override {
    if (fs_.operation_fails()) return injected("open folder");
    const std::string key = key_of(name);
    if (!fs_.directory_exists(key)) {
      auto it = fs_.names_.find(key);
      if (it == fs_.names_.end()) return Status::not_found("no such folder: " + key, kNoSuchFile);
      // Links are refused and not followed, as with O_NOFOLLOW; a caller that wants to follow one
      // must read it and open its target by itself.
      if (it->second->link) return Status::error("a link: " + key, kLoop);
      return Status::not_found("not a folder: " + key, kNotAFolder);
    }
    return std::unique_ptr<Folder>(std::make_unique<MemoryFolder>(fs_, normal(key)));
  }

  Result<std::unique_ptr<ReadableFile>> open_for_reading(const std::string& name) override {
    if (fs_.operation_fails()) return injected("open");
    const std::string key = key_of(name);
    if (fs_.directory_exists(key)) return Status::error("is a folder: " + key, kIsAFolder);
    auto it = fs_.names_.find(key);
    if (it == fs_.names_.end()) return Status::not_found("no such file: " + key, kNoSuchFile);
    if (it->second->link) return Status::error("a link: " + key, kLoop);
    // Goes by name and not by node, so a second name of the same file is not denied along with it.
    if (fs_.unreadable_.count(key) != 0) return Status::error("denied: " + key, kDenied);
    if (it->second->type == FileType::socket) return Status::error("a socket: " + key, kNoDevice);
    return std::unique_ptr<ReadableFile>(
        std::make_unique<MemoryReadable>(fs_, it->second, &it->second->data));
  }

  Result<std::unique_ptr<WritableFile>> create(const std::string& name) override {
    if (fs_.operation_fails()) return injected("create");
    const std::string key = key_of(name);
    // Never truncates or replaces: a folder, a file or a link under this name, even one whose
    // target is missing, makes the call fail.
    if (fs_.directory_exists(key) || fs_.names_.count(key) != 0) {
      return Status::error("exists: " + key, kExists);
    }
    auto node = std::make_shared<MemoryFileSystem::Node>();
    node->inode = fs_.next_inode_++;
    node->owner = fs_.user_;
    // With a umask of 022 this gives 0644.
    node->mode = 0666 & ~fs_.umask_;
    // Entered in names_ alone, so a power cut forgets the file until its folder is synced.
    fs_.names_[key] = node;
    return std::unique_ptr<WritableFile>(std::make_unique<MemoryWritable>(fs_, node));
  }

  Status link(Folder& source, const std::string& from, const std::string& to) override {
    if (fs_.operation_fails()) return injected("link");
    if (!fs_.hard_links_)
      return Status::error("no hard links here: " + to, "Operation not permitted");
    auto* origin = dynamic_cast<MemoryFolder*>(&source);
    // Two names can share a node only within one file system, so a folder of another kind or of
    // another MemoryFileSystem is turned away.
    if (origin == nullptr || &origin->fs_ != &fs_) {
      return Status::error("another file system: " + to, "Invalid cross-device link");
    }
    auto it = fs_.names_.find(origin->key_of(from));
    if (it == fs_.names_.end()) return Status::not_found("no such file: " + from, kNoSuchFile);
    const std::string key = key_of(to);
    if (fs_.directory_exists(key) || fs_.names_.count(key) != 0) {
      return Status::error("exists: " + key, kExists);
    }
    // Shares the node, copying nothing: a write through one name shows under the other, and
    // node_info() counts both. A symbolic link given as `from` is itself given the second name.
    fs_.names_[key] = it->second;
    return Status();
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (fs_.operation_fails()) return injected("rename");
    auto it = fs_.names_.find(key_of(from));
    if (it == fs_.names_.end()) return Status::not_found("no such file: " + from, kNoSuchFile);
    const std::string key = key_of(to);
    if (fs_.directory_exists(key)) return Status::error("is a folder: " + key, kIsAFolder);
    // Kept in hand because erasing the entry invalidates `it`. Erasing before storing also makes a
    // rename onto the same name harmless; the other order would delete it. A file already at `to`
    // loses that name.
    auto node = it->second;
    fs_.names_.erase(it);
    fs_.names_[key] = node;
    return Status();
  }

  Result<bool> exchange(const std::string& a, const std::string& b) override {
    if (fs_.operation_fails()) return injected("rename");
    // False is not an error: it tells the caller that the two names cannot be swapped in one step
    // here and that nothing was changed.
    if (!fs_.exchange_) return false;
    auto first = fs_.names_.find(key_of(a));
    auto second = fs_.names_.find(key_of(b));
    if (first == fs_.names_.end() || second == fs_.names_.end()) {
      return Status::not_found("no such file: " + (first == fs_.names_.end() ? a : b), kNoSuchFile);
    }
    // Swaps the nodes behind the names, so neither name is missing at any moment.
    std::swap(first->second, second->second);
    return true;
  }

  Status remove(const std::string& name) override {
    if (fs_.operation_fails()) return injected("remove");
    // Takes away the name alone. Open handles and other names keep the node, and until the folder
    // is synced a power cut brings a durable name back.
    if (fs_.names_.erase(key_of(name)) == 0) {
      return Status::not_found("no such file: " + name, kNoSuchFile);
    }
    return Status();
  }

  Status sync() override {
    if (fs_.operation_fails()) return injected("sync folder");
    return fs_.sync_folder(key_);
  }

  Result<std::unique_ptr<FileLock>> lock(const std::string& name, bool wait) override {
    if (fs_.operation_fails()) return injected("lock");
    return fs_.lock_file(key_of(name), wait);
  }

 private:
  // "." is the folder itself and ".." the one above; the working
  // directory has none here.
  std::string key_of(const std::string& name) const {
    if (name == ".") return key_;
    if (name == "..") return key_.empty() ? std::string("..") : folder_of(key_);
    return key_in(key_, name);
  }

  MemoryFileSystem& fs_;
  std::string key_;
};

// The working directory and the root exist from the start as two separate trees: "a" and "/a" are
// different files.
MemoryFileSystem::MemoryFileSystem() {
  directories_[""].inode = next_inode_++;
  directories_["/"].inode = next_inode_++;
}
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::add_directory(const std::string& path, std::uint32_t mode,
                                     std::uint32_t owner) {
  Directory& folder = directories_[normal(path)];
  // Zero marks an entry that was just made. Adding a folder again changes its mode and owner but
  // keeps its inode.
  if (folder.inode == 0) folder.inode = next_inode_++;
  folder.mode = mode;
  folder.owner = owner;
}

// Sets the scene without counting as an operation, and makes content and name durable at once. An
// existing name gets a new node, so handles opened earlier keep the old content.
void MemoryFileSystem::add_file(const std::string& path, std::string content, std::uint32_t mode) {
  auto node = std::make_shared<Node>();
  node->data = content;
  node->durable = std::move(content);
  node->mode = mode;
  node->inode = next_inode_++;
  names_[normal(path)] = node;
  durable_names_[normal(path)] = node;
}

void MemoryFileSystem::add_link(const std::string& path, const std::string& target,
                                std::uint32_t owner) {
  // The target is stored as the node's data. add_file() has just made this node, so marking it as
  // a link cannot affect a file that had the name before.
  add_file(path, target, 0777);
  Node& node = *names_[normal(path)];
  node.link = true;
  node.owner = owner;
}

// Acts on the name itself and follows no link; a missing name is ignored.
void MemoryFileSystem::set_owner(const std::string& path, std::uint32_t owner,
                                 std::uint32_t group) {
  auto it = names_.find(normal(path));
  if (it == names_.end()) return;
  it->second->owner = owner;
  it->second->group = group;
}

void MemoryFileSystem::replace_with_file(const std::string& path, std::string content,
                                         std::uint32_t owner) {
  const std::string key = normal(path);
  names_.erase(key);
  // Makes a new node with a new inode, so a caller that compares inodes sees the change, while
  // open handles and other names stay with the old file.
  add_file(key, std::move(content));
  set_owner(key, owner, owner);
}

void MemoryFileSystem::add_second_name(const std::string& path, const std::string& existing) {
  auto it = names_.find(normal(existing));
  if (it == names_.end()) return;
  names_[normal(path)] = it->second;
  durable_names_[normal(path)] = it->second;
}

// Follows links at the end of the path only; one that stands for a folder in the middle is not
// resolved.
std::string MemoryFileSystem::follow(std::string key) const {
  // The bound ends loops: with a -> b and b -> a, the key returned still names a link. Callers
  // therefore test `link` on the result.
  for (int hops = 0; hops < 40; ++hops) {
    auto it = names_.find(key);
    if (it == names_.end() || !it->second->link) return key;
    const std::string& target = it->second->data;
    // A relative target counts from the link's own folder: "d/l" pointing to "t" leads to "d/t".
    key = normal(is_absolute(target) ? target : key_in(folder_of(key), target));
  }
  return key;
}

// Not counted as an operation, so a test can look at the result without shifting the numbers that
// fail_from() uses.
std::optional<std::string> MemoryFileSystem::content(const std::string& path) const {
  auto it = names_.find(follow(normal(path)));
  if (it == names_.end() || it->second->link) return std::nullopt;
  return it->second->data;
}

std::optional<FileInfo> MemoryFileSystem::info(const std::string& path) const {
  auto it = names_.find(follow(normal(path)));
  if (it == names_.end() || it->second->link) return std::nullopt;
  return node_info(*it->second);
}

FileInfo MemoryFileSystem::node_info(const Node& node) const {
  FileInfo result = info_of(node);
  result.nlink = 0;
  // Counted afresh over all names, so it cannot go stale. A file whose names are all removed but
  // which is still open has 0, and so has standard input.
  for (const auto& entry : names_) {
    if (entry.second.get() == &node) ++result.nlink;
  }
  return result;
}

std::optional<std::string> MemoryFileSystem::link_target(const std::string& path) const {
  auto it = names_.find(normal(path));
  if (it == names_.end() || !it->second->link) return std::nullopt;
  return it->second->data;
}

void MemoryFileSystem::set_attribute(const std::string& path, const std::string& name,
                                     std::string value) {
  // at() throws for a missing name, unlike set_owner() and set_type(), which ignore one.
  names_.at(follow(normal(path)))->attributes[name] = std::move(value);
}

std::map<std::string, std::string> MemoryFileSystem::attributes(const std::string& path) const {
  auto it = names_.find(follow(normal(path)));
  if (it == names_.end()) return {};
  return it->second->attributes;
}

std::vector<std::string> MemoryFileSystem::file_names() const {
  std::vector<std::string> result;
  for (const auto& entry : names_) result.push_back(entry.first);
  return result;
}

// `k` counts from the file system's beginning, not from this call. After 5 operations, k = 7
// strikes the second one from now; k = 0 turns faults off.
void MemoryFileSystem::fail_from(long k, bool persistent) {
  fail_at_ = k;
  persistent_ = persistent;
}

void MemoryFileSystem::before_operation(long k, std::function<void()> action) {
  act_at_ = k;
  action_ = std::move(action);
}

// To be called once per operation and before any lookup: the action run here may change names_,
// which would invalidate an iterator taken earlier.
bool MemoryFileSystem::operation_fails() {
  ++operations_;
  if (operations_ == act_at_ && action_) {
    // Moved out and cleared before it runs, so the action may use the file system or set up a
    // further action without being started again.
    const std::function<void()> action = std::move(action_);
    action_ = nullptr;
    action();
  }
  // With fail_at_ 3, operation 3 fails; if persistent, so do 4, 5 and those after. failed_ then
  // stays set.
  const bool fails =
      fail_at_ > 0 && (operations_ == fail_at_ || (persistent_ && operations_ > fail_at_));
  failed_ = failed_ || fails;
  return fails;
}

void MemoryFileSystem::power_cut() {
  // Must come before the loop: files removed but not yet synced away are back in names_ by then,
  // and their content has to go back too. Mode, owner and attributes have no durable copy and stay
  // as last set.
  names_ = durable_names_;
  for (auto& entry : names_) entry.second->data = entry.second->durable;
  locks_.clear();
  // Outdates the file handles opened so far, as if their process had died.
  ++generation_;
  // Lets recovery run without faults; the operation count goes on from where it was.
  fail_at_ = 0;
}

bool MemoryFileSystem::directory_exists(const std::string& path) const {
  return directories_.count(normal(path)) != 0;
}

FileInfo MemoryFileSystem::directory_info(const std::string& key) const {
  // at() throws for an unknown folder, so callers ask directory_exists() first or hold a key that
  // did.
  const Directory& folder = directories_.at(normal(key));
  FileInfo result;
  result.type = FileType::directory;
  result.mode = folder.mode;
  result.owner = folder.owner;
  result.group = folder.owner;
  result.device = 1;
  result.inode = folder.inode;
  return result;
}

Result<std::unique_ptr<ReadableFile>> MemoryFileSystem::open_for_reading(const std::string& path) {
  if (operation_fails()) return injected("open");
  const std::string p = follow(normal(path));
  // The key "" is let through and so ends as a missing file, which is what an empty path should
  // give; "." has the same key and the same end.
  if (directory_exists(p) && !p.empty()) return Status::error("is a folder: " + path, kIsAFolder);
  auto it = names_.find(p);
  if (it == names_.end()) return Status::not_found("no such file: " + path, kNoSuchFile);
  // Still a link after follow() means that the hops ran out.
  if (it->second->link) return Status::error("too many links: " + path, kLoop);
  if (unreadable_.count(p) != 0) return Status::error("denied: " + path, kDenied);
  if (it->second->type == FileType::socket) return Status::error("a socket: " + path, kNoDevice);
  return std::unique_ptr<ReadableFile>(
      std::make_unique<MemoryReadable>(*this, it->second, &it->second->data));
}

Result<std::unique_ptr<ReadableFile>> MemoryFileSystem::open_standard_input() {
  if (operation_fails()) return injected("open");
  if (!standard_input_) return Status::error("no standard input", "Bad file descriptor");
  // Each opening reads from the first byte again, as the position belongs to the reader.
  return std::unique_ptr<ReadableFile>(
      std::make_unique<MemoryReadable>(*this, standard_input_, &standard_input_->data));
}

void MemoryFileSystem::set_type(const std::string& path, FileType type) {
  auto it = names_.find(normal(path));
  if (it != names_.end()) it->second->type = type;
}

void MemoryFileSystem::set_standard_input(std::string content, FileType type) {
  // A new node, so a reader opened earlier keeps its old content. It has no name and is therefore
  // left alone by power_cut(), though its readers are outdated.
  standard_input_ = std::make_shared<Node>();
  standard_input_->data = std::move(content);
  standard_input_->type = type;
  standard_input_->inode = next_inode_++;
}

Result<std::unique_ptr<WritableFile>> MemoryFileSystem::create_for_writing(const std::string& path,
                                                                           CreateMode how) {
  if (operation_fails()) return injected("create");
  std::string p = normal(path);
  // Truncating goes through links, and a link whose target is missing creates that target. An
  // exclusive creation must not follow, so that the link itself counts as existing.
  if (how == CreateMode::truncate) p = follow(p);
  if (!directory_exists(folder_of(p)))
    return Status::not_found("no such folder: " + path, kNoSuchFile);
  if (directory_exists(p)) return Status::error("is a folder: " + path, kIsAFolder);
  auto it = names_.find(p);
  if (it != names_.end()) {
    if (how == CreateMode::exclusive) return Status::error("exists: " + path, kExists);
    if (it->second->link) return Status::error("too many links: " + path, kLoop);
    // Empties the node in place: inode, mode and owner stay, and other names see it empty too.
    // `durable` is kept, so a power cut before the next sync() restores the old content.
    it->second->data.clear();
    return std::unique_ptr<WritableFile>(std::make_unique<MemoryWritable>(*this, it->second));
  }
  auto node = std::make_shared<Node>();
  node->inode = next_inode_++;
  node->owner = user_;
  node->mode = 0666 & ~umask_;
  names_[p] = node;
  return std::unique_ptr<WritableFile>(std::make_unique<MemoryWritable>(*this, node));
}

// Follows neither path: a link is renamed itself, and a link at `to` is replaced, not its target.
Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  if (operation_fails()) return injected("rename");
  auto it = names_.find(normal(from));
  if (it == names_.end()) return Status::not_found("no such file: " + from, kNoSuchFile);
  if (directory_exists(to)) return Status::error("is a folder: " + to, kIsAFolder);
  auto node = it->second;
  names_.erase(it);
  names_[normal(to)] = node;
  return Status();
}

Status MemoryFileSystem::link(const std::string& from, const std::string& to) {
  if (operation_fails()) return injected("link");
  if (!hard_links_) return Status::error("no hard links here: " + to, "Operation not permitted");
  auto it = names_.find(normal(from));
  if (it == names_.end()) return Status::not_found("no such file: " + from, kNoSuchFile);
  const std::string p = normal(to);
  if (!directory_exists(folder_of(p)))
    return Status::not_found("no such folder: " + to, kNoSuchFile);
  if (directory_exists(p) || names_.count(p) != 0) return Status::error("exists: " + to, kExists);
  names_[p] = it->second;
  return Status();
}

Status MemoryFileSystem::remove(const std::string& path) {
  if (operation_fails()) return injected("remove");
  if (names_.erase(normal(path)) == 0)
    return Status::not_found("no such file: " + path, kNoSuchFile);
  return Status();
}

Result<FileInfo> MemoryFileSystem::stat(const std::string& path) {
  if (operation_fails()) return injected("stat");
  const std::string p = follow(normal(path));
  if (directory_exists(p)) return directory_info(p);
  std::optional<FileInfo> found = info(p);
  if (!found) return Status::not_found("no such file: " + path, kNoSuchFile);
  return *found;
}

Result<std::optional<std::string>> MemoryFileSystem::read_link(const std::string& path) {
  if (operation_fails()) return injected("readlink");
  // A missing name and one that is no link both give an empty optional with an ok status.
  return link_target(path);
}

Status MemoryFileSystem::sync_directory(const std::string& path) {
  if (operation_fails()) return injected("sync folder");
  return sync_folder(normal(path));
}

// Carries names over, not content. `folder` must be a key as normal() spells it, since it is
// compared with folder_of().
Status MemoryFileSystem::sync_folder(const std::string& folder) {
  const auto in_folder = [&](const std::string& name) { return folder_of(name) == folder; };
  // The folder's old durable names go first, or removed ones would return after a power cut: with
  // d/a renamed to d/b, only d/b stays. A rename between folders needs both synced; with just the
  // new one synced, a cut leaves both names.
  for (auto it = durable_names_.begin(); it != durable_names_.end();) {
    it = in_folder(it->first) ? durable_names_.erase(it) : std::next(it);
  }
  for (const auto& entry : names_) {
    if (in_folder(entry.first)) durable_names_[entry.first] = entry.second;
  }
  return Status();
}

Status MemoryFileSystem::change_directory(const std::string& path) {
  // Succeeds for the likes of "" and ".", which stay where they are; the keys have no way to
  // express another working directory.
  if (normal(path).empty()) return Status();
  return Status::error("cannot change to " + path, "Operation not supported");
}

Result<std::unique_ptr<FileLock>> MemoryFileSystem::lock(const std::string& path, bool wait) {
  if (operation_fails()) return injected("lock");
  return lock_file(normal(path), wait);
}

Result<std::unique_ptr<FileLock>> MemoryFileSystem::lock_file(const std::string& key, bool wait) {
  if (directory_exists(key)) {
    return Status::error("lock " + key + ": " + kLockOfAnother, kLockOfAnother);
  }
  auto it = names_.find(key);
  if (it != names_.end()) {
    const Node& node = *it->second;
    if (node.link) return Status::error("a link: " + key, kLoop);
    // Compares nodes, not names, to find hard links: a lock file with a second name could be
    // reached, and locked, by another path.
    const auto names = std::count_if(names_.begin(), names_.end(),
                                     [&](const auto& entry) { return entry.second == it->second; });
    if (node.type != FileType::regular || node.owner != user_ || names != 1) {
      return Status::error("lock " + key + ": " + kLockOfAnother, kLockOfAnother);
    }
    // Any right for group or others is refused: 0644 & 0077 is 044, while 0600 gives 0.
    if ((node.mode & 0077) != 0) {
      return Status::error("lock " + key + ": " + kLockOthersOpen, kLockOthersOpen);
    }
  }
  if (locks_.count(key) != 0) {
    // Waiting could not end, as nothing else runs here to release the lock. Without `wait`, the
    // status is ok and the pointer null, so callers must test both.
    if (wait) return Status::error("would wait for ever: " + key);
    return std::unique_ptr<FileLock>();
  }
  locks_.insert(key);
  // The lock file is durable at once and stays after the lock is released. add_file() leaves the
  // owner 0, so it is set here; otherwise the next lock by another user would fail the owner test
  // above.
  if (it == names_.end()) {
    add_file(key, "", 0600);
    names_[key]->owner = user_;
  }
  return std::unique_ptr<FileLock>(std::make_unique<MemoryLock>(*this, key));
}

Result<std::unique_ptr<Folder>> MemoryFileSystem::open_folder(const std::string& path) {
  if (operation_fails()) return injected("open folder");
  // Follows a link at the end of the path, which MemoryFolder::open_folder() refuses to do.
  const std::string p = follow(normal(path));
  if (!directory_exists(p)) return Status::not_found("no such folder: " + path, kNoSuchFile);
  return std::unique_ptr<Folder>(std::make_unique<MemoryFolder>(*this, normal(p)));
}

std::optional<std::uint32_t> MemoryFileSystem::user() { return user_; }

std::string MemoryFileSystem::user_name(std::uint32_t user) {
  auto it = user_names_.find(user);
  // A user without a name is shown by number: 1000 gives "1000".
  return it != user_names_.end() ? it->second : std::to_string(user);
}

// Gives the spelling of the keys, so its result can be compared with what file_names() returns.
std::string MemoryFileSystem::normal_path(const std::string& path) { return normal(path); }

}  // namespace kovran
