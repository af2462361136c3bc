#include "bulletin/headline_check.h"

#include <cstddef>

#include "bulletin/layout.h"

namespace kovran {
namespace {

bool holds_stray_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t sequence = control_sequence_length(text, i); sequence > 0) {
      i += sequence;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    ++i;
  }
  return false;
}

bool is_blank(std::string_view text) {
  return without_control_sequences(text).find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

std::vector<std::string> headline_warnings(const FirstLine& first_line) {
  // Counted as the bar line shows it.
  std::string shown(first_line.headline);
  remove_more_prompt_codes(shown);
  std::vector<std::string> warnings;
  if (first_line.file_empty) {
    warnings.emplace_back("Warning: the article file is empty; its bar shows no headline.\n");
  } else if (is_blank(shown)) {
    warnings.emplace_back(
        "Warning: the article has no headline: its first line is blank, so its bar shows "
        "none.\n");
  }
  if (first_line.length > first_line.headline.size()) {
    warnings.push_back("Warning: the headline has " + std::to_string(first_line.length) +
                       " characters; the bar shows the first " + std::to_string(kMaxHeadline) +
                       ", and the rest of the line after the " +
                       std::to_string(first_line.headline.size()) + "th begins the body.\n");
  } else if (const std::size_t length = visible_length(shown); length > kMaxHeadline) {
    warnings.push_back("Warning: the headline has " + std::to_string(length) +
                       " characters; the bar shows the first " + std::to_string(kMaxHeadline) +
                       ".\n");
  }
  if (holds_stray_control(shown)) {
    warnings.emplace_back(
        "Warning: the headline holds a tab or another control character; callers' screens may "
        "show the bar wider or broken.\n");
  }
  return warnings;
}

std::vector<std::string> headline_warnings(std::string_view headline) {
  return headline_warnings(FirstLine{headline, headline.size(), false});
}

}  // namespace kovran
