// What every test shares, the unit tests and the whole-program tests alike:
// checks on Status and Result that print the failure's message and reason
// instead of a bare "false", a reader that asks a file for its bytes a few
// at a time, DOS text, and the colours most tests configure. The unit tests
// of bulletin steps also share a newspaper in memory (bulletin/test_paper.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "style/color.h"

namespace kovran::testing {

inline ::testing::AssertionResult is_ok(const Status& status) {
  if (status.ok()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << (status.is_not_found() ? "not found: " : "failed: ") << '"' << status.message() << '"';
  if (!status.reason().empty()) failure << " (" << std::string(status.reason()) << ")";
  return failure;
}

template <typename T>
::testing::AssertionResult is_ok(const Result<T>& result) {
  if (result.ok()) return ::testing::AssertionSuccess();
  return is_ok(result.status());
}

// Everything `file` gives, read `piece` bytes at a time so that a reader
// that gets a boundary wrong between reads shows it.
inline std::string read_in_pieces(ReadableFile& file, std::size_t piece) {
  std::string all;
  std::vector<char> buffer(piece);
  for (;;) {
    Result<std::size_t> got = file.read(buffer.data(), buffer.size());
    EXPECT_TRUE(is_ok(got));
    if (!got.ok() || got.value() == 0) return all;
    all.append(buffer.data(), got.value());
  }
}

// ---------------------------------------------------------------------------
// DOS text

// Every "\n" becomes the CR LF of a DOS text file; other bytes pass.
inline std::string to_dos(std::string_view text) {
  std::string dos;
  dos.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  return dos;
}

// What a reader of DOS text sees: every CR gone, nothing after a Ctrl-Z.
inline std::string from_dos(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (const char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text.push_back(c);
  }
  return text;
}

// Each of `lines` followed by CR LF.
inline std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return to_dos(text);
}

// ---------------------------------------------------------------------------
// The colours of the sample configuration (bar 14 on 4, headline 15 on 4,
// posting date 11 on 4, article 7 on 0), as the ANSI bulletin writes them.

inline const std::string kBarColors = "\x1b[1;36;44m";
inline const std::string kHeadlineColors = "\x1b[1;37;44m";
inline const std::string kDatetimeColors = "\x1b[1;33;44m";
inline const std::string kArticleColors = "\x1b[0;37;40m";

inline ColorSequences sample_colors() {
  return {kBarColors, kHeadlineColors, kDatetimeColors, kArticleColors};
}

}  // namespace kovran::testing

#define ASSERT_OK(expression) ASSERT_TRUE(::kovran::testing::is_ok(expression))
#define EXPECT_OK(expression) EXPECT_TRUE(::kovran::testing::is_ok(expression))
