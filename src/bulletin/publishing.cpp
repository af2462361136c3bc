#include "bulletin/publishing.h"

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "bulletin/layout.h"
#include "platform/path.h"
#include "platform/replace_file.h"

namespace kovran {
namespace {

// What the console says under a bulletin that is in place but whose
// folder could not be flushed: the article is published, and posting it
// again would show it twice.
constexpr const char* kInPlaceUnflushed =
    "the new bulletin is in place; it may not survive a power cut";

// The file `old` at the target's name again, for its extended attributes;
// nothing when its name has been given to another file since the run
// looked at it, since what that one carries is no one's choice the run
// knows of.
Result<std::shared_ptr<ReadableFile>> old_for_attributes(const Place& place, const FileInfo& old) {
  Result<std::unique_ptr<ReadableFile>> file = place.folder->open_for_reading(place.name);
  if (file.status().is_not_found()) return std::shared_ptr<ReadableFile>();
  if (!file.ok()) return file.status();
  Result<FileInfo> info = file.value()->info();
  if (!info.ok()) return info.status();
  if (info.value().device != old.device || info.value().inode != old.inode) {
    return std::shared_ptr<ReadableFile>();
  }
  return std::shared_ptr<ReadableFile>(std::move(file.value()));
}

// Fills in what a new version keeps of `old`, the file at the target's
// name in `folder`: its owner where that is safe, and then its extended
// attributes where the file system has them.
Status keep_from(ReplaceTarget& target, const FileInfo& old, Folder& folder, FileSystem& files) {
  target.old = old;
  Result<FileInfo> holder = folder.info();
  if (!holder.ok()) return holder.status();
  target.keep_owner = owner_safe_to_keep(old, holder.value(), files.user());
  target.fresh_mode = files.new_file_mode();
  if (!target.keep_owner || !files.keeps_extended_attributes()) return Status();
  Result<std::shared_ptr<ReadableFile>> opened = old_for_attributes(*target.place, old);
  if (!opened.ok()) return opened.status();
  target.old_file = std::move(opened.value());
  return Status();
}

// Where the bulletin's new version goes and what it keeps of the old one.
Result<ReplaceTarget> replace_target(Bulletin& bulletin, FileSystem& files) {
  if (!bulletin.place.folder) return bulletin.unresolved;
  ReplaceTarget target;
  target.place = &bulletin.place;
  if (bulletin.old_info) {
    Status kept = keep_from(target, *bulletin.old_info, *bulletin.place.folder, files);
    if (!kept.ok()) return kept;
  }
  return target;
}

// Writes out and closes a bulletin's new version. One that is to be
// published is first given the attributes of the bulletin it replaces and
// flushed to disk, so that it can take the bulletin's place as it is.
// Gives where it goes, or why it cannot go; a failure of the new version's
// own file is reported under its name and spoils the bulletin.
Result<ReplaceTarget> finish_new_version(Bulletin& bulletin, FileSystem& files, Status& report) {
  Result<ReplaceTarget> target = bulletin.publishable
                                     ? replace_target(bulletin, files)
                                     : Result<ReplaceTarget>(Status::error("not publishable"));
  Status written = bulletin.temp->flush();
  if (written.ok() && target.ok()) {
    Status ready = keep_attributes(bulletin.temp->file(), target.value());
    if (ready.ok()) ready = bulletin.temp->file().sync();
    if (!ready.ok()) target = ready;
  }
  if (Status closed = bulletin.temp->close(); !closed.ok()) {
    bulletin.publishable = false;
    report = combine(std::move(report), file_error("write", bulletin.temp_name, closed));
  }
  bulletin.temp.reset();
  return target;
}

// Permission bits as chmod takes them: "0644".
std::string octal_mode(std::uint32_t mode) {
  std::string digits;
  for (int shift = 9; shift >= 0; shift -= 3) {
    digits += static_cast<char>('0' + ((mode >> shift) & 07));
  }
  return digits;
}

// A bulletin (or web file: `what` says which) that another user may have
// planted, to own what the run writes, is replaced by one of the user
// running, with the mode of a new file of that user rather than hers; the
// sysop hears of both.
void report_new_owner(FileSystem& files, const std::string& path, const ReplaceTarget& target,
                      std::string_view what, Console& console) {
  if (target.keep_owner || !target.old) return;
  const std::optional<std::uint32_t> user = files.user();
  if (!user) return;
  std::string text = "Warning: " + path + " belonged to " + files.user_name(target.old->owner) +
                     ", who may write in its folder; the new " + std::string(what) +
                     " belongs to " + files.user_name(*user) + ".\n";
  text += "   (its mode and access list are not kept either: the new " + std::string(what) +
          " has mode " + octal_mode(target.fresh_mode) + ")\n";
  console.alert(text);
}

// Puts a bulletin's new version in place of it; `in_place` tells whether
// it is there, reported or not.
Status publish(FileSystem& files, const Result<std::unique_ptr<Folder>>& work,
               const Bulletin& bulletin, const Result<ReplaceTarget>& target, Console& console,
               bool& in_place) {
  in_place = false;
  if (!bulletin.publishable) return file_error("write", bulletin.pathname);
  if (!target.ok()) return file_error("write", bulletin.pathname, target.status());
  if (!work.ok()) return file_error("write", bulletin.pathname, work.status());
  const std::string kept = old_version_name(bulletin.place.name);
  const Replacement replaced =
      replace_file(files, *work.value(), bulletin.temp_name, target.value(),
                   replacement_name(bulletin.place.name), {kept, replacement_name(kept)});
  in_place = replaced.in_place;
  if (replaced.in_place) {
    report_new_owner(files, bulletin.pathname, target.value(), "bulletin", console);
  }
  if (replaced.status.ok()) return Status();
  if (replaced.in_place) {
    return file_error("write", bulletin.pathname, Status::error("", kInPlaceUnflushed));
  }
  Status status = file_error("write", bulletin.pathname, replaced.status);
  if (replaced.cleanup.ok()) return status;
  return combine(std::move(status),
                 file_error("delete", replacement_name(bulletin.place.path), replaced.cleanup));
}

// Removes the version of a bulletin kept beside it, if any.
Status forget_kept_version(const Bulletin& bulletin) {
  if (!bulletin.place.folder) return Status();
  Status gone = bulletin.place.folder->remove(old_version_name(bulletin.place.name));
  if (gone.ok() || gone.is_not_found()) return Status();
  return file_error("delete", old_version_name(bulletin.place.path), gone);
}

}  // namespace

Status publish_web_file(FileSystem& files, WebFile& web, const Bulletin& source,
                        const WebSource& open, const MakeWebFile& make, Console& console) {
  const std::string& path = web.pathname;
  if (!source.publishable) return file_error("write", path);
  if (!web.place.folder) return file_error("write", path, web.unresolved);
  Result<std::unique_ptr<ReadableFile>> from = open(source);
  if (!from.ok()) return file_error("write", path, from.status());
  if (!from.value()) return Status();
  Folder& folder = *web.place.folder;
  const std::string& name = web.place.name;
  ReplaceTarget target{&web.place, std::nullopt, true, nullptr};
  if (Result<FileInfo> old = folder.look(name); old.ok()) {
    if (!old.value().is_regular()) {
      return file_error("write", path, Status::error("", "Not a regular file"));
    }
    if (Status kept = keep_from(target, old.value(), folder, files); !kept.ok()) {
      return file_error("write", path, kept);
    }
  } else if (!old.status().is_not_found()) {
    return file_error("write", path, old.status());
  }
  const std::string temp = replacement_name(name);
  // A leftover of a killed run is removed, never written through.
  if (Status gone = folder.remove(temp); !gone.ok() && !gone.is_not_found()) {
    return file_error("write", path, gone);
  }
  Result<std::unique_ptr<WritableFile>> created = folder.create(temp);
  if (!created.ok()) return file_error("write", path, created.status());
  WritableFile& out = *created.value();
  Status written;
  Status status = make(*from.value(), [&](std::string_view text) {
    if (written.ok()) written = out.append(text);
  });
  if (status.ok()) status = written;
  from.value().reset();
  if (status.ok()) status = keep_attributes(out, target);
  if (status.ok()) status = out.sync();
  if (status.ok()) status = out.close();
  if (status.ok()) status = folder.rename(temp, name);
  // As for a bulletin: one that another user may have planted is not theirs any more.
  if (status.ok()) report_new_owner(files, path, target, "file", console);
  if (!status.ok()) {
    created.value().reset();
    Status failure = file_error("write", path, status);
    if (Status gone = folder.remove(temp); !gone.ok() && !gone.is_not_found()) {
      failure =
          combine(std::move(failure), file_error("delete", replacement_name(web.place.path), gone));
    }
    return failure;
  }
  if (Status synced = folder.sync(); !synced.ok()) {
    return file_error(
        "write", path,
        Status::error("", "the new file is in place; it may not survive a power cut"));
  }
  return Status();
}

void place_more_prompt(Newspaper& paper, bool more_prompt_line) {
  if (!more_prompt_line) return;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    bulletin->temp->write(
        compose_more_prompt_line(bulletin->kind, paper.colors, paper.more_prompt_code));
  }
}

