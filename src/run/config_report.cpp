#include "run/config_report.h"

#include <string>

#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "platform/place.h"
#include "platform/replace_file.h"
#include "run/config.h"
#include "run/config_check.h"
#include "run/config_table.h"
#include "run/exit_status.h"
#include "run/file_guard.h"
#include "run/input_file.h"
#include "style/bar_style.h"
#include "style/color_name.h"

namespace kovran {
namespace {

// How a run takes a line, as text for the sysop; a bar style as a bar
// line draws it.
// `days_read` is false when line 6 holds no number of days.
void print_value(Console& console, const ConfigField& field, const Settings& settings,
                 bool days_read) {
  switch (field.kind) {
    case FieldKind::path:
    case FieldKind::board_name:
      console.write(quoted_config_text(settings.*field.text));
      break;
    case FieldKind::web_file:
      console.write(quoted_config_text(settings.*field.text));
      if ((settings.*field.text).empty()) console.write(" (not made)");
      break;
    case FieldKind::web_address:
      console.write(quoted_config_text(settings.*field.text));
      if ((settings.*field.text).empty()) console.write(" (the feed has no links)");
      break;
    case FieldKind::flag:
      console.write(settings.*field.flag ? "on" : "off");
      break;
    case FieldKind::days:
      console.write(days_read ? std::to_string(settings.*field.number) : "none: a run stops");
      break;
    case FieldKind::foreground: {
      const int number = settings.*field.number;
      console.write(std::to_string(number) + " " + std::string(foreground_name(number)));
      break;
    }
    case FieldKind::background: {
      const int number = settings.*field.number;
      console.write(std::to_string(number) + " " + std::string(background_name(number)));
      break;
    }
    case FieldKind::bar_style: {
      const int style = settings.*field.number;
      const BarStyle bar = select_bar_style(style);
      console.write(std::to_string(style) + " ");
      console.write_cp437(std::string(bar.bar_1) + "Headline" + std::string(bar.bar_2) +
                          std::string(bar.bar_3.substr(0, 3)) + std::string(bar.bar_4) + "POSTED" +
                          std::string(bar.bar_5));
      break;
    }
    case FieldKind::color_codes:
      console.write(setting_text(field, settings));
      break;
    case FieldKind::more_prompt_code:
      console.write(quoted_config_text(setting_text(field, settings)) + ", bytes " +
                    hex_bytes(settings.*field.text));
      break;
    case FieldKind::header:
      // Code page 437, as the bulletins show it; it holds no control byte.
      console.write_cp437("\"" + settings.*field.text + "\"");
      break;
  }
}

// Each line with its field, then each setting: with the line it was taken
// from, or, where none was, marked as the default. `days_read` is false
// when line 6 holds no number of days.
void print_fields(Console& console, const Configuration& config, bool days_read) {
  console.write("KOVRAN.CFG as a run reads it:\n");
  for (std::size_t i = 0; i < kConfigFields.size(); ++i) {
    const ConfigField& field = kConfigFields[i];
    const std::size_t line = field.is_setting() ? config.setting_lines[i - kFixedLines]
                                                : static_cast<std::size_t>(field.line);
    std::string name(field.name);
    name.resize(24, ' ');
    if (line == 0) {
      console.write("           " + name);
    } else {
      console.write("  line " + std::string(line < 10 ? " " : "") + std::to_string(line) + "  " +
                    name);
    }
    print_value(console, field, config.settings, days_read);
    if (field.is_setting() && line == 0) console.write(" (the default)");
    console.write("\n");
  }
}

// Where the versions that an undo puts back are kept: beside the file each
// bulletin path leads to.
void print_old_versions(FileSystem& files, Console& console, const Settings& settings) {
  std::string names;
  for (const std::string* pathname : {&settings.ascii_pathname, &settings.ansi_pathname}) {
    // A path of blanks names no bulletin.
    if (pathname->find_first_not_of(" \t") == std::string::npos) continue;
    Result<Place> target = resolve_path(files, *pathname);
    const std::string path = target.ok() ? target.value().path : *pathname;
    names += (names.empty() ? "" : " and ") + quoted_config_text(old_version_name(path));
  }
  if (!names.empty()) console.write("\nKept for kovran --undo: " + names + "\n");
}

}  // namespace

int report_configuration(FileSystem& files, Console& console) {
  // Only looking, it reads no pipe: that would take what it holds from the
  // run it is meant for, or wait for ever for a writer.
  Result<Configuration> loaded = load_configuration(files, false);
  if (!loaded.ok()) {
    console.alert(console_text(loaded.status()));
    console.flush();
    return kExitFailure;
  }
  const Configuration& config = loaded.value();
  print_fields(console, config, config.refusal.ok());
  print_old_versions(files, console, config.settings);
  // How the file was read; no finding.
  if (!config.notes.empty()) console.write("\n");
  for (const std::string& note : config.notes) console.write(note);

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
  for (const std::string& warning : config.warnings) tell(warning);
  if (!config.failure.ok()) tell_status(config.failure);
  if (!config.refusal.ok()) tell_status(config.refusal);
  Status refused = check_bulletins_named(config.settings);
  // Resolved as a run resolves them, the web page and the feed included.
  Newspaper paper;
  configure_newspaper(config.settings, paper);
  if (refused.ok()) refused = resolve_bulletins(files, paper);
  if (refused.ok()) refused = check_bulletin_paths(files, nullptr, paper);
  if (!refused.ok()) tell_status(refused);
  if (config.settings.extra_lines) {
    // Only looking, it reads no pipe here either.
    Result<ExtraInfo> extra =
        read_extra_info(files, nullptr, config.settings.more_prompt_code, false);
    if (!extra.ok()) {
      tell_status(extra.status());
    } else if (extra.value().warning) {
      tell(*extra.value().warning);
    }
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
