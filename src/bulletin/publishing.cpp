#include "bulletin/publishing.h"

#include "bulletin/atom_feed.h"
#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "bulletin/layout.h"
#include "bulletin/web_page.h"
#include "platform/path.h"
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

using MakeWebFile = std::function<Status(ReadableFile& bulletin, const TextSink& sink)>;

// Writes one file of the web edition, made by `make` from the new version
// of `source`, beside `path` and renames it over the file there.
Status publish_web_file(FileSystem& files, const std::string& path, const Bulletin& source,
                        const MakeWebFile& make) {
  if (!source.publishable) return file_error("write", path);
  Result<ReplaceTarget> target = find_replace_target(files, path);
  if (!target.ok()) return file_error("write", path, target.status());
  const std::string temp = replacement_name(target.value().path);
  // A leftover of a killed run is removed, never written through.
  if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) {
    return file_error("write", path, gone);
  }
  Result<std::unique_ptr<WritableFile>> created =
      files.create_for_writing(temp, CreateMode::exclusive);
  if (!created.ok()) return file_error("write", path, created.status());
  WritableFile& out = *created.value();
  Status status;
  {
    Result<std::unique_ptr<ReadableFile>> from = files.open_for_reading(source.temp_name);
    if (!from.ok()) {
      status = from.status();
    } else {
      Status written;
      status = make(*from.value(), [&](std::string_view text) {
        if (written.ok()) written = out.append(text);
      });
      if (status.ok()) status = written;
    }
  }
  if (status.ok()) status = keep_attributes(out, target.value());
  if (status.ok()) status = out.sync();
  if (status.ok()) status = out.close();
  if (status.ok()) status = files.rename(temp, target.value().path);
  if (!status.ok()) {
    created.value().reset();
    Status failure = file_error("write", path, status);
    if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) {
      failure = combine(std::move(failure), file_error("delete", temp, gone));
    }
    return failure;
  }
  if (Status synced = files.sync_directory(directory_of(target.value().path)); !synced.ok()) {
    return file_error("write", path, synced);
  }
  return Status();
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
}

}  // namespace

Status publish_web_edition(const Newspaper& paper, FileSystem& files) {
  const WebEdition& web = paper.web;
  std::string title = display_text(trimmed(web.board_name));
  if (title.empty()) title = "News";
  const LocalTime today = web.run_time;
  // A path of blanks alone names nothing, as an empty one.
  const auto named = [](const std::string& path) { return !trimmed(path).empty(); };
  Status status;
  if (named(web.page_pathname)) {
    status = publish_web_file(files, web.page_pathname, paper.ansi,
                              [&](ReadableFile& bulletin, const TextSink& sink) {
                                return write_web_page(bulletin, today, title, sink);
                              });
  }
  if (named(web.feed_pathname)) {
    const std::string& address = web.web_address;
    FeedHead head{title, std::string(), std::string(), today};
    if (is_web_address(address)) {
      head.self = address_of(address, file_name_of(web.feed_pathname));
      if (named(web.page_pathname)) {
        head.page = address_of(address, file_name_of(web.page_pathname));
      }
    }
    const UtcOffset offset = web.utc_offset ? web.utc_offset : [](const LocalTime&) { return 0; };
    status = combine(std::move(status),
                     publish_web_file(files, web.feed_pathname, paper.ascii,
                                      [&](ReadableFile& bulletin, const TextSink& sink) {
                                        return write_atom_feed(bulletin, today, head, offset, sink);
                                      }));
  }
  return status;
}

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
  status = combine(std::move(status), publish_web_edition(paper, files));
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
