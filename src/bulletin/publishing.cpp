#include "bulletin/publishing.h"

#include "bulletin/layout.h"
#include "platform/replace_file.h"

namespace kovran {
namespace {

Status publish(FileSystem& files, const Bulletin& bulletin) {
  Status status;
  if (bulletin.publishable) {
    Result<std::unique_ptr<ReadableFile>> source = files.open_for_reading(bulletin.temp_name);
    status =
        source.ok() ? replace_file(files, bulletin.pathname, *source.value()) : source.status();
    if (status.ok()) return status;
  }
  return file_error("write", bulletin.pathname, status);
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
  Status status;
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (Status closed = bulletin->temp->close(); !closed.ok()) {
      bulletin->publishable = false;
      status = combine(std::move(status), file_error("write", bulletin->temp_name, closed));
    }
    bulletin->temp.reset();
  }
  status = combine(std::move(status), publish(files, paper.ascii));
  status = combine(std::move(status), publish(files, paper.ansi));
  for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (Status gone = files.remove(bulletin->temp_name); !gone.ok() && !gone.is_not_found()) {
      status = combine(std::move(status), file_error("delete", bulletin->temp_name, gone));
    }
  }
  return status;
}

}  // namespace kovran
