#include "platform/memory_env.h"

#include "platform/path.h"

namespace kovran {

struct MemoryFileSystem::Node {
  std::string data;
  std::string durable;  // what the disk holds
  std::uint32_t mode = 0644;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t inode = 0;
  std::map<std::string, std::string> attributes;
};

namespace {

// The system's words for what the memory file system refuses, as a disk
// would give them.
constexpr const char* kNoSuchFile = "No such file or directory";
constexpr const char* kIsAFolder = "Is a directory";
constexpr const char* kExists = "File exists";
constexpr std::string_view kAccessList = "system.posix_acl_access";

std::string normal(const std::string& path) {
  std::string p = path;
  while (p.rfind("./", 0) == 0) p.erase(0, 2);
  return p == "." ? std::string() : p;
}

// The folder's key in the maps: "" for the working directory.
std::string folder_of(const std::string& path) { return normal(directory_of(path)); }

Status injected(const std::string& what) {
  return Status::error("injected fault: " + what, "Input/output error");
}

class MemoryReadable : public ReadableFile {
 public:
  MemoryReadable(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node,
                 const std::string* data)
      : fs_(fs), node_(std::move(node)), data_(data), generation_(fs.generation()) {}

  const MemoryFileSystem::Node& node() const { return *node_; }

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (fs_.operation_fails() || generation_ != fs_.generation()) return injected("read");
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

class MemoryWritable : public WritableFile {
 public:
  MemoryWritable(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node)
      : fs_(fs), node_(std::move(node)), generation_(fs.generation()) {}

  Status append(std::string_view data) override {
    if (Status s = check("write"); !s.ok()) {
      if (open_ && generation_ == fs_.generation()) node_->data += data.substr(0, data.size() / 2);
      return s;
    }
    node_->data += data;
    return Status();
  }
  Status sync() override {
    if (Status s = check("sync"); !s.ok()) return s;
    node_->durable = node_->data;
    return Status();
  }
  Status close() override {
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
    node_->owner = owner;
    node_->group = group;
    return Status();
  }
  Status take_extended_attributes(ReadableFile& old) override {
    if (Status s = check("set attributes"); !s.ok()) return s;
    const auto* source = dynamic_cast<const MemoryReadable*>(&old);
    if (source == nullptr) return Status();
    const std::map<std::string, std::string>& taken = source->node().attributes;
    for (const auto& [name, value] : taken) node_->attributes[name] = value;
    if (taken.count(std::string(kAccessList)) == 0)
      node_->attributes.erase(std::string(kAccessList));
    return Status();
  }

