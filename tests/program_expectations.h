// What the whole-program tests expect to see: the console transcript of a
// run, the KOVRAN.CFG they write, the bulletins built from their layout
// (header block, article blocks, notice, more prompt), and a snapshot of a
// working directory to show what a run created or changed.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "program_runner.h"

namespace kovran::testing {

// The banner every run prints first.
inline const std::string kBanner =
    "\nKovran Version 1.10\n"
    "A news bulletin keeper for hosts that show text screens to their callers.\n"
    "Each run rebuilds the ASCII and the ANSI bulletin from the last ones.\n"
    "Usage: kovran [article file]\n";

inline constexpr std::string_view kBlockFE = "\xFE";
inline constexpr std::string_view kBlockUtf8 = "\xE2\x96\xA0";

// The posting stamp of a RunOptions::when "YYYY-MM-DD HH:MM:SS".
struct Stamp {
  std::string date;  // MM/DD/YY
  std::string time;  // HH:MM
};

inline Stamp stamp_of(const std::string& when) {
  return {when.substr(5, 2) + "/" + when.substr(8, 2) + "/" + when.substr(2, 2),
          when.substr(11, 5)};
}

inline std::string date_line(const std::string& when) {
  const Stamp stamp = stamp_of(when);
  return "\nPOSTING DATE & TIME: " + stamp.date + " at " + stamp.time + "\n\n";
}

inline std::string progress_line(std::string_view text, std::string_view block = kBlockFE) {
  return " " + std::string(block) + " " + std::string(text);
}

inline std::string completion(std::string_view block = kBlockFE) {
  return "\n" + progress_line("Process Complete!\n", block);
}

// Banner, date line, `middle` exactly as given, completion message.
inline std::string transcript(const std::string& when, const std::string& middle,
                              std::string_view block = kBlockFE) {
  return kBanner + date_line(when) + middle + completion(block);
}

// Banner, date line, one progress line for each text, completion message.
inline std::string progress_transcript(const std::string& when,
                                       const std::vector<std::string>& texts,
                                       std::string_view block = kBlockFE) {
  std::string middle;
  for (const std::string& text : texts) middle += progress_line(text, block);
  return transcript(when, middle, block);
}

// Every "\n" becomes the CR LF of a DOS text file.
inline std::string to_dos(std::string_view text) {
  std::string dos;
  for (const char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  return dos;
}

struct BarPieces {
  std::string bar_1, bar_2, bar_3, bar_4, bar_5;  // bar_3 is the 45-character fill run
};

inline BarPieces single_line_bar() {  // style 1
  return {"\xC4\xC4\xB4", "\xC3", std::string(45, '\xC4'), "\xB4", "\xC3\xC4\xC4"};
}

inline BarPieces default_bar() {  // style 0 and any unknown number
  return {"\xCD\xCD\xB5", "\xC6", std::string(45, '\xCD'), "\xB5", "\xC6\xCD\xCD"};
}

struct Colors {
  std::string bar, headline, datetime, article;
};

// The configuration a test writes, and the layout its bulletins then have.
struct BoardSetup {
  std::string ascii_path = "NEWS.ASC";
  std::string ansi_path = "NEWS.ANS";
  bool extra_info = false;
  bool clear_screen = false;
  bool more_prompt = false;
  int keepdays = 3;
  // Foreground and background numbers of bar, headline, date and article.
  std::vector<int> color_numbers = {0, 0, 0, 0, 0, 0, 0, 0};
  int bar_type = 0;

  // What those numbers give.
  Colors colors = {"\x1b[1;37;40m", "\x1b[1;37;40m", "\x1b[1;37;40m", "\x1b[1;37;40m"};
  BarPieces bar = default_bar();
  std::vector<std::string> extra_lines;  // XTRAINFO.TXT, without line ends

  std::string config_file() const {
    std::vector<std::string> lines = {ascii_path,
                                      ansi_path,
                                      extra_info ? "Y" : "N",
                                      clear_screen ? "Yes" : "No",
                                      more_prompt ? "y" : "n",
                                      std::to_string(keepdays)};
    for (const int number : color_numbers) lines.push_back(std::to_string(number));
    lines.push_back(std::to_string(bar_type));
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
};

// Clear screen, extra information and more prompt on; keeping days 3; bar
// style 1; every element in its own colour.
inline BoardSetup all_on() {
  BoardSetup setup;
  setup.extra_info = true;
  setup.clear_screen = true;
  setup.more_prompt = true;
  setup.color_numbers = {14, 4, 15, 4, 11, 4, 7, 0};
  setup.bar_type = 1;
  setup.colors = {"\x1b[1;36;44m", "\x1b[1;37;44m", "\x1b[1;33;44m", "\x1b[0;37;40m"};
  setup.bar = single_line_bar();
  setup.extra_lines = {"Welcome to the board.", "Be kind to the sysop."};
  return setup;
}

enum class Flavour { ascii, ansi };

struct Article {
  std::string headline;
  std::vector<std::string> body;
  Stamp posted;

  std::string file() const {
    std::string text = headline + "\r\n";
    for (const std::string& line : body) text += line + "\r\n";
    return text;
  }
};

// The bulletin a run should leave, with CR LF line ends.
inline std::string expected_bulletin(Flavour flavour, const BoardSetup& setup,
                                     const std::vector<Article>& articles, bool notice) {
  const bool ansi = flavour == Flavour::ansi;
  const Colors& c = setup.colors;
  const BarPieces& bar = setup.bar;
  const auto colored = [&](const std::string& sequence) { return ansi ? sequence : ""; };

  std::string text;
  if (setup.clear_screen) text += ansi ? "\x1b[2J\n" : "\x0C\n";
  text += " -=- Kovran Version 1.10 =-=  -=- \n\n";
  if (setup.extra_info) {
    for (const std::string& line : setup.extra_lines) text += line + "\n";
    text += "\n";
  }
  text += "\n";
  for (const Article& article : articles) {
    const std::string shown = article.headline.substr(0, 45);
    text += colored(c.bar) + bar.bar_1 + colored(c.headline) + shown + colored(c.bar) + bar.bar_2 +
            bar.bar_3.substr(0, 46 - shown.size()) + bar.bar_4 + colored(c.datetime) +
            "POSTED: " + article.posted.date + " at " + article.posted.time + colored(c.bar) +
            bar.bar_5 + "\n\n";
    for (const std::string& line : article.body) text += colored(c.article) + line + "\n";
    text += "\n";
  }
  if (notice) {
    const std::string fill = bar.bar_3.substr(0, 15);
    text += colored(c.bar) + fill + bar.bar_4 + colored(c.article) +
            "THERE IS NO NEWS AVAILABLE AT THE PRESENT TIME!" + colored(c.bar) + bar.bar_2 + fill +
            "\n\n";
  }
  if (setup.more_prompt) text += colored(c.article) + "\x05\x10\n";
  return to_dos(text);
}

// Writes KOVRAN.CFG, and XTRAINFO.TXT when the setup asks for it.
inline void write_setup(const ScratchDir& dir, const BoardSetup& setup) {
  dir.write("KOVRAN.CFG", setup.config_file());
  if (setup.extra_info) {
    std::string text;
    for (const std::string& line : setup.extra_lines) text += line + "\r\n";
    dir.write("XTRAINFO.TXT", text);
  }
}

// Each entry of `path` (not recursive): a file by its bytes, a folder as
// "<folder>", a symbolic link as "<link to TARGET>".
inline std::map<std::string, std::string> snapshot(const std::string& path) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else if (entry.is_directory()) {
      entries[name] = "<folder>";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      entries[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return entries;
}

// Permission bits of `path`, or -1 when it cannot be stat'ed.
inline int mode_of(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

}  // namespace kovran::testing
