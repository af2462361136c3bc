#include "run/file_guard.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "platform/path.h"
#include "platform/replace_file.h"

namespace kovran {
namespace {

std::string inode_of(const FileInfo& info) {
  return std::to_string(info.device) + ":" + std::to_string(info.inode);
}

// The name a path leads to: the folder it is in and its name there,
// however the path spells them, after any symbolic links.
Result<std::string> name_identity(FileSystem& files, const std::string& path) {
  Result<std::string> target = resolve_links(files, path);
  if (!target.ok()) return file_error("open", path, target.status());
  const std::string folder = directory_of(target.value());
  Result<FileInfo> parent = files.stat(folder);
  if (parent.ok()) {
    return "name " + inode_of(parent.value()) + "/" + comparable_name(file_name_of(target.value()));
  }
  if (!parent.status().is_not_found()) return file_error("open", path, parent.status());
  // Neither the file nor its folder exists: publishing will fail, and no
  // two such paths can name one file unless they are spelt alike.
  return "path " + normal_form(target.value());
}

// What makes two paths the same file: its device and inode when it exists;
// else the name it would be created under. A path that cannot be looked at
// stops the run, since the guard cannot vouch for it.
Result<std::string> identity(FileSystem& files, const std::string& path) {
  Result<FileInfo> info = files.stat(path);
  if (info.ok()) return "file " + inode_of(info.value());
  if (!info.status().is_not_found()) return file_error("open", path, info.status());
  return name_identity(files, path);
}

// The files that publishing a bulletin writes: the bulletin itself, by the
// file and by its name, and the replacement beside the file its path leads
// to.
struct Writes {
  std::string bulletin;
  std::string name;
  std::string replacement;
};

Result<Writes> writes_of(FileSystem& files, const std::string& path) {
  Result<std::string> bulletin = identity(files, path);
  if (!bulletin.ok()) return bulletin.status();
  Result<std::string> name = name_identity(files, path);
  if (!name.ok()) return name.status();
  Result<std::string> target = resolve_links(files, path);
  if (!target.ok()) return file_error("open", path, target.status());
  Result<std::string> replacement = identity(files, replacement_name(target.value()));
  if (!replacement.ok()) return replacement.status();
  return Writes{bulletin.value(), name.value(), replacement.value()};
}

}  // namespace

Status check_bulletin_paths(FileSystem& files, const Settings& settings,
                            const std::string* article) {
  // NEWSTEMP.* is removed and made anew, never written through, so only its
  // name matters: a leftover that is also a published bulletin is no clash.
  std::vector<std::string> temp_names;
  for (std::string_view temp : {kAsciiTempName, kAnsiTempName}) {
    Result<std::string> id = name_identity(files, std::string(temp));
    if (!id.ok()) return id.status();
    temp_names.push_back(id.value());
  }
  // XTRAINFO.TXT whether it is shown or not: line 3 may be turned on later,
  // and a bulletin written there would then be shown inside the next ones.
  std::vector<std::string> others = {std::string(kConfigName), std::string(kLockName),
                                     std::string(kExtraInfoName)};
  if (article != nullptr) others.push_back(*article);
  std::vector<std::string> other_ids;
  for (const std::string& other : others) {
    Result<std::string> id = identity(files, other);
    if (!id.ok()) return id.status();
    other_ids.push_back(id.value());
  }
  const auto is_temp_name = [&](const std::string& id) {
    return std::find(temp_names.begin(), temp_names.end(), id) != temp_names.end();
  };
  if (article != nullptr) {
    Result<std::string> id = name_identity(files, *article);
    if (!id.ok()) return id.status();
    if (is_temp_name(id.value())) {
      return Status::error("File Error: article path " + *article +
                           " names another file of this run!\n");
    }
  }

  // An empty path names no file; publishing reports it.
  std::vector<std::pair<const std::string*, Writes>> bulletins;
  for (const std::string* pathname : {&settings.ascii_pathname, &settings.ansi_pathname}) {
    if (pathname->empty()) continue;
    Result<Writes> writes = writes_of(files, *pathname);
    if (!writes.ok()) return writes.status();
    bulletins.emplace_back(pathname, writes.value());
  }

  const auto refuse = [](const std::string& path) {
    return Status::error("File Error: bulletin path " + path +
                         " names another file of this run!\n");
  };
  if (bulletins.size() == 2 && bulletins[0].second.bulletin == bulletins[1].second.bulletin) {
    return refuse(*bulletins[1].first);
  }
  for (const auto& [path, writes] : bulletins) {
    for (const std::string& other : other_ids) {
      if (writes.bulletin == other || writes.replacement == other) return refuse(*path);
    }
    if (is_temp_name(writes.name)) return refuse(*path);
    // Publishing one bulletin must not clear away the other as its leftover.
    for (const auto& [other_path, other_writes] : bulletins) {
      if (other_path != path && writes.bulletin == other_writes.replacement) return refuse(*path);
    }
  }
  return Status();
}

namespace {

// A bulletin path that is empty or only blanks names no file.
bool names_nothing(const std::string& path) {
  return path.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

Status check_bulletins_named(const Settings& settings) {
  Status status;
  if (names_nothing(settings.ascii_pathname)) {
    status = Status::error("File Error: KOVRAN.CFG names no ASCII bulletin (line 1)!\n");
  }
  if (names_nothing(settings.ansi_pathname)) {
    status = combine(std::move(status),
                     Status::error("File Error: KOVRAN.CFG names no ANSI bulletin (line 2)!\n"));
  }
  return status;
}

}  // namespace kovran
