/*
 * Checks how combine() merges two outcomes and how a Result turns what it is built from into a
 * value or a failure.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <string>

namespace kovran {
namespace {

TEST(Status, CombineKeepsTheFirstKindAndEveryFailureInOrder) {
  // Both sides failed, so combine() sets the kind to error and appends the second failure;
  // not_found survives only when the other side is ok. The reason stays that of the first failure.
  const Status both = combine(Status::not_found("gone\n", "No such file or directory"),
                              Status::error("full\n", "No space left on device"));
  EXPECT_FALSE(both.ok());
  EXPECT_FALSE(both.is_not_found());
  EXPECT_EQ(both.message(), "gone\nfull\n");
  EXPECT_EQ(both.reason(), "No such file or directory");
  EXPECT_TRUE(combine(Status(), Status()).ok());
  EXPECT_TRUE(combine(Status(), Status::not_found("x")).is_not_found());
}

TEST(Result, IsNeverWithoutBothAValueAndAFailure) {
  // Both Result constructors are implicit, so a plain value or a Status converts on its own.
  const Result<int> value = 7;
  EXPECT_TRUE(value.ok());
  const Result<int> failed = Status::error("broken\n", "Input/output error");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().reason(), "Input/output error");
  // A Status that did not fail gives no value, so it counts as a failure
  // that says so.
  const Result<std::string> empty = Status();
  EXPECT_FALSE(empty.ok());
  EXPECT_FALSE(empty.status().ok());
  EXPECT_EQ(empty.status().message(), "no value and no failure");
}

}  // namespace
}  // namespace kovran
