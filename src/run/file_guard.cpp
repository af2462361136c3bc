#include "run/file_guard.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kovran {
namespace {

// What makes two paths the same file: its device and inode when it exists,
// else the path's normal form. A path that cannot be looked at stops the
// run, since the guard cannot vouch for it.
Result<std::string> identity(FileSystem& files, const std::string& path) {
  Result<FileInfo> info = files.stat(path);
  if (info.ok()) {
    return "inode " + std::to_string(info.value().device) + ":" +
           std::to_string(info.value().inode);
  }
  if (!info.status().is_not_found()) {
    return Status::error("File Error: Error occured trying to open " + path + "!\n");
  }
  return "path " + std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

Status check_bulletin_paths(RunState& run) {
  std::vector<std::string> others = {std::string(kConfigName), std::string(kLockName),
                                     "NEWSTEMP.ASC", "NEWSTEMP.ANS"};
  if (run.adding) others.push_back(run.filename);
  if (run.extra_lines) others.push_back(std::string(kExtraInfoName));

  const std::string& ascii = run.ascii.pathname;
  const std::string& ansi = run.ansi.pathname;
  // An empty path names no file; publishing reports it.
  Result<std::string> ascii_id =
      ascii.empty() ? Result<std::string>("") : identity(run.files, ascii);
  if (!ascii_id.ok()) return ascii_id.status();
  Result<std::string> ansi_id = ansi.empty() ? Result<std::string>("") : identity(run.files, ansi);
  if (!ansi_id.ok()) return ansi_id.status();
  const auto refuse = [](const std::string& path) {
    return Status::error("File Error: bulletin path " + path +
                         " names another file of this run!\n");
  };
  const auto same = [](const std::string& a, const std::string& b) { return !a.empty() && a == b; };
  if (same(ascii_id.value(), ansi_id.value())) return refuse(ansi);
  for (const std::string& other : others) {
    Result<std::string> other_id = identity(run.files, other);
    if (!other_id.ok()) return other_id.status();
    if (same(ascii_id.value(), other_id.value())) return refuse(ascii);
    if (same(ansi_id.value(), other_id.value())) return refuse(ansi);
  }
  return Status();
}

}  // namespace kovran
