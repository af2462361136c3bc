#include "run/config.h"

#include <memory>
#include <utility>

#include "bulletin/article_start.h"
#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "bulletin/layout.h"
#include "bulletin/sysop_text.h"
#include "platform/place.h"
#include "run/config_check.h"
#include "run/input_file.h"

namespace kovran {

Configuration read_configuration(std::string_view bytes, const FolderExists& folder_exists) {
  // DOS text, each line one field; a byte order mark is no part of a path.
  const ConfigLines lines = split_config_lines(bytes);
  Configuration config;
  for (std::size_t i = 0; i < kLineFields.size() && i < lines.lines.size(); ++i) {
    take_field(kLineFields[i], lines.lines[i], config.settings);
  }
  config.warnings = check_config_lines(lines, folder_exists);
  // Every warning about the lines 1 to 19 comes before these.
  SettingsRead read = read_settings_lines(lines, config.settings);
  config.setting_lines = read.taken;
  for (std::string& warning : read.warnings) config.warnings.push_back(std::move(warning));
  config.notes = config_form_notes(lines);
  if (std::optional<std::string> refusal = keeping_days_refusal(lines)) {
    config.refusal = Status::error(std::move(*refusal));
  }
  return config;
}

Result<std::string> read_config_file(FileSystem& files, bool pipes) {
  const std::string name(kConfigName);
  Result<std::unique_ptr<ReadableFile>> file = open_input(files, name, pipes);
  if (!file.ok()) return file.status();
  return read_limited(*file.value(), name, kLongestConfig,
                      Status::error(file_error_text("read", name), "larger than 64 KiB"));
}

Result<Configuration> load_configuration(FileSystem& files, bool pipes) {
  Result<std::string> bytes = read_config_file(files, pipes);
  if (!bytes.ok()) return bytes.status();
  Status failure;
  const auto folder_exists = [&](const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    Result<FileInfo> info = files.stat(path);
    if (info.ok()) return info.value().is_directory();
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

void configure_newspaper(const Settings& settings, Newspaper& paper) {
  paper.ascii.pathname = settings.ascii_pathname;
  paper.ansi.pathname = settings.ansi_pathname;
  paper.colors = color_sequences(settings);
  paper.color_codes = settings.color_codes;
  paper.bar = select_bar_style(settings.bar_style);
  paper.header = settings.header;
  paper.more_prompt_code = settings.more_prompt_code;
  paper.web.page.pathname = settings.page_pathname;
  paper.web.feed.pathname = settings.feed_pathname;
  paper.web.board_name = settings.board_name;
  paper.web.web_address = settings.web_address;
}

namespace {

// A line of the extra information that ends as a bar line ends would be
// taken for an article by the next run and carried over under the new
// header, once more each run: a blank after it keeps it a line of the
// header. A line ends where a chunk has its line end, and after the last
// chunk shown, which the header block ends.
void keep_lines_in_the_header(std::vector<std::string>& chunks, std::string_view more_prompt_code) {
  std::string line;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    std::string& chunk = chunks[i];
    const std::size_t text_end = chunk.size() - (chunk.ends_with('\n') ? 1 : 0);
    line.append(chunk, 0, text_end);
    if (text_end == chunk.size() && i + 1 < chunks.size()) continue;
    if (reads_back_as_article_start(line, more_prompt_code)) chunk.insert(text_end, 1, ' ');
    line.clear();
  }
}

}  // namespace

Result<ExtraInfo> read_extra_info(FileSystem& files, Console* console,
                                  std::string_view more_prompt_code, bool pipes) {
  const std::string name(kExtraInfoName);
  Result<std::unique_ptr<ReadableFile>> file = open_resolved(files, name);
  if (is_foreign_link(file.status())) return file_error("open", name, file.status());
  if (!file.ok()) {
    if (Status typed = check_unopened(files, name); !typed.ok()) return typed;
    return extra_info_missing(file.status());
  }
  if (Status checked = check_input(*file.value(), name, pipes); !checked.ok()) return checked;
  // Read no further than the four lines and the count of the rest need,
  // and never past kLongestExtraInfo (one byte more tells a longer file),
  // so that a pipe that never ends holds neither the run nor its locks.
  LimitedFile bounded(*file.value(), kLongestExtraInfo + 1);
  Result<std::unique_ptr<SysopText>> text = SysopText::read(bounded, kLongestExtraInfo);
  if (!text.ok()) return file_error("read", name, text.status());
  if (console != nullptr) report_text_form(*text.value(), name, name, *console);
  ChunkReader reader(*text.value());
  ExtraInfo extra;
  std::size_t lines = 0;
  bool line_open = false;  // the last chunk ended inside a line
  bool left_out = false;   // text after the chunks shown
  for (std::string chunk;;) {
    if (Status read = reader.next(kExtraInfoChunk, chunk); !read.ok()) {
      return file_error("read", name, read);
    }
    if (chunk.empty()) break;
    line_open = chunk.back() != '\n';
    if (!line_open) ++lines;
    if (extra.chunks.size() < kExtraInfoChunks) {
      extra.chunks.push_back(chunk);
    } else {
      left_out = true;
    }
  }
  if (line_open) ++lines;  // the last line, without its line end
  keep_lines_in_the_header(extra.chunks, more_prompt_code);
  if (lines > kExtraInfoChunks && text.value()->longer_than_held()) {
    // Only the lines read are known; the file has these and more.
    extra.warning = "Warning: " + name + " has at least " + std::to_string(lines) +
                    " lines; the bulletins show the first four, lines 5 on are not shown; no "
                    "more than 1 MiB of it is read.\n";
  } else if (lines > kExtraInfoChunks) {
    extra.warning = "Warning: " + name + " has " + std::to_string(lines) +
                    " lines; the bulletins show the first four, lines 5 on are not shown.\n";
  } else if (left_out) {
    extra.warning = "Warning: " + name +
                    " has lines longer than 78 characters; each 78 of them take one of the four "
                    "lines the bulletins show, so its end is not shown.\n";
  }
  return extra;
}

Status extra_info_missing(const Status& cause) {
  return Status::error(
      std::string(kExtraInfoName) + " is selected in CFG file, but not found in directory!\n",
      cause.is_not_found() ? std::string() : std::string(cause.reason()));
}

}  // namespace kovran
