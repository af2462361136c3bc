#include "platform/place.h"

#include <string_view>
#include <utility>

#include "platform/path.h"

namespace kovran {
namespace {

// Links followed before the path is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;

// Longer than any name a file system takes, in any code page: 255 bytes on
// POSIX, 255 UTF-16 units on Windows.
constexpr std::size_t kLongestName = 1024;

constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kWorldWritable = 0002;

// The message that marks the refusal of a link; never shown, the caller
// words the failure.
constexpr const char* kForeignLinkMessage = "a link of another user";

// Whether the user running, `user`, may follow a link of `owner`: only a
// link of its own, or one of root, who may write anywhere anyway. Any
// other user who may write in the folder may have made it, and to any
// file.
Status may_follow(FileSystem& files, std::uint32_t owner, std::uint32_t user) {
  if (owner == user || owner == 0) return Status();
  return Status::error(kForeignLinkMessage, foreign_link_reason(files.user_name(owner)));
}

// The names a path has still to go, taken one at a time, so that a long
// path is never held more than once. A separator at the end gives the
// name ".", so that what it follows must be a folder.
class Names {
 public:
  explicit Names(std::string_view rest) : rest_(rest) { skip(); }

  bool empty() const { return at_ == rest_.size() && !dot_; }

  // Valid until put_first().
  std::string_view next() {
    if (at_ == rest_.size()) {
      dot_ = false;
      return ".";
    }
    const std::size_t start = at_;
    while (at_ < rest_.size() && !is_separator(rest_[at_])) ++at_;
    const std::string_view name = rest_.substr(start, at_ - start);
    dot_ = at_ < rest_.size();
    skip();
    return name;
  }

  // Puts the names of `path` (without its root) before those left.
  void put_first(std::string_view path) {
    std::string rest(path);
    if (!empty()) {
      rest += '/';
      rest += rest_.substr(at_);
    }
    owned_ = std::move(rest);
    rest_ = owned_;
    at_ = 0;
    dot_ = false;
    skip();
  }

 private:
  void skip() {
    while (at_ < rest_.size() && is_separator(rest_[at_])) ++at_;
    if (at_ < rest_.size()) dot_ = false;
  }

  std::string_view rest_;  // the path given, or owned_
  std::string owned_;      // what links made of it
  std::size_t at_ = 0;
  bool dot_ = false;  // a separator ended the path: "." is still to come
};

}  // namespace

std::string foreign_link_reason(const std::string& owner) {
  return "a link that user " + owner +
         " made; kovran follows only links of the user running it or of root";
}

bool is_foreign_link(const Status& status) {
  return !status.failures().empty() && status.failures().front().message == kForeignLinkMessage;
}

Result<Place> resolve_path(FileSystem& files, const std::string& path) {
  if (path.empty()) return Status::not_found("no file named", "No such file or directory");
  const std::optional<std::uint32_t> user = files.user();
  const std::string root = root_of(path);
  Result<std::unique_ptr<Folder>> start = files.open_folder(root.empty() ? "." : root);
  if (!start.ok()) return start.status();
  std::unique_ptr<Folder> folder = std::move(start.value());
  std::string at = root;  // the folder's path, as walked
  const auto in = [&](const std::string& name) { return at.empty() ? name : join_path(at, name); };
  Names names(std::string_view(path).substr(root.size()));
  // A root alone is the folder itself.
  if (names.empty()) return Place{std::move(folder), ".", path};
  int links = 0;
  bool open_on_the_way = false;
  // Messages name the path as given, unless links led elsewhere.
  const auto reached = [&](const std::string& name) { return links == 0 ? path : in(name); };
  const auto place = [&](const std::string& name) {
    Place result{std::move(folder), name, reached(name)};
    result.open_on_the_way = open_on_the_way;
    return result;
  };
  // The mode of each folder that a name is looked up in, where users are
  // told apart: taken once for each.
  bool holder_known = false;
  for (;;) {
    const std::string_view next = names.next();
    // No system takes a name this long; a path of megabytes is not copied.
    if (next.size() > kLongestName) return Status::error("a name too long", "File name too long");
    const std::string name(next);
    const bool last = names.empty();
    if (name == "." && !last) continue;
    if (user && !holder_known) {
      Result<FileInfo> holder = folder->info();
      if (!holder.ok()) return holder.status();
      holder_known = true;
      if ((holder.value().mode & (kSticky | kWorldWritable)) == kWorldWritable) {
        open_on_the_way = true;
      }
    }
    Result<FileInfo> found = folder->look(name);
    if (!found.ok() && !found.status().is_not_found()) return found.status();
    if (found.ok() && found.value().is_link) {
      if (++links > kMaxLinks) {
        return Status::error("too many symbolic links", "Too many levels of symbolic links");
      }
      // The owner judged is that of the very link whose target is taken:
      // another swapped in under the name meanwhile is not followed.
      std::string target;
      if (user) {
        Result<LinkRead> link = folder->read_owned_link(name);
        if (!link.ok()) return link.status();
        if (Status allowed = may_follow(files, link.value().owner, *user); !allowed.ok()) {
          return allowed;
        }
        target = std::move(link.value().target);
      } else {
        Result<std::string> text = folder->read_link(name);
        if (!text.ok()) return text.status();
        target = std::move(text.value());
      }
      if (target.empty()) return Status::not_found("an empty link", "No such file or directory");
      const std::string target_root = root_of(target);
      names.put_first(std::string_view(target).substr(target_root.size()));
      if (!target_root.empty()) {
        Result<std::unique_ptr<Folder>> top = files.open_folder(target_root);
        if (!top.ok()) return top.status();
        folder = std::move(top.value());
        holder_known = false;
        at = target_root;
      }
      if (names.empty()) return place(".");
      continue;
    }
    if (last) return place(name);
    if (!found.ok()) return found.status();
    Result<std::unique_ptr<Folder>> down = folder->open_folder(name);
    if (!down.ok()) return down.status();
    folder = std::move(down.value());
    holder_known = false;
    at = in(name);
  }
}

namespace {

// What the kernel's own links in /proc lead to when they stand for no file
// in a folder, as /dev/stdin does for a pipe: "pipe:[4711]", "socket:[8]",
// "anon_inode:[eventfd]".
bool names_a_kernel_object(const std::string& name) {
  const std::size_t colon = name.find(":[");
  if (colon == std::string::npos || colon == 0 || name.back() != ']') return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<ReadableFile>> open_resolved(FileSystem& files, const std::string& path) {
  Result<Place> place = resolve_path(files, path);
  if (!place.ok()) return place.status();
  Result<std::unique_ptr<ReadableFile>> file =
      place.value().folder->open_for_reading(place.value().name);
  // Every link on the way passed; the last one leads to no file but to a
  // pipe or the like, which only the kernel can open through it.
  if (file.status().is_not_found() && names_a_kernel_object(place.value().name)) {
    return files.open_for_reading(path);
  }
  return file;
}

}  // namespace kovran
