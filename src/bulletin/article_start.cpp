#include "bulletin/article_start.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "bulletin/age.h"
#include "bulletin/layout.h"
#include "bulletin/stamp.h"
#include "style/bar_style.h"

namespace kovran {
namespace {

constexpr std::size_t kStampSize = StampLayout::kSize;
constexpr std::string_view kMarkerAndBlank = StampLayout::kMarkerAndBlank;
constexpr std::string_view kBeforeTime = StampLayout::kBeforeTime;
constexpr std::size_t kBeforeTimeAt = StampLayout::kBeforeTimeAt;
constexpr std::size_t kCapSize = 3;

// Every line of an old bulletin that holds a 'P' is judged here, so the
// pieces are compared at fixed sizes, which the compiler does in place.

// Three bytes as one number, to compare them at once.
std::uint32_t three_bytes(const char* at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(at[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(at[1])) << 8 |
         static_cast<unsigned char>(at[2]);
}

// The length of the right cap of some bar style that `text` ends with, or 0.
std::size_t right_cap_at_end(std::string_view text) {
  static const std::array<std::uint32_t, kBarStyleCount> caps = [] {
    std::array<std::uint32_t, kBarStyleCount> bar_5{};
    for (int style = 1; style <= kBarStyleCount; ++style) {
      // Every style's cap is three glyphs; one that were not would match no
      // line, which the tests of every style's bar line show.
      const std::string_view cap = select_bar_style(style).bar_5;
      bar_5[static_cast<std::size_t>(style - 1)] =
          cap.size() == kCapSize ? three_bytes(cap.data()) : UINT32_MAX;
    }
    return bar_5;
  }();
  if (text.size() < kCapSize) return 0;
  const std::uint32_t end = three_bytes(text.data() + text.size() - kCapSize);
  return std::find(caps.begin(), caps.end(), end) != caps.end() ? kCapSize : 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the colour sequence (ESC, "[", digits and semicolons, "m")
// that `text` ends with, or 0.
std::size_t color_sequence_at_end(std::string_view text) {
  if (!text.ends_with('m')) return 0;
  std::size_t parameters = text.size() - 1;
  while (parameters > 0 && (is_digit(text[parameters - 1]) || text[parameters - 1] == ';')) {
    --parameters;
  }
  if (parameters < 2 || text.substr(parameters - 2, 2) != "\x1b[") return 0;
  return text.size() - (parameters - 2);
}

// Where the marker stands of a stamp that ends at `end` in `text`.
std::optional<std::size_t> stamp_ending_at(std::string_view text, std::size_t end) {
  if (end < kStampSize || end > text.size()) return std::nullopt;
  const std::size_t at = end - kStampSize;
  if (std::memcmp(text.data() + at, kMarkerAndBlank.data(), kMarkerAndBlank.size()) != 0 ||
      std::memcmp(text.data() + at + kBeforeTimeAt, kBeforeTime.data(), kBeforeTime.size()) != 0) {
    return std::nullopt;
  }
  return at;
}

static_assert(kMarkerAndBlank.starts_with(kMarker));

}  // namespace

std::optional<DatedMarker> article_start(std::string_view text, bool line_end, Kind kind,
                                         const LocalTime& today, StampAges* ages) {
  // A chunk without its line end that is shorter than a chunk ends the
  // file, which ends its line as well: a last line that lacks its line end
  // gets one when it is carried over, and must be read the same way then.
  if (!line_end && text.size() >= kTextChunk) return std::nullopt;
  const std::size_t cap = right_cap_at_end(text);
  if (cap == 0) return std::nullopt;
  const std::string_view before_cap = text.substr(0, text.size() - cap);
  std::optional<std::size_t> at;
  if (kind == Kind::ansi) {
    if (const std::size_t colors = color_sequence_at_end(before_cap); colors > 0) {
      at = stamp_ending_at(before_cap, before_cap.size() - colors);
    }
  }
  if (!at) at = stamp_ending_at(before_cap, before_cap.size());
  if (!at) return std::nullopt;
  const std::optional<int> age =
      ages != nullptr ? ages->age(text, *at, today) : stamp_age(text, *at, today);
  if (!age) return std::nullopt;
  return DatedMarker{*at, *age};
}

bool reads_back_as_article_start(std::string_view line, std::string_view more_prompt_code) {
  std::size_t from = 0;
  while (line.size() + 1 - from > kTextChunk) from += kTextChunk;
  std::string last(line.substr(from));
  replace_more_prompt_codes_with_blanks(last, more_prompt_code);
  // Only whether the stamp's date is a real one counts here, not its age:
  // the last day of this century takes every two-digit year as a run of
  // this century does, 02/29 included.
  const LocalTime late{2099, 12, 31, 0, 0, 0};
  return article_start(last, true, Kind::ascii, late) ||
         article_start(last, true, Kind::ansi, late);
}

}  // namespace kovran
