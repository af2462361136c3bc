// What the unit tests share: checks on Status and Result that print the
// failure's message and reason instead of a bare "false".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/status.h"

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

}  // namespace kovran::testing

#define ASSERT_OK(expression) ASSERT_TRUE(::kovran::testing::is_ok(expression))
#define EXPECT_OK(expression) EXPECT_TRUE(::kovran::testing::is_ok(expression))
