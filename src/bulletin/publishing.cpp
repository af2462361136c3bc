#include "bulletin/publishing.h"

#include "bulletin/layout.h"

namespace kovran {
namespace {

// Links followed before the path is taken for a loop, as the kernel does.
constexpr int kMaxLinks = 40;

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Status copy_into(ReadableFile& source, WritableFile& out) {
  std::string buffer(std::size_t{64} * 1024, '\0');
  for (;;) {
    Result<std::size_t> got = source.read(buffer.data(), buffer.size());
    if (!got.ok()) return got.status();
    if (got.value() == 0) return Status();
    if (Status put = out.append(std::string_view(buffer.data(), got.value())); !put.ok()) {
      return put;
    }
  }
}

Status write_replacement(FileSystem& files, const std::string& target, const std::string& temp,
                         ReadableFile& source) {
  Result<FileInfo> old = files.stat(target);
  if (!old.ok() && !old.status().is_not_found()) return old.status();
  if (old.ok() && !old.value().is_regular) return Status::error("not a regular file: " + target);

  // A leftover of a killed run is replaced, never added to.
  if (Status gone = files.remove(temp); !gone.ok() && !gone.is_not_found()) return gone;
  Result<std::unique_ptr<WritableFile>> created =
      files.create_for_writing(temp, CreateMode::exclusive);
  if (!created.ok()) return created.status();
  WritableFile& out = *created.value();
  Status status = copy_into(source, out);
  if (status.ok() && old.ok()) {
    // Owner first: giving a file away clears its set-id bits.
    status = out.set_owner(old.value().owner, old.value().group);
    if (status.ok()) status = out.set_mode(old.value().mode);
  }
  if (status.ok()) status = out.sync();
  if (status.ok()) status = out.close();
  return status;
}

Status publish(RunState& run, const Bulletin& bulletin) {
  if (bulletin.publishable) {
    Result<std::unique_ptr<ReadableFile>> source = run.files.open_for_reading(bulletin.temp_name);
    if (source.ok() && replace_file(run.files, bulletin.pathname, *source.value()).ok()) {
      return Status();
    }
  }
  return Status::error("File Error: Error occured trying to write " + bulletin.pathname + "!\n");
}

}  // namespace

void place_more_prompt(RunState& run) {
  if (!run.more_prmpt) return;
  for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
    bulletin->temp->write(compose_more_prompt_line(bulletin->kind, run.colors));
  }
}

std::string replacement_name(const std::string& target) { return target + ".kovran-new"; }

Result<std::string> resolve_links(FileSystem& files, std::string path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    Result<std::optional<std::string>> target = files.read_link(path);
    if (!target.ok()) return target.status();
    if (!target.value()) return path;
    const std::string& next = *target.value();
    if (!next.empty() && next[0] != '/' && path.find('/') != std::string::npos) {
      path = directory_of(path) + "/" + next;
    } else {
      path = next;
    }
  }
  return Status::error("too many symbolic links: " + path);
}

Status replace_file(FileSystem& files, const std::string& path, ReadableFile& source) {
  if (path.empty()) return Status::error("no bulletin path");
  Result<std::string> target = resolve_links(files, path);
  if (!target.ok()) return target.status();
  const std::string temp = replacement_name(target.value());
  Status status = write_replacement(files, target.value(), temp, source);
  if (status.ok()) status = files.rename(temp, target.value());
  if (!status.ok()) {
    (void)files.remove(temp);
    return status;
  }
  return files.sync_directory(directory_of(target.value()));
}

Status copy_and_delete(RunState& run) {
  progress(run.console, "Copying complete newspaper and Deleting temporary files\n");
  Status status;
  for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
    if (Status closed = bulletin->temp->close(); !closed.ok()) {
      bulletin->publishable = false;
      status =
          combine(std::move(status), Status::error("File Error: Error occured trying to write " +
                                                   bulletin->temp_name + "!\n"));
    }
    bulletin->temp.reset();
  }
  status = combine(std::move(status), publish(run, run.ascii));
  status = combine(std::move(status), publish(run, run.ansi));
  for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
    if (Status gone = run.files.remove(bulletin->temp_name); !gone.ok() && !gone.is_not_found()) {
      status =
          combine(std::move(status), Status::error("File Error: Error occured trying to delete " +
                                                   bulletin->temp_name + "!\n"));
    }
  }
  return status;
}

}  // namespace kovran
