/*
 * Checks the two name functions against convert_color: a number's name is looked up in
 * kNamedColors, the SGR sequence is built from the entry found, and convert_color must give that
 * same sequence for the number. A name and a sequence that disagree thus fail, whichever of the
 * two changed. Both loops run from -1 to 16, so the fallbacks "white" and "black" are met on
 * either side of the named numbers.
 */
#include "style/color_name.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "style/color.h"

namespace kovran {
namespace {

// The SGR codes that make each named colour on an ANSI screen.
struct NamedColor {
  std::string_view name;
  const char* intensity;  // "0" normal, "1" bright
  int code;               // 0 black .. 7 white, added to 30 or 40
};

// The eight codes come twice, told apart by intensity alone: code 3 is brown at "0" and yellow at
// "1".
constexpr NamedColor kNamedColors[] = {
    {"black", "0", 0},        {"red", "0", 1},
    {"green", "0", 2},        {"brown", "0", 3},
    {"blue", "0", 4},         {"magenta", "0", 5},
    {"cyan", "0", 6},         {"light grey", "0", 7},
    {"dark grey", "1", 0},    {"bright red", "1", 1},
    {"bright green", "1", 2}, {"yellow", "1", 3},
    {"bright blue", "1", 4},  {"bright magenta", "1", 5},
    {"bright cyan", "1", 6},  {"white", "1", 7},
};

const NamedColor* find_named(std::string_view name) {
  for (const NamedColor& color : kNamedColors) {
    if (color.name == name) return &color;
  }
  // Null means a name the table lacks; both tests assert on it before they read the entry.
  return nullptr;
}

TEST(ColorName, ForegroundNameIsWhatConvertColorShows) {
  for (int number = -1; number <= 16; ++number) {
    const NamedColor* color = find_named(foreground_name(number));
    ASSERT_NE(color, nullptr) << "foreground " << number << ": " << foreground_name(number);
    // Number 14 is "bright cyan", intensity 1 and code 6, so ESC [1;36;40m is expected.
    const std::string expected =
        std::string("\x1b[") + color->intensity + ";3" + std::to_string(color->code) + ";40m";
    EXPECT_EQ(convert_color(number, 0), expected)
        << "foreground " << number << " named " << color->name;
  }
  EXPECT_EQ(foreground_name(INT_MIN), "white");
  EXPECT_EQ(foreground_name(INT_MAX), "white");
}

TEST(ColorName, BackgroundNameIsWhatConvertColorShows) {
  for (int number = -1; number <= 16; ++number) {
    const NamedColor* color = find_named(background_name(number));
    ASSERT_NE(color, nullptr) << "background " << number << ": " << background_name(number);
    // A background has one intensity; the name of a bright colour would be wrong.
    EXPECT_STREQ(color->intensity, "0") << "background " << number << " named " << color->name;
    // Foreground 0 shows as white, hence 1;37 throughout; background 7 ends in 47.
    const std::string expected = "\x1b[1;37;4" + std::to_string(color->code) + "m";
    EXPECT_EQ(convert_color(0, number), expected)
        << "background " << number << " named " << color->name;
  }
}

}  // namespace
}  // namespace kovran
