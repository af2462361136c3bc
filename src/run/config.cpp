#include "run/config.h"

#include <memory>
#include <utility>

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "platform/place.h"
#include "run/config_check.h"

namespace kovran {

Configuration read_configuration(std::string_view bytes, const FolderExists& folder_exists) {
  // DOS text, each line one field; a byte order mark is no part of a path.
  const ConfigLines lines = split_config_lines(bytes);
  Configuration config;
  for (std::size_t i = 0; i < kConfigFields.size() && i < lines.lines.size(); ++i) {
    take_field(kConfigFields[i], lines.lines[i], config.settings);
  }
  config.warnings = check_config_lines(lines, folder_exists);
  return config;
}

Result<std::string> read_config_file(FileSystem& files) {
  const std::string name(kConfigName);
  Result<std::unique_ptr<ReadableFile>> file = open_resolved(files, name);
  if (!file.ok()) return file_error("open", name, file.status());
  std::string bytes;
  char buffer[4096];
  for (;;) {
    Result<std::size_t> got = file.value()->read(buffer, sizeof buffer);
    if (!got.ok()) return file_error("read", name, got.status());
    if (got.value() == 0) break;
    bytes.append(buffer, got.value());
  }
  return bytes;
}

Result<Configuration> load_configuration(FileSystem& files) {
  Result<std::string> bytes = read_config_file(files);
  if (!bytes.ok()) return bytes.status();
  Status failure;
  const auto folder_exists = [&](const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    Result<FileInfo> info = files.stat(path);
    if (info.ok()) return info.value().is_directory;
    if (info.status().is_not_found()) return false;
    failure = combine(std::move(failure), file_error("read", path, info.status()));
    return true;  // cannot tell, so no warning
  };
  Configuration config = read_configuration(bytes.value(), folder_exists);
  config.failure = std::move(failure);
  return config;
}

ColorSequences color_sequences(const Settings& s) {
  ColorSequences colors;
  colors.bar_colors = convert_color(s.bar_foreground, s.bar_background);
  colors.headline_colors = convert_color(s.headline_foreground, s.headline_background);
  colors.datetime_colors = convert_color(s.datetime_foreground, s.datetime_background);
  colors.article_colors = convert_color(s.article_foreground, s.article_background);
  return colors;
}

Status extra_info_missing(const Status& cause) {
  return Status::error(
      std::string(kExtraInfoName) + " is selected in CFG file, but not found in directory!\n",
      cause.is_not_found() ? std::string() : std::string(cause.reason()));
}

}  // namespace kovran
