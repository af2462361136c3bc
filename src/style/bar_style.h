// The seven frames of bar lines and notice lines, in code page 437.
#pragma once

#include <string_view>

namespace kovran {

struct BarStyle {
  std::string_view bar_1;  // left cap, before the headline
  std::string_view bar_2;  // opener, right after the headline
  std::string_view bar_3;  // fill run of 45; lines take a prefix
  std::string_view bar_4;  // closer, before the posting stamp
  std::string_view bar_5;  // right cap, after the posting stamp
};

// Styles 1..6 as numbered; any other number gives the double-line default.
BarStyle select_bar_style(int bar_style);

// The numbers 1 to kBarStyleCount select each style once, the default last.
inline constexpr int kBarStyleCount = 7;

}  // namespace kovran
