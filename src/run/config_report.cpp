#include "run/config_report.h"

#include <array>
#include <string>

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "run/config.h"
#include "run/config_check.h"
#include "run/config_table.h"
#include "run/exit_status.h"
#include "run/file_guard.h"
#include "style/bar_style.h"
#include "style/color_name.h"

namespace kovran {
namespace {

// How a run takes each line, as text for the sysop.
std::string flag_value(const std::string& text) { return read_flag(text) ? "on" : "off"; }

std::string foreground_value(const std::string& text) {
  const int number = read_number(text);
  return std::to_string(number) + " " + std::string(foreground_name(number));
}

std::string background_value(const std::string& text) {
  const int number = read_number(text);
  return std::to_string(number) + " " + std::string(background_name(number));
}

struct Field {
  const std::string* text;
  std::string (*value)(const std::string& text);
};

void print_field(Console& console, std::size_t line_number, const std::string& value) {
  std::string name(kConfigFieldNames[line_number - 1]);
  name.resize(24, ' ');
  console.write("  line " + std::string(line_number < 10 ? " " : "") + std::to_string(line_number) +
                "  " + name + value + "\n");
}

void print_fields(Console& console, const Configuration& c) {
  const auto path = [](const std::string& text) { return quoted_config_text(text); };
  const auto days = [](const std::string& text) { return std::to_string(read_number(text)); };
  const std::array<Field, 14> fields = {{
      {&c.ascii_pathname, path},
      {&c.ansi_pathname, path},
      {&c.extra_info, flag_value},
      {&c.clear_screen, flag_value},
      {&c.more_prompt, flag_value},
      {&c.keeping_days, days},
      {&c.bar_foreground, foreground_value},
      {&c.bar_background, background_value},
      {&c.headline_foreground, foreground_value},
      {&c.headline_background, background_value},
      {&c.datetime_foreground, foreground_value},
      {&c.datetime_background, background_value},
      {&c.article_foreground, foreground_value},
      {&c.article_background, background_value},
  }};
  console.write("KOVRAN.CFG as a run reads it:\n");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    print_field(console, i + 1, fields[i].value(*fields[i].text));
  }
  // The bar style as a bar line draws it.
  const int style = read_number(c.bar_t);
  const BarStyle bar = select_bar_style(style);
  std::string name(kConfigFieldNames[14]);
  name.resize(24, ' ');
  console.write("  line 15  " + name + std::to_string(style) + " ");
  console.write_cp437(std::string(bar.bar_1) + "Headline" + std::string(bar.bar_2) +
                      std::string(bar.bar_3.substr(0, 3)) + std::string(bar.bar_4) + "POSTED" +
                      std::string(bar.bar_5));
  console.write("\n");
}

}  // namespace

int report_configuration(FileSystem& files, Console& console) {
  RunState run(files, console);
  if (Status loaded = load_configuration(run); !loaded.ok()) {
    console.alert(console_text(loaded));
    console.flush();
    return kExitFailure;
  }
  print_fields(console, run.config);

  std::size_t found = 0;
  // Each finding is one line, or one failure with its reason line.
  const auto tell = [&](const std::string& text, std::size_t count = 1) {
    if (found == 0) console.write("\n");
    found += count;
    console.alert(text);
  };
  const auto tell_status = [&](const Status& status) {
    tell(console_text(status), status.failures().size());
  };
  const ConfigurationWarnings checked = configuration_warnings(run);
  for (const std::string& warning : checked.warnings) tell(warning);
  if (!checked.failure.ok()) tell_status(checked.failure);
  Status refused = check_bulletins_named(run);
  if (refused.ok()) refused = check_bulletin_paths(run);
  if (!refused.ok()) tell_status(refused);
  if (run.extra_lines) {
    Result<std::unique_ptr<ReadableFile>> extra =
        files.open_for_reading(std::string(kExtraInfoName));
    if (!extra.ok()) tell_status(extra_info_missing(extra.status()));
  }
  if (found == 0) {
    console.write("\nNothing found that a run would stumble on.\n");
  } else {
    std::string summary = "\n";
    summary += std::to_string(found) + (found == 1 ? " thing found.\n" : " things found.\n");
    console.write(summary);
  }
  console.flush();
  return found == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace kovran
