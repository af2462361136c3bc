#include "run/config.h"

#include <array>
#include <string>

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "run/config_table.h"
#include "style/color.h"

namespace kovran {

Status load_configuration(RunState& run) {
  const std::string name(kConfigName);
  Result<std::unique_ptr<ReadableFile>> file = run.files.open_for_reading(name);
  if (!file.ok()) return file_error("open", name, file.status());
  std::string bytes;
  char buffer[4096];
  for (;;) {
    Result<std::size_t> got = file.value()->read(buffer, sizeof buffer);
    if (!got.ok()) return file_error("read", name, got.status());
    if (got.value() == 0) break;
    bytes.append(buffer, got.value());
  }
  file.value().reset();

  // DOS text, each line one field; a byte order mark is no part of a path.
  run.config_lines = split_config_lines(bytes);
  const std::vector<std::string>& lines = run.config_lines.lines;
  Configuration& c = run.config;
  c = Configuration();
  const std::array<std::string*, 15> fields = {
      &c.ascii_pathname,      &c.ansi_pathname,       &c.extra_info,
      &c.clear_screen,        &c.more_prompt,         &c.keeping_days,
      &c.bar_foreground,      &c.bar_background,      &c.headline_foreground,
      &c.headline_background, &c.datetime_foreground, &c.datetime_background,
      &c.article_foreground,  &c.article_background,  &c.bar_t,
  };
  for (std::size_t i = 0; i < fields.size() && i < lines.size(); ++i) *fields[i] = lines[i];

  run.keepdays = read_number(c.keeping_days);
  run.bar_type = read_number(c.bar_t);
  run.extra_lines = read_flag(c.extra_info);
  run.clear_scrn = read_flag(c.clear_screen);
  run.more_prmpt = read_flag(c.more_prompt);
  ColorSequences& colors = run.newspaper.colors;
  colors.bar_colors = convert_color(read_number(c.bar_foreground), read_number(c.bar_background));
  colors.headline_colors =
      convert_color(read_number(c.headline_foreground), read_number(c.headline_background));
  colors.datetime_colors =
      convert_color(read_number(c.datetime_foreground), read_number(c.datetime_background));
  colors.article_colors =
      convert_color(read_number(c.article_foreground), read_number(c.article_background));
  run.newspaper.ascii.pathname = c.ascii_pathname;
  run.newspaper.ansi.pathname = c.ansi_pathname;
  return Status();
}

Status extra_info_missing(const Status& cause) {
  return Status::error(
      std::string(kExtraInfoName) + " is selected in CFG file, but not found in directory!\n",
      cause.is_not_found() ? std::string() : std::string(cause.reason()));
}

ConfigurationWarnings configuration_warnings(RunState& run) {
  ConfigurationWarnings result;
  const auto folder_exists = [&](const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    Result<FileInfo> info = run.files.stat(path);
    if (info.ok()) return info.value().is_directory;
    if (info.status().is_not_found()) return false;
    result.failure = combine(std::move(result.failure), file_error("read", path, info.status()));
    return true;  // cannot tell, so no warning
  };
  result.warnings = check_config_lines(run.config_lines, folder_exists);
  return result;
}

}  // namespace kovran
