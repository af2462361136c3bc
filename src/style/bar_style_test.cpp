/*
 * Checks select_bar_style against a table of expected bytes, for the numbered styles and for
 * numbers out of range, and then checks a rule that ties the frames of one style together.
 */
#include "style/bar_style.h"

#include <gtest/gtest.h>

#include <string>

namespace kovran {
namespace {

struct StyleRow {
  int bar_type;
  const char* bar_1;
  const char* bar_2;
  // One byte here; expect_row repeats it 45 times to compare with bar_3.
  char fill;
  const char* bar_4;
  const char* bar_5;
};

// Code page 437 bytes of each frame; 0 stands for the default row.
const StyleRow kRows[] = {
    {1, "\xC4\xC4\xB4", "\xC3", '\xC4', "\xB4", "\xC3\xC4\xC4"},
    {2, "\xCD\xCD\xB9", "\xCC", '\xCD', "\xB9", "\xCC\xCD\xCD"},
    {3, "\xC4\xC4\xB6", "\xC7", '\xC4', "\xB6", "\xC7\xC4\xC4"},
    {4, "\xC4\xC4\xDD", "\xDE", '\xC4', "\xDD", "\xDE\xC4\xC4"},
    {5, "\xCD\xCD\xDD", "\xDE", '\xCD', "\xDD", "\xDE\xCD\xCD"},
    {6, "\xB0\xB1\xB2", "\xB2", '\xB0', "\xB2", "\xB2\xB1\xB0"},
    {0, "\xCD\xCD\xB5", "\xC6", '\xCD', "\xB5", "\xC6\xCD\xCD"},
};

void expect_row(const BarStyle& style, const StyleRow& row) {
  EXPECT_EQ(style.bar_1, row.bar_1);
  EXPECT_EQ(style.bar_2, row.bar_2);
  EXPECT_EQ(style.bar_3, std::string(45, row.fill));
  EXPECT_EQ(style.bar_4, row.bar_4);
  EXPECT_EQ(style.bar_5, row.bar_5);
}

TEST(SelectBarStyle, GivesTheExactBytesOfEveryRow) {
  for (const StyleRow& row : kRows) {
    // Names the row, since a failure inside expect_row points at a line that all the styles share.
    SCOPED_TRACE("bar style " + std::to_string(row.bar_type));
    expect_row(select_bar_style(row.bar_type), row);
  }
}

TEST(SelectBarStyle, NumbersOutsideOneToSixSelectTheDefaultRow) {
  // The default must stay the seventh row, as it is picked by index and not by its bar_type of 0.
  const StyleRow& fallback = kRows[6];
  for (int bar_type : {0, 7, -1, 16, 32767, -32768}) {
    SCOPED_TRACE("bar style " + std::to_string(bar_type));
    expect_row(select_bar_style(bar_type), fallback);
  }
}

// The headline and the stamp sit in tabs: each tab closes with the character
// that opened the other.
TEST(SelectBarStyle, TabsOpenAndCloseWithMatchingCharacters) {
  for (int bar_type = 0; bar_type <= 7; ++bar_type) {
    SCOPED_TRACE("bar style " + std::to_string(bar_type));
    const BarStyle style = select_bar_style(bar_type);
    // The sizes come first because the checks below cut single bytes out by position. In style 1,
    // bar_1 ends in \xB4 like bar_4, and bar_5 starts with \xC3 like bar_2.
    ASSERT_EQ(style.bar_1.size(), 3u);
    ASSERT_EQ(style.bar_5.size(), 3u);
    EXPECT_EQ(style.bar_4, style.bar_1.substr(2));
    EXPECT_EQ(style.bar_2, style.bar_5.substr(0, 1));
    ASSERT_EQ(style.bar_3.size(), 45u);
    EXPECT_EQ(style.bar_3.find_first_not_of(style.bar_3[0]), std::string_view::npos);
  }
}

}  // namespace
}  // namespace kovran
