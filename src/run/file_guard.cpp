#include "run/file_guard.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kovran {
namespace {

// What makes two paths the same file: its device and inode when it exists,
// else the path's normal form.
std::string identity(FileSystem& files, const std::string& path) {
  Result<FileInfo> info = files.stat(path);
  if (info.ok()) {
    return "inode " + std::to_string(info.value().device) + ":" +
           std::to_string(info.value().inode);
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
  const std::string ascii_id = ascii.empty() ? "" : identity(run.files, ascii);
  const std::string ansi_id = ansi.empty() ? "" : identity(run.files, ansi);
  const auto refuse = [](const std::string& path) {
    return Status::error("File Error: bulletin path " + path +
                         " names another file of this run!\n");
  };
  if (!ascii_id.empty() && ascii_id == ansi_id) return refuse(ansi);
  for (const std::string& other : others) {
    const std::string other_id = identity(run.files, other);
    if (!ascii_id.empty() && ascii_id == other_id) return refuse(ascii);
    if (!ansi_id.empty() && ansi_id == other_id) return refuse(ansi);
  }
  return Status();
}

}  // namespace kovran
