#include "bulletin/headline_check.h"

#include <cstddef>

#include "bulletin/layout.h"

namespace kovran {
namespace {

bool holds_stray_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t sequence = ansi_sequence_length(text, i); sequence > 0) {
      i += sequence;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    ++i;
  }
  return false;
}

}  // namespace

std::vector<std::string> headline_warnings(std::string_view headline) {
  // Counted as the bar line shows it.
  std::string shown(headline);
  erase_more_prompt_code(shown);
  std::vector<std::string> warnings;
  if (shown.size() > kMaxHeadline) {
    warnings.push_back("Warning: the headline has " + std::to_string(shown.size()) +
                       " characters; the bar shows the first 45.\n");
  }
  if (holds_stray_control(shown)) {
    warnings.push_back(
        "Warning: the headline holds a tab or another control character; callers' screens may "
        "show the bar wider or broken.\n");
  }
  return warnings;
}

}  // namespace kovran
