#include "run/undo.h"

#include <optional>
#include <vector>

#include "bulletin/article_index.h"
#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "platform/replace_file.h"
#include "run/article_commands.h"
#include "run/input_file.h"

namespace kovran {
namespace {

// One bulletin to put back: where it is, and the version kept beside it.
struct PutBack {
  const Bulletin* bulletin;
  std::string old_version;  // in the bulletin's folder
  bool bulletin_there;      // else the kept version only takes its name
};

// Swaps the bulletin with its kept version, or moves the kept version in
// where the bulletin is gone; done twice, it changes nothing.
Status swap_back(FileSystem& files, const PutBack& step, bool again) {
  Folder& folder = *step.bulletin->place.folder;
  const std::string& name = step.bulletin->place.name;
  if (step.bulletin_there) {
    return swap_files(files, folder, name, step.old_version, replacement_name(name));
  }
  return again ? folder.rename(name, step.old_version) : folder.rename(step.old_version, name);
}

// What stands at `name` in `folder`, when it is a file or nothing.
Result<std::optional<FileInfo>> file_there(Folder& folder, const std::string& name,
                                           const std::string& path) {
  Result<FileInfo> info = folder.look(name);
  if (info.status().is_not_found()) return std::optional<FileInfo>();
  if (!info.ok()) return file_error("open", path, info.status());
  // Only what a run kept is put in place: a link that someone made there
  // is not followed into the bulletin's name.
  if (info.value().is_link) {
    return Status::error(file_error_text("open", path), "is a symbolic link, not a file");
  }
  if (!info.value().is_regular()) {
    return Status::error(file_error_text("open", path), not_a_file_reason(info.value().type));
  }
  return std::optional<FileInfo>(info.value());
}

// A kept version that another user may have put in the bulletin's folder
// is not put in its place, where it would stay theirs to rewrite: the rule
// by which a run keeps no such owner for a bulletin.
Status check_kept_owner(FileSystem& files, Folder& folder, const FileInfo& kept,
                        const std::string& path) {
  Result<FileInfo> holder = folder.info();
  if (!holder.ok()) return file_error("open", path, holder.status());
  if (owner_safe_to_keep(kept, holder.value(), files.user())) return Status();
  return Status::error(file_error_text("open", path),
                       "a file of another user in a folder that others can write");
}

// The kept version of `bulletin`, if it has one that can be put back.
Result<std::optional<PutBack>> find_kept(FileSystem& files, const Bulletin& bulletin) {
  // A folder on the way is missing: nothing is kept there either.
  if (!bulletin.place.folder) return std::optional<PutBack>();
  Folder& folder = *bulletin.place.folder;
  const std::string old_version = old_version_name(bulletin.place.name);
  const std::string old_path = old_version_name(bulletin.place.path);
  Result<std::optional<FileInfo>> kept = file_there(folder, old_version, old_path);
  if (!kept.ok()) return kept.status();
  if (!kept.value()) return std::optional<PutBack>();
  if (Status owned = check_kept_owner(files, folder, *kept.value(), old_path); !owned.ok()) {
    return owned;
  }
  Result<std::optional<FileInfo>> there =
      file_there(folder, bulletin.place.name, bulletin.pathname);
  if (!there.ok()) return there.status();
  return std::optional<PutBack>(PutBack{&bulletin, old_version, there.value().has_value()});
}

// " ■ Put back the kept NEWS.ASC, newest article posted 12/20/26 at 19:05."
Status report_put_back(const PutBack& step, const LocalTime& today, Console& console) {
  const std::string& name = step.bulletin->pathname;
  Result<std::unique_ptr<ReadableFile>> file = open_bulletin_at(step.bulletin->place, name);
  if (!file.ok()) return file.status();
  std::optional<ArticleId> newest;
  const Status read =
      scan_articles(*file.value(), step.bulletin->kind, today, [&](const ArticleEntry& entry) {
        newest = entry.id;
        return false;
      });
  if (!read.ok()) return file_error("read", name, read);
  progress(console, "Put back the kept " + name);
  if (newest) {
    console.write(", newest article posted " + posting_stamp(*newest) + ".\n");
  } else {
    console.write(", which holds no articles.\n");
  }
  return Status();
}

}  // namespace

Status undo_last_run(RunState& run, const LocalTime& today) {
  FileSystem& files = run.files;
  std::vector<PutBack> steps;
  std::vector<const Bulletin*> without;
  for (const Bulletin* bulletin : {&run.newspaper.ascii, &run.newspaper.ansi}) {
    Result<std::optional<PutBack>> kept = find_kept(files, *bulletin);
    if (!kept.ok()) return kept.status();
    if (kept.value()) {
      steps.push_back(*kept.value());
    } else {
      without.push_back(bulletin);
    }
  }
  if (steps.empty()) {
    return Status::error("There is nothing to undo: neither " + run.newspaper.ascii.pathname +
                         " nor " + run.newspaper.ansi.pathname + " has a .kovran-old beside it.\n");
  }

  // The pair goes back together or not at all.
  Status status;
  std::size_t done = 0;
  for (; done < steps.size(); ++done) {
    if (Status swapped = swap_back(files, steps[done], false); !swapped.ok()) {
      status = file_error("write", steps[done].bulletin->pathname, swapped);
      break;
    }
  }
  if (!status.ok()) {
    for (std::size_t i = done; i-- > 0;) {
      Status again = swap_back(files, steps[i], true);
      if (!again.ok()) {
        status =
            combine(std::move(status), file_error("write", steps[i].bulletin->pathname, again));
        break;
      }
      done = i;
    }
  }
  for (std::size_t i = 0; i < done; ++i) {
    if (Status flushed = steps[i].bulletin->place.folder->sync(); !flushed.ok()) {
      status =
          combine(std::move(status), file_error("write", steps[i].bulletin->pathname, flushed));
    }
    status = combine(std::move(status), report_put_back(steps[i], today, run.console));
  }
  if (done == steps.size()) {
    for (const Bulletin* bulletin : without) {
      const std::string path = bulletin->place.folder ? bulletin->place.path : bulletin->pathname;
      progress(run.console,
               "No " + old_version_name(path) + ": " + bulletin->pathname + " stays as it is.\n");
    }
  }
  return status;
}

}  // namespace kovran
