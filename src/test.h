// What every test shares, the unit tests and the whole-program tests alike:
// checks on Status and Result that print the failure's message and reason
// instead of a bare "false", a reader that asks a file for its bytes a few
// at a time and a file that gives them a few at a time, and (from
// test_text.h, which the fuzz targets share too) DOS text, the colours most
// tests configure and what the program prints of itself. The unit tests of
// bulletin steps also share a newspaper in memory (bulletin/test_paper.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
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

// A file that hands out at most `piece` bytes a read, as a pipe may, so that
// every byte boundary of its content falls between two reads somewhere; and
// that fails the read numbered `fail_at` (counted from 1) when asked to.
class SlowReader : public ReadableFile {
 public:
  explicit SlowReader(std::string content, std::size_t piece = 7, int fail_at = 0)
      : content_(std::move(content)), piece_(piece), fail_at_(fail_at) {}

  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (++reads_ == fail_at_) return Status::error("read", "Input/output error");
    const std::size_t count = std::min({size, piece_, content_.size() - at_});
    std::memcpy(buffer, content_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string content_;
  std::size_t piece_;
  int fail_at_;
  std::size_t at_ = 0;
  int reads_ = 0;
};

}  // namespace kovran::testing

#define ASSERT_OK(expression) ASSERT_TRUE(::kovran::testing::is_ok(expression))
#define EXPECT_OK(expression) EXPECT_TRUE(::kovran::testing::is_ok(expression))