Status publish_newspaper(Newspaper& paper, FileSystem& files, const WebSource& in_place,
                         const WebEditionWriter& web_edition, Console& console) {
  progress(console, "Copying complete newspaper and Deleting temporary files\n");
  console.flush();
  Status status;
  Result<ReplaceTarget> ascii_target = finish_new_version(paper.ascii, files, status);
  Result<ReplaceTarget> ansi_target = finish_new_version(paper.ansi, files, status);
  // The working directory, where the new versions were written.
  const Result<std::unique_ptr<Folder>> work = files.open_folder(".");
  bool ascii_in_place = false;
  bool ansi_in_place = false;
  status = combine(std::move(status),
                   publish(files, work, paper.ascii, ascii_target, console, ascii_in_place));
  status = combine(std::move(status),
                   publish(files, work, paper.ansi, ansi_target, console, ansi_in_place));
  // A bulletin left as it was while its twin was replaced keeps no version
  // of an earlier run beside it: --undo would put that one back, a run too
  // far, and the pair would no longer match. A run killed before this
  // leaves it there; --undo then tells by the articles that it is of
  // another run.
  if (ascii_in_place != ansi_in_place) {
    status =
        combine(std::move(status), forget_kept_version(ascii_in_place ? paper.ansi : paper.ascii));
  }
  // The web shows what callers see: a new bulletin that did not take its
  // bulletin's place makes nothing, and its web file is made from the one
  // still there, which an earlier run may not have got onto the web.
  const WebSource callers_see = [&](const Bulletin& bulletin) {
    const bool placed = &bulletin == &paper.ascii ? ascii_in_place : ansi_in_place;
    if (!placed) return in_place(bulletin);
    return work.value()->open_for_reading(bulletin.temp_name);
  };
  status = combine(std::move(status), web_edition(paper, files, callers_see, console));
  return combine(std::move(status), remove_temps(paper, files));
}

Status remove_temps(Newspaper& paper, FileSystem& files) {
  Status status;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    bulletin->temp.reset();
    if (!bulletin->temp_on_disk) continue;
    Status gone = files.remove(bulletin->temp_name);
    bulletin->temp_on_disk = false;  // tried once, and reported
    if (!gone.ok() && !gone.is_not_found()) {
      status = combine(std::move(status), file_error("delete", bulletin->temp_name, gone));
    }
  }
  return status;
}

}  // namespace kovran
