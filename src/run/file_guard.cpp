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

// A path that is empty or only blanks names no file.
bool names_nothing(const std::string& path) {
  return path.find_first_not_of(" \t") == std::string::npos;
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
  std::vector<std::string> others = {std::string(kConfigName), std::string(kLockName)};
  if (settings.extra_lines) others.push_back(std::string(kExtraInfoName));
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

  // Every file that publishing writes: the bulletins, and the web page and
  // the feed when they are made. An empty bulletin path names no file;
  // publishing reports it. A web path of blanks alone makes no file.
  struct Published {
    const char* what;  // as the refusal names it
    const std::string* path;
    Writes writes;
  };
  const std::pair<const char*, const std::string*> paths[] = {
      {"bulletin path", &settings.ascii_pathname},
      {"bulletin path", &settings.ansi_pathname},
      {"web page path", &settings.page_pathname},
      {"feed path", &settings.feed_pathname},
  };
  std::vector<Published> published;
  for (const auto& [what, path] : paths) {
    if (path->empty() || (path != &settings.ascii_pathname && path != &settings.ansi_pathname &&
                          names_nothing(*path))) {
      continue;
    }
    Result<Writes> writes = writes_of(files, *path);
    if (!writes.ok()) return writes.status();
    published.push_back({what, path, writes.value()});
  }

  const auto refuse = [](const Published& file) {
    return Status::error("File Error: " + std::string(file.what) + " " + *file.path +
                         " names another file of this run!\n");
  };
  for (std::size_t i = 0; i < published.size(); ++i) {
    const Published& file = published[i];
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      if (file.writes.bulletin == published[earlier].writes.bulletin) return refuse(file);
    }
    for (const std::string& other : other_ids) {
      if (file.writes.bulletin == other || file.writes.replacement == other) return refuse(file);
    }
    if (is_temp_name(file.writes.name)) return refuse(file);
    // Publishing one file must not clear away another as its leftover.
    for (std::size_t j = 0; j < published.size(); ++j) {
      if (j != i && file.writes.bulletin == published[j].writes.replacement) return refuse(file);
    }
  }
  return Status();
}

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