 private:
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

class MemoryLock : public FileLock {
 public:
  MemoryLock(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  ~MemoryLock() override { fs_.locks_.erase(path_); }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
};

MemoryFileSystem::MemoryFileSystem() { directories_[""] = next_inode_++; }
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::add_directory(const std::string& path) {
  directories_.emplace(normal(path), next_inode_++);
}

void MemoryFileSystem::add_file(const std::string& path, std::string content, std::uint32_t mode) {
  auto node = std::make_shared<Node>();
  node->data = content;
  node->durable = std::move(content);
  node->mode = mode;
  node->inode = next_inode_++;
  names_[normal(path)] = node;
  durable_names_[normal(path)] = node;
}

std::optional<std::string> MemoryFileSystem::content(const std::string& path) const {
  auto it = names_.find(normal(path));
  if (it == names_.end()) return std::nullopt;
  return it->second->data;
}

std::optional<FileInfo> MemoryFileSystem::info(const std::string& path) const {
  auto it = names_.find(normal(path));
  if (it == names_.end()) return std::nullopt;
  FileInfo result;
  result.is_regular = true;
  result.mode = it->second->mode;
  result.owner = it->second->owner;
  result.group = it->second->group;
  result.device = 1;
  result.inode = it->second->inode;
  return result;
}

void MemoryFileSystem::set_attribute(const std::string& path, const std::string& name,
                                     std::string value) {
  names_.at(normal(path))->attributes[name] = std::move(value);
}

std::map<std::string, std::string> MemoryFileSystem::attributes(const std::string& path) const {
  auto it = names_.find(normal(path));
  if (it == names_.end()) return {};
  return it->second->attributes;
}

std::vector<std::string> MemoryFileSystem::file_names() const {
  std::vector<std::string> result;
  for (const auto& entry : names_) result.push_back(entry.first);
  return result;
}

void MemoryFileSystem::fail_from(long k, bool persistent) {
  fail_at_ = k;
  persistent_ = persistent;
}

bool MemoryFileSystem::operation_fails() {
  ++operations_;
  const bool fails =
      fail_at_ > 0 && (operations_ == fail_at_ || (persistent_ && operations_ > fail_at_));
  failed_ = failed_ || fails;
  return fails;
}

void MemoryFileSystem::power_cut() {
  names_ = durable_names_;
  for (auto& entry : names_) entry.second->data = entry.second->durable;
  locks_.clear();
  ++generation_;
  fail_at_ = 0;
}

bool MemoryFileSystem::directory_exists(const std::string& path) const {
  return directories_.count(normal(path)) != 0;
}

Result<std::unique_ptr<ReadableFile>> MemoryFileSystem::open_for_reading(const std::string& path) {
  if (operation_fails()) return injected("open");
  const std::string p = normal(path);
  if (directory_exists(p) && !p.empty()) return Status::error("is a folder: " + path, kIsAFolder);
  auto it = names_.find(p);
  if (it == names_.end()) return Status::not_found("no such file: " + path, kNoSuchFile);
  return std::unique_ptr<ReadableFile>(
      std::make_unique<MemoryReadable>(*this, it->second, &it->second->data));
}

Result<std::unique_ptr<WritableFile>> MemoryFileSystem::create_for_writing(const std::string& path,
                                                                           CreateMode how) {
  if (operation_fails()) return injected("create");
  const std::string p = normal(path);
  if (!directory_exists(folder_of(p)))
    return Status::not_found("no such folder: " + path, kNoSuchFile);
  if (directory_exists(p)) return Status::error("is a folder: " + path, kIsAFolder);
  auto it = names_.find(p);
  if (it != names_.end()) {
    if (how == CreateMode::exclusive) return Status::error("exists: " + path, kExists);
    it->second->data.clear();
    return std::unique_ptr<WritableFile>(std::make_unique<MemoryWritable>(*this, it->second));
  }
  auto node = std::make_shared<Node>();
  node->inode = next_inode_++;
  names_[p] = node;
  return std::unique_ptr<WritableFile>(std::make_unique<MemoryWritable>(*this, node));
}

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
  if (directory_exists(path)) {
    FileInfo folder;
    folder.is_directory = true;
    folder.mode = 0755;
    folder.device = 1;
    folder.inode = directories_.at(normal(path));
    return folder;
  }
  std::optional<FileInfo> found = info(path);
  if (!found) return Status::not_found("no such file: " + path, kNoSuchFile);
  return *found;
}

Result<std::optional<std::string>> MemoryFileSystem::read_link(const std::string&) {
  if (operation_fails()) return injected("readlink");
  return std::optional<std::string>();  // no links here
}

Status MemoryFileSystem::sync_directory(const std::string& path) {
  if (operation_fails()) return injected("sync folder");
  const std::string folder = normal(path);
  const auto in_folder = [&](const std::string& name) { return folder_of(name) == folder; };
  for (auto it = durable_names_.begin(); it != durable_names_.end();) {
    it = in_folder(it->first) ? durable_names_.erase(it) : std::next(it);
  }
  for (const auto& entry : names_) {
    if (in_folder(entry.first)) durable_names_[entry.first] = entry.second;
  }
  return Status();
}

Result<std::unique_ptr<FileLock>> MemoryFileSystem::lock(const std::string& path, bool wait) {
  if (operation_fails()) return injected("lock");
  const std::string p = normal(path);
  if (locks_.count(p) != 0) {
    if (wait) return Status::error("would wait for ever: " + path);
    return std::unique_ptr<FileLock>();
  }
  locks_.insert(p);
  if (names_.count(p) == 0) add_file(p, "");
  return std::unique_ptr<FileLock>(std::make_unique<MemoryLock>(*this, p));
}

Result<std::unique_ptr<FileLock>> MemoryFileSystem::lock_directory(const std::string& path,
                                                                   bool wait) {
  if (operation_fails()) return injected("lock folder");
  const std::string p = normal(path);
  if (!directory_exists(p)) return Status::not_found("no such folder: " + path, kNoSuchFile);
  const std::string key = "folder " + p;
  if (locks_.count(key) != 0) {
    if (wait) return Status::error("would wait for ever: " + path);
    return std::unique_ptr<FileLock>();
  }
  locks_.insert(key);
  return std::unique_ptr<FileLock>(std::make_unique<MemoryLock>(*this, key));
}

std::string MemoryFileSystem::normal_path(const std::string& path) { return normal(path); }

}  // namespace kovran
