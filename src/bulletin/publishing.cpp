#include "bulletin/publishing.h"

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "bulletin/layout.h"
#include "platform/replace_file.h"

namespace kovran {
namespace {

// Writes out and closes a bulletin's new version. One that is to be
// published is first given the attributes of the bulletin it replaces and
// flushed to disk, so that it can take the bulletin's place as it is.
// Gives where it goes, or why it cannot go; a failure of the new version's
// own file is reported under its name and spoils the bulletin.
Result<ReplaceTarget> finish_new_version(Bulletin& bulletin, FileSystem& files, Status& report) {
  Result<ReplaceTarget> target = bulletin.publishable
                                     ? find_replace_target(files, bulletin.pathname)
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

Status publish(FileSystem& files, const Bulletin& bulletin, const Result<ReplaceTarget>& target) {
  if (!bulletin.publishable) return file_error("write", bulletin.pathname);
  if (!target.ok()) return file_error("write", bulletin.pathname, target.status());
  const std::string temp = replacement_name(target.value().path);
  const Replacement replaced = replace_file(files, target.value(), bulletin.temp_name, temp);
  if (replaced.status.ok()) return Status();
  Status status = file_error("write", bulletin.pathname, replaced.status);
  if (replaced.cleanup.ok()) return status;
  return combine(std::move(status), file_error("delete", temp, replaced.cleanup));
}

}  // namespace

void place_more_prompt(Newspaper& paper, bool more_prmpt) {
  if (!more_prmpt) return;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    bulletin->temp->write(compose_more_prompt_line(bulletin->kind, paper.colors));
  }
}

Status copy_and_delete(Newspaper& paper, FileSystem& files, Console& console) {
  progress(console, "Copying complete newspaper and Deleting temporary files\n");
  console.flush();
  Status status;
  Result<ReplaceTarget> ascii_target = finish_new_version(paper.ascii, files, status);
  Result<ReplaceTarget> ansi_target = finish_new_version(paper.ansi, files, status);
  status = combine(std::move(status), publish(files, paper.ascii, ascii_target));
  status = combine(std::move(status), publish(files, paper.ansi, ansi_target));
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
