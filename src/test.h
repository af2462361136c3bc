// What every test shares, the unit tests and the whole-program tests alike:
// checks on Status and Result that print the failure's message and reason
// instead of a bare "false", a reader that asks a file for its bytes a few
// at a time, and (from test_text.h, which the fuzz targets share too) DOS
// text and the colours most tests configure. The unit tests of bulletin
// steps also share a newspaper in memory (bulletin/test_paper.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "test_text.h"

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

}  // namespace kovran::testing

#define ASSERT_OK(expression) ASSERT_TRUE(::kovran::testing::is_ok(expression))
#define EXPECT_OK(expression) EXPECT_TRUE(::kovran::testing::is_ok(expression))
