/*
 * Checks read_number and read_flag on tables of short texts; a failure names the text that gave
 * it.
 */
#include "run/config_table.h"

#include <gtest/gtest.h>

namespace kovran {
namespace {

TEST(ReadNumber, ParsesLikeADecimalIntegerAndSaturates) {
  // The upper end is tried with the last value that fits and the first beyond it: 32767 and 32768
  // both give 32767. The thirty-digit texts would overflow a long if the sum were not held down on
  // the way.
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"7", 7},
      {" 7", 7},
      {"\t 12", 12},
      {"7x", 7},
      {"x7", 0},
      {"+3", 3},
      {"-2", -2},
      {"- 2", 0},
      {"+", 0},
      {"", 0},
      {"007", 7},
      {"32767", 32767},
      {"-32768", -32768},
      {"32768", 32767},
      {"40000", 32767},
      {"-40000", -32768},
      {"123456789012345678901234567890", 32767},
      {"-123456789012345678901234567890", -32768},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_number(c.text).value, c.value) << '"' << c.text << '"';
  }
}

TEST(ReadFlag, IsOnOnlyForALeadingY) {
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"y", true},  {"Yes", true}, {"Y", true}, {"yes please", true}, {"n", false},
      {"N", false}, {"1", false},  {"", false}, {" Y", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_flag(c.text), c.on) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace kovran
