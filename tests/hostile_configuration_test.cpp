// Garbage where KOVRAN.CFG should be.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostile_input.h"

namespace kovran::testing::hostile {
namespace {

// A field's text as a KOVRAN.CFG warning quotes it: control bytes made
// visible, cut after 60 bytes.
std::string shown(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t') {
      quoted += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
    } else {
      quoted += text[i];
    }
  }
  return quoted + (text.size() > 60 ? "...\"" : "\"");
}

std::string control_in_path(int line, const std::string& field, const std::string& path) {
  return config_warning(
      line, field,
      shown(path) + " holds a tab or another control character; it is kept as part of the path.");
}

// --- The configuration ------------------------------------------------------

std::vector<Row> configuration_rows() {
  std::vector<Row> rows;

  // Both paths are empty and name no file: the run stops before it opens
  // or writes anything, and the sysop's bulletins stay as they were.
  rows.push_back({"EmptyFile",
                  {},
                  [](const ScratchDir& dir) {
                    dir.write("KOVRAN.CFG", "");
                    write_previous(dir, kept_article);
                  },
                  [] {
                    Outcome want;
                    want.exit_status = 1;
                    want.console =
                        opening() +
                        config_warning(1, "ASCII bulletin",
                                       "the file ends before this line; this field and the "
                                       "ones after it are empty.") +
                        "File Error: KOVRAN.CFG names no ASCII bulletin (line 1)!\n"
                        "File Error: KOVRAN.CFG names no ANSI bulletin (line 2)!\n" +
                        completion();
                    want.files = files_with(kept_article);
                    want.files.erase("KOVRAN.LCK");
                    want.files.erase(".kovran-lock");
                    want.files["KOVRAN.CFG"] = "";
                    return want;
                  }});

  // Random bytes: the configuration has no syntax to break, so its lines
  // are taken as they come. The ASCII path is 167 random bytes and names a
  // new file here; the ANSI path holds NUL bytes, so it names no file at
  // all and must not be cut short to one. Line 5 begins with "y" (more
  // prompt on); the rest is empty or off, so every number is 0.
  rows.push_back(
      {"RandomBytes",
       {},
       [](const ScratchDir& dir) {
         if (program_on_windows()) {
           GTEST_SKIP() << "random bytes are not a Windows file name: the code page maps them "
                           "to other names";
         }
         const std::vector<std::string> lines = lines_of(from_dos(random_bytes()));
         ASSERT_EQ(lines.size(), 5u);
         EXPECT_EQ(lines[0].size(), 167u);
         EXPECT_EQ(lines[0].find_first_of(std::string("/\0", 2)), std::string::npos);
         EXPECT_NE(lines[1].find('\0'), std::string::npos);
         EXPECT_TRUE(lines[2].empty());
         EXPECT_EQ(lines[3][0], 'k');
         EXPECT_EQ(lines[4][0], 'y');
         dir.write("KOVRAN.CFG", random_bytes());
       },
       [] {
         const std::vector<std::string> lines = lines_of(from_dos(random_bytes()));
         // Every number 0: the default colours and bar.
         BoardSetup fallback;
         fallback.more_prompt = true;
         Outcome want;
         want.exit_status = 1;
         // Shown as the console shows it: the random bytes hold 8-bit controls.
         want.console = as_shown(
             opening() + control_in_path(1, "ASCII bulletin", lines[0]) +
             control_in_path(2, "ANSI bulletin", lines[1]) +
             config_warning(2, "ANSI bulletin",
                            "the folder " + shown(lines[1].substr(0, lines[1].rfind('/'))) +
                                " does not exist; the path is used as it is.") +
             config_warning(4, "clear screen",
                            shown(lines[3]) + " does not begin with Y, y, N or n; off is used.") +
             config_warning(6, "keeping days",
                            "the file ends before this line; this field and the ones after "
                            "it are empty.") +
             progress_line(kNothingCopied) + progress_line(kCopying) + write_error(lines[1]) +
             kNoSuchFile + completion());
         want.files = {{"KOVRAN.CFG", random_bytes()},
                       {"KOVRAN.LCK", ""},
                       {".kovran-lock", ""},
                       {lines[0], expected_bulletin(Kind::ascii, fallback, {}, true)}};
         return want;
       }});

  // A NUL byte cannot be part of a file name. Cut there, both paths would
  // name NEWS: one bulletin would silently overwrite the other.
  rows.push_back(
      {"PathsHoldingNulBytes",
       {},
       [](const ScratchDir& dir) {
         dir.write("KOVRAN.CFG",
                   config_file(std::string("NEWS\0.ASC", 9), std::string("NEWS\0.ANS", 9)));
       },
       [] {
         const std::string ascii("NEWS\0.ASC", 9);
         const std::string ansi("NEWS\0.ANS", 9);
         Outcome want;
         want.exit_status = 1;
         // The console shows each NUL byte as '?'.
         want.console =
             as_shown(opening() + control_in_path(1, "ASCII bulletin", ascii) +
                      control_in_path(2, "ANSI bulletin", ansi) + progress_line(kNothingCopied) +
                      progress_line(kCopying) + write_error(ascii) + kNoSuchFile +
                      write_error(ansi) + kNoSuchFile + completion());
         want.files = {
             {"KOVRAN.CFG", config_file(ascii, ansi)}, {"KOVRAN.LCK", ""}, {".kovran-lock", ""}};
         return want;
       }});

  // A 10 MB first line makes a file far longer than any configuration:
  // the run reads no more than 64 KiB of it and stops there, before
  // anything is written; both bulletins stay as they were.
  rows.push_back({"TenMegabyteFirstLine",
                  {},
                  [](const ScratchDir& dir) {
                    dir.write("KOVRAN.CFG",
                              config_file(std::string(kTenMegabytes, 'X'), "NEWS.ANS"));
                    dir.write("NEWS.ANS", bulletin(Kind::ansi, kept_article(Kind::ansi)));
                  },
                  [] {
                    const std::string path(kTenMegabytes, 'X');
                    Outcome want;
                    want.exit_status = 1;
                    want.console = opening() + read_error("KOVRAN.CFG") +
                                   reason_line("larger than 64 KiB") + completion();
                    want.files = {{"KOVRAN.CFG", config_file(path, "NEWS.ANS")},
                                  {"NEWS.ANS", bulletin(Kind::ansi, kept_article(Kind::ansi))}};
                    return want;
                  }});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Configuration, HostileInput, ::testing::ValuesIn(configuration_rows()),
                         row_name);

}  // namespace
}  // namespace kovran::testing::hostile
