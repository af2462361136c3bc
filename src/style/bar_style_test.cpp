#include "style/bar_style.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace kovran {
namespace {

// What a box-drawing glyph of code page 437 draws from its middle to each
// side: nothing, a single line or a double one.
enum class Line { none, single, twin };

struct Strokes {
  Line left, right, up, down;
  bool operator==(const Strokes&) const = default;
};

std::optional<Strokes> strokes(char glyph) {
  using enum Line;
  switch (glyph) {
    case '\xC4':
      return Strokes{single, single, none, none};  // ─
    case '\xCD':
      return Strokes{twin, twin, none, none};  // ═
    case '\xB4':
      return Strokes{single, none, single, single};  // ┤
    case '\xC3':
      return Strokes{none, single, single, single};  // ├
    case '\xB5':
      return Strokes{twin, none, single, single};  // ╡
    case '\xC6':
      return Strokes{none, twin, single, single};  // ╞
    case '\xB6':
      return Strokes{single, none, twin, twin};  // ╢
    case '\xC7':
      return Strokes{none, single, twin, twin};  // ╟
    case '\xB9':
      return Strokes{twin, none, twin, twin};  // ╣
    case '\xCC':
      return Strokes{none, twin, twin, twin};  // ╠
    default:
      return std::nullopt;
  }
}

// The other glyphs frames are drawn with.
constexpr char kLightShade = '\xB0';   // ░
constexpr char kMediumShade = '\xB1';  // ▒
constexpr char kDarkShade = '\xB2';    // ▓
constexpr char kLeftHalf = '\xDD';     // ▌
constexpr char kRightHalf = '\xDE';    // ▐

// A style's five pieces, to compare one style with another.
using Pieces = std::tuple<std::string_view, std::string_view, std::string_view, std::string_view,
                          std::string_view>;
Pieces pieces(const BarStyle& style) {
  return {style.bar_1, style.bar_2, style.bar_3, style.bar_4, style.bar_5};
}

// Every number a sysop may write on the bar style line: each style's own,
// the default's, and numbers beyond them.
const int kNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 16, 32767, -32768};

TEST(SelectBarStyle, EveryStyleHasPiecesOfTheRightWidths) {
  for (const int number : kNumbers) {
    SCOPED_TRACE("bar style " + std::to_string(number));
    const BarStyle style = select_bar_style(number);
    EXPECT_EQ(style.bar_1.size(), 3u);
    EXPECT_EQ(style.bar_2.size(), 1u);
    EXPECT_EQ(style.bar_4.size(), 1u);
    EXPECT_EQ(style.bar_5.size(), 3u);
    // The fill run is 45 of one glyph: a line takes as much as it needs.
    ASSERT_EQ(style.bar_3.size(), 45u);
    EXPECT_EQ(style.bar_3.find_first_not_of(style.bar_3[0]), std::string_view::npos);
  }
}

// The headline and the stamp sit in tabs: the left cap ends in the closer
// of the headline's tab, the right cap starts with its opener, each cap's
// outer end continues the fill, and the right cap is the left one mirrored.
TEST(SelectBarStyle, CapsMeetTheTabsAndMirrorEachOther) {
  for (const int number : kNumbers) {
    SCOPED_TRACE("bar style " + std::to_string(number));
    const BarStyle style = select_bar_style(number);
    ASSERT_EQ(style.bar_1.size(), 3u);
    ASSERT_EQ(style.bar_5.size(), 3u);
    ASSERT_FALSE(style.bar_3.empty());
    EXPECT_EQ(style.bar_1.substr(2), style.bar_4);
    EXPECT_EQ(style.bar_5.substr(0, 1), style.bar_2);
    EXPECT_EQ(style.bar_1[0], style.bar_3[0]);
    EXPECT_EQ(style.bar_5[2], style.bar_3[0]);
    EXPECT_EQ(style.bar_5[1], style.bar_1[1]);
  }
}

// What each number draws: a line frame whose tab pieces join the fill's
// line and stand on a single or double upright, half blocks facing each
// other across the fill's line, or shades that darken toward the tabs.
TEST(SelectBarStyle, EachNumberDrawsItsFrame) {
  enum class Frame { line, halves, shades };
  const struct {
    int number;
    Frame frame;
    Line across;   // the fill's line, for lines and halves
    Line upright;  // the tab pieces' upright, for lines
  } styles[] = {
      {1, Frame::line, Line::single, Line::single}, {2, Frame::line, Line::twin, Line::twin},
      {3, Frame::line, Line::single, Line::twin},   {4, Frame::halves, Line::single, Line::none},
      {5, Frame::halves, Line::twin, Line::none},   {6, Frame::shades, Line::none, Line::none},
      {0, Frame::line, Line::twin, Line::single},  // the default, double across
  };
  for (const auto& s : styles) {
    SCOPED_TRACE("bar style " + std::to_string(s.number));
    const BarStyle style = select_bar_style(s.number);
    ASSERT_EQ(style.bar_1.size(), 3u);
    ASSERT_FALSE(style.bar_2.empty() || style.bar_3.empty() || style.bar_4.empty());
    const char fill = style.bar_3[0];
    const char closer = style.bar_4[0];
    const char opener = style.bar_2[0];
    const std::optional<Strokes> fill_strokes = strokes(fill);
    switch (s.frame) {
      case Frame::line:
        EXPECT_EQ(strokes(closer), (Strokes{s.across, Line::none, s.upright, s.upright}));
        EXPECT_EQ(strokes(opener), (Strokes{Line::none, s.across, s.upright, s.upright}));
        [[fallthrough]];
      case Frame::halves:
        EXPECT_EQ(fill_strokes, (Strokes{s.across, s.across, Line::none, Line::none}));
        EXPECT_EQ(style.bar_1[1], fill);
        if (s.frame == Frame::halves) {
          EXPECT_EQ(closer, kLeftHalf);
          EXPECT_EQ(opener, kRightHalf);
        }
        break;
      case Frame::shades:
        EXPECT_EQ(fill, kLightShade);
        EXPECT_EQ(style.bar_1[1], kMediumShade);
        EXPECT_EQ(closer, kDarkShade);
        EXPECT_EQ(opener, kDarkShade);
        break;
    }
  }
}

TEST(SelectBarStyle, NumbersOutsideOneToSixFallBackToTheDefault) {
  const BarStyle fallback = select_bar_style(0);
  for (const int number : {7, -1, 16, 32767, -32768}) {
    SCOPED_TRACE("bar style " + std::to_string(number));
    EXPECT_EQ(pieces(select_bar_style(number)), pieces(fallback));
  }
}

// The numbers 1 to kBarStyleCount name every style once, the default last.
TEST(SelectBarStyle, TheNumbersUpToTheCountNameEveryStyleOnce) {
  for (int a = 1; a <= kBarStyleCount; ++a) {
    for (int b = a + 1; b <= kBarStyleCount; ++b) {
      EXPECT_NE(pieces(select_bar_style(a)), pieces(select_bar_style(b))) << a << " and " << b;
    }
  }
  EXPECT_EQ(pieces(select_bar_style(kBarStyleCount)), pieces(select_bar_style(0)));
}

}  // namespace
}  // namespace kovran
