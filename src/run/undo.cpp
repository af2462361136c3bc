#include "run/undo.h"

#include <optional>
#include <vector>

#include "bulletin/article_index.h"
#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "platform/path.h"
#include "platform/replace_file.h"
#include "run/article_commands.h"
#include "run/input_file.h"

namespace kovran {
namespace {

// One bulletin to put back: its file, at the end of any links, and the
// version kept beside it.
struct PutBack {
  const Bulletin* bulletin;
  std::string path;
  std::string old_version;
  bool bulletin_there;  // else the kept version only takes its name
};

// Swaps the bulletin with its kept version, or moves the kept version in
// where the bulletin is gone; done twice, it changes nothing.
Status swap_back(FileSystem& files, const PutBack& step, bool again) {
  if (step.bulletin_there) {
    return swap_files(files, step.path, step.old_version, replacement_name(step.path));
  }
  return again ? files.rename(step.path, step.old_version)
               : files.rename(step.old_version, step.path);
}

// The kept version of `bulletin`, if it has one that can be put back.
Result<std::optional<PutBack>> find_kept(FileSystem& files, const Bulletin& bulletin) {
  Result<ReplaceTarget> target = find_replace_target(files, bulletin.pathname);
  if (!target.ok()) return file_error("open", bulletin.pathname, target.status());
  const std::string old_version = old_version_name(target.value().path);
  // Only what a run kept is put in place: a link that someone made there
  // is not followed into the bulletin's name.
  Result<std::optional<std::string>> link = files.read_link(old_version);
  if (!link.ok()) return file_error("open", old_version, link.status());
  if (link.value()) {
    return Status::error(file_error_text("open", old_version), "is a symbolic link, not a file");
  }
  Result<FileInfo> info = files.stat(old_version);
  if (info.status().is_not_found()) return std::optional<PutBack>();
  if (!info.ok()) return file_error("open", old_version, info.status());
  if (!info.value().is_regular) {
    return Status::error(file_error_text("open", old_version),
                         not_a_file_reason(info.value().type));
  }
  return std::optional<PutBack>(
      PutBack{&bulletin, target.value().path, old_version, target.value().old.has_value()});
}

// " ■ Put back the kept NEWS.ASC, newest article posted 12/20/26 at 19:05."
Status report_put_back(FileSystem& files, const PutBack& step, const LocalTime& today,
                       Console& console) {
  const std::string& name = step.bulletin->pathname;
  Result<std::unique_ptr<ReadableFile>> file = open_bulletin(files, step.path);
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
    if (Status flushed = files.sync_directory(directory_of(steps[i].path)); !flushed.ok()) {
      status =
          combine(std::move(status), file_error("write", steps[i].bulletin->pathname, flushed));
    }
    status = combine(std::move(status), report_put_back(files, steps[i], today, run.console));
  }
  if (done == steps.size()) {
    for (const Bulletin* bulletin : without) {
      Result<std::string> target = resolve_links(files, bulletin->pathname);
      const std::string path = target.ok() ? target.value() : bulletin->pathname;
      progress(run.console,
               "No " + old_version_name(path) + ": " + bulletin->pathname + " stays as it is.\n");
    }
  }
  return status;
}

}  // namespace kovran
