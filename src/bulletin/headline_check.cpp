#include "bulletin/headline_check.h"

#include <cstddef>

namespace kovran {
namespace {

// As the bar line has them: it shows this many bytes of the headline, and
// leaves the host's more-prompt code out first.
constexpr std::size_t kBarHeadline = 45;
constexpr std::string_view kMorePromptCode = "\x05\x10";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the ANSI sequence at `at`, or 0 when there is none.
std::size_t ansi_sequence_length(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (is_letter(c)) return i + 1 - at;
    if ((c < '0' || c > '9') && c != ';') return 0;
  }
  return 0;
}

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
  // Removing one code can bring another together, so repeat until none is left.
  std::string shown(headline);
  for (std::size_t at; (at = shown.find(kMorePromptCode)) != std::string::npos;) {
    shown.erase(at, kMorePromptCode.size());
  }
  std::vector<std::string> warnings;
  if (shown.size() > kBarHeadline) {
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
