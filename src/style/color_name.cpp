#include "style/color_name.h"

#include <array>
#include <cstddef>

namespace kovran {
namespace {

// Index n is colour number n + 1; the first seven are the normal-intensity
// ANSI colours, the next seven their bright forms.
constexpr std::array<std::string_view, 14> kForegroundNames = {
    "red",    "green",       "brown",          "blue",        "magenta",
    "cyan",   "light grey",  "dark grey",      "bright red",  "bright green",
    "yellow", "bright blue", "bright magenta", "bright cyan",
};

}  // namespace

std::string_view foreground_name(int foreground) {
  if (foreground >= 1 && foreground <= 14) {
    return kForegroundNames[static_cast<std::size_t>(foreground - 1)];
  }
  return "white";
}

std::string_view background_name(int background) {
  if (background >= 1 && background <= 7) {
    return kForegroundNames[static_cast<std::size_t>(background - 1)];
  }
  return "black";
}

}  // namespace kovran
