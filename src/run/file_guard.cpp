#include "run/file_guard.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "platform/path.h"
#include "platform/place.h"

namespace kovran {
namespace {

// Why a bulletin folder is refused.
constexpr const char* kEveryoneWrites = "a folder that every user may write";

std::string inode_of(const FileInfo& info) {
  return std::to_string(info.device) + ":" + std::to_string(info.inode);
}

// The name `name` has in `folder`, however it is spelt.
Result<std::string> name_in(Folder& folder, const std::string& name) {
  Result<FileInfo> holder = folder.info();
  if (!holder.ok()) return holder.status();
  return "name " + inode_of(holder.value()) + "/" + comparable_name(name);
}

// What makes two places the same file: its device and inode when something
// has the name; else the name it would be created under.
Result<std::string> identity_at(Folder& folder, const std::string& name) {
  Result<FileInfo> info = folder.look(name);
  if (info.ok()) return "file " + inode_of(info.value());
  if (!info.status().is_not_found()) return info.status();
  return name_in(folder, name);
}

// A path as the run resolves it: the file it leads to, or the name there
// when nothing has it. A path whose folder does not exist names no file
// that another path could, unless the two are spelt alike. One that cannot
// be looked at stops the run, since the guard cannot vouch for it.
Result<std::string> identity(FileSystem& files, const std::string& path, bool by_name = false) {
  Result<Place> place = resolve_path(files, path);
  if (place.status().is_not_found()) return "path " + normal_form(path);
  Result<std::string> id = place.ok()
                               ? (by_name ? name_in(*place.value().folder, place.value().name)
                                          : identity_at(*place.value().folder, place.value().name))
                               : Result<std::string>(place.status());
  if (!id.ok()) return file_error("open", path, id.status());
  return id;
}

// The article as the run reads it: the file opened, when it is one, since
// another name may lead elsewhere by now; else the path, as for the others.
Result<std::string> article_identity(FileSystem& files, const std::string& path,
                                     ReadableFile* opened) {
  if (opened == nullptr) return identity(files, path);
  Result<FileInfo> info = opened->info();
  if (!info.ok()) return file_error("open", path, info.status());
  // A pipe, the one other thing read, is known by its path.
  if (!info.value().is_regular()) return identity(files, path);
  return "file " + inode_of(info.value());
}

// The files that publishing a bulletin writes: the bulletin itself, by the
// file and by its name, and beside the file its path leads to the
// replacement and the old version kept for an undo.
struct Writes {
  std::string bulletin;
  std::string name;
  std::string replacement;
  std::string old_version;  // kept for an undo
  std::string old_staging;  // where the old version is made whole, when it is copied
};

Result<Writes> writes_of(const std::string& pathname, const Place& place) {
  if (!place.folder) {
    const std::string id = "path " + normal_form(pathname);
    return Writes{id, id, "path " + normal_form(replacement_name(pathname)),
                  "path " + normal_form(old_version_name(pathname)),
                  "path " + normal_form(replacement_name(old_version_name(pathname)))};
  }
  Folder& folder = *place.folder;
  const std::string& name = place.name;
  Writes writes;
  for (auto [id, result] :
       {std::pair{&writes.bulletin, identity_at(folder, name)},
        std::pair{&writes.name, name_in(folder, name)},
        std::pair{&writes.replacement, identity_at(folder, replacement_name(name))},
        std::pair{&writes.old_version, identity_at(folder, old_version_name(name))},
        std::pair{&writes.old_staging,
                  identity_at(folder, replacement_name(old_version_name(name)))}}) {
    if (!result.ok()) return file_error("open", pathname, result.status());
    *id = result.value();
  }
  return writes;
}

}  // namespace

// Each bulletin path is resolved here, once: from now on the run works
// through the folder it led to. A folder on the way that is missing is no
// failure yet: the run has no old bulletin there, and publishing reports it.
Status resolve_bulletins(FileSystem& files, Newspaper& paper) {
  // The web page and the feed, when they are made, are published the same way.
  struct Published {
    const std::string* pathname;
    Place* place;
    Status* unresolved;
  };
  std::vector<Published> published = {
      {&paper.ascii.pathname, &paper.ascii.place, &paper.ascii.unresolved},
      {&paper.ansi.pathname, &paper.ansi.place, &paper.ansi.unresolved}};
  for (WebFile* web : {&paper.web.page, &paper.web.feed}) {
    if (web->made()) published.push_back({&web->pathname, &web->place, &web->unresolved});
  }
  for (const Published& file : published) {
    Result<Place> place = resolve_path(files, *file.pathname);
    if (place.status().is_not_found()) {
      *file.unresolved = place.status();
      continue;
    }
    if (!place.ok()) return file_error("open", *file.pathname, place.status());
    // Anyone may replace a file there, or what leads to it, at any moment.
    if (place.value().open_on_the_way) {
      return file_error("open", *file.pathname, Status::error("", kEveryoneWrites));
    }
    *file.place = std::move(place.value());
  }
  return Status();
}

Status check_bulletin_paths(FileSystem& files, const std::string* article, const Newspaper& paper,
                            ReadableFile* opened_article) {
  // NEWSTEMP.* is removed and made anew, never written through, so only its
  // name matters: a leftover that is also a published bulletin is no clash.
  std::vector<std::string> temp_names;
  Result<std::unique_ptr<Folder>> work = files.open_folder(".");
  if (!work.ok()) return file_error("open", ".", work.status());
  for (std::string_view temp : {kAsciiTempName, kAnsiTempName}) {
    Result<std::string> id = name_in(*work.value(), std::string(temp));
    if (!id.ok()) return file_error("open", temp, id.status());
    temp_names.push_back(id.value());
  }
  // XTRAINFO.TXT whether it is shown or not: line 3 may be turned on later,
  // and a bulletin written there would then be shown inside the next ones.
  std::vector<std::string> others = {std::string(kConfigName), std::string(kLockName),
                                     std::string(kExtraInfoName)};
  std::vector<std::string> other_ids;
  for (const std::string& other : others) {
    Result<std::string> id = identity(files, other);
    if (!id.ok()) return id.status();
    other_ids.push_back(id.value());
  }
  const std::size_t own_files = other_ids.size();  // the article's comes after them
  if (article != nullptr) {
    Result<std::string> id = article_identity(files, *article, opened_article);
    if (!id.ok()) return id.status();
    other_ids.push_back(id.value());
  }
  const auto is_temp_name = [&](const std::string& id) {
    return std::find(temp_names.begin(), temp_names.end(), id) != temp_names.end();
  };
  const auto refuse_article = [&] {
    return Status::error("File Error: article path " + *article +
                         " names another file of this run!\n");
  };
  if (article != nullptr) {
    Result<std::string> id = identity(files, *article, true);
    if (!id.ok()) return id.status();
    if (is_temp_name(id.value())) return refuse_article();
  }

  // Every file that publishing writes: the bulletins, and the web page and
  // the feed when they are made. An empty bulletin path names no file;
  // publishing reports it.
  struct Published {
    const char* what;  // as the refusal names it
    const std::string* path;
    Writes writes;
  };
  const std::tuple<const char*, const std::string*, const Place*, bool> paths[] = {
      {"bulletin path", &paper.ascii.pathname, &paper.ascii.place, !paper.ascii.pathname.empty()},
      {"bulletin path", &paper.ansi.pathname, &paper.ansi.place, !paper.ansi.pathname.empty()},
      {"web page path", &paper.web.page.pathname, &paper.web.page.place, paper.web.page.made()},
      {"feed path", &paper.web.feed.pathname, &paper.web.feed.place, paper.web.feed.made()},
  };
  std::vector<Published> published;
  // The lock file of each folder that is published in, which the run
  // takes and keeps.
  std::vector<std::string> folder_locks;
  for (const auto& [what, path, place, made] : paths) {
    if (!made) continue;
    Result<Writes> writes = writes_of(*path, *place);
    if (!writes.ok()) return writes.status();
    published.push_back({what, path, writes.value()});
    if (place->folder) {
      Result<std::string> lock = identity_at(*place->folder, std::string(kFolderLockName));
      if (!lock.ok()) return file_error("open", *path, lock.status());
      folder_locks.push_back(lock.value());
    }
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
      if (file.writes.bulletin == other || file.writes.replacement == other ||
          file.writes.old_version == other) {
        return refuse(file);
      }
    }
    if (is_temp_name(file.writes.name)) return refuse(file);
    for (const std::string& lock : folder_locks) {
      if (file.writes.bulletin == lock || file.writes.replacement == lock ||
          file.writes.old_version == lock) {
        return refuse(file);
      }
    }
    // Publishing one file must not clear away another as its leftover, or
    // as the old version it keeps.
    for (std::size_t j = 0; j < published.size(); ++j) {
      if (j != i && (file.writes.bulletin == published[j].writes.replacement ||
                     file.writes.bulletin == published[j].writes.old_version)) {
        return refuse(file);
      }
    }
  }

  // Posted as news, a file of the run would show callers the configuration,
  // or a bulletin inside itself; judged as the file it is, whatever its name.
  if (article != nullptr) {
    const std::string article_id = other_ids[own_files];
    std::vector<std::string> own = other_ids;
    own.resize(own_files);
    for (std::string_view temp : {kAsciiTempName, kAnsiTempName}) {
      Result<std::string> id = identity(files, std::string(temp));
      if (!id.ok()) return id.status();
      own.push_back(id.value());
    }
    for (const Published& file : published) {
      for (const std::string* id : {&file.writes.bulletin, &file.writes.replacement,
                                    &file.writes.old_version, &file.writes.old_staging}) {
        own.push_back(*id);
      }
    }
    if (std::find(own.begin(), own.end(), article_id) != own.end()) return refuse_article();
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
