/*
 * Turns what posting read of a first line into messages, each ending in a line feed. The
 * more-prompt codes are taken out of a copy of the headline first, and the blank, length and
 * control-byte checks then work on that copy. The messages are appended in a fixed order, which
 * the tests compare.
 */
#include "bulletin/headline_check.h"

#include <algorithm>
#include <cstddef>

#include "bulletin/layout.h"

namespace kovran {
namespace {

bool holds_stray_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // A step over a whole sequence keeps its ESC from counting; an ESC that starts none falls
    // through to the byte test and is stray.
    if (const std::size_t sequence = control_sequence_length(text, i); sequence > 0) {
      i += sequence;
      continue;
    }
    // Where char is signed, a CP437 byte such as 0x82 would be negative and pass for a control
    // byte without this cast.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    ++i;
  }
  return false;
}

bool is_blank(std::string_view text) {
  return without_control_sequences(text).find_first_not_of(" \t") == std::string::npos;
}

// The rest's first word as a screen shows it, at most kQuoted characters;
// a rest that is the whole of the line's end holds its line end, which ends
// the word too.
std::string first_word(std::string_view rest, std::string_view more_prompt_code) {
  constexpr std::size_t kQuoted = 20;
  std::string word = without_control_sequences(rest);
  remove_more_prompt_codes(word, more_prompt_code);
  const std::size_t start = std::min(word.find_first_not_of(' '), word.size());
  const std::size_t end = std::min(word.find_first_of(" \n", start), word.size());
  return word.substr(0, std::min(end, kQuoted));
}

}  // namespace

std::vector<std::string> headline_warnings(const FirstLine& first_line) {
  // Counted as the bar line shows it.
  std::string shown(first_line.headline);
  remove_more_prompt_codes(shown, first_line.more_prompt_code);
  std::vector<std::string> warnings;
  // Tested before the blank check, as an empty file has a blank headline too and should get one
  // message, not both.
  if (first_line.file_empty) {
    warnings.emplace_back("Warning: the article file is empty; its bar shows no headline.\n");
  } else if (is_blank(shown)) {
    warnings.emplace_back(
        "Warning: the article has no headline: its first line is blank, so its bar shows "
        "none.\n");
  }
  // The headline may already be cut: with 45 characters left of a 122-character line, only the
  // given length tells of the other 77.
  if (const std::size_t length = std::max(first_line.length, visible_length(shown));
      length > kMaxHeadline) {
    warnings.push_back("Warning: the headline has " + std::to_string(length) +
                       " characters; the bar shows the first " + std::to_string(kMaxHeadline) +
                       ".\n");
  }
  if (!first_line.rest.empty()) {
    warnings.push_back("The rest of the first line, from \"" +
                       first_word(first_line.rest, first_line.more_prompt_code) +
                       "\", begins the article's body.\n");
  }
  // Looks at the copy without codes, since the default code is itself two control bytes.
  if (holds_stray_control(shown)) {
    warnings.emplace_back(
        "Warning: the headline holds a tab or another control character; callers' screens may "
        "show the bar wider or broken.\n");
  }
  return warnings;
}

std::vector<std::string> headline_warnings(std::string_view headline) {
  // With a length of 0 the visible count of the headline decides.
  return headline_warnings(FirstLine{headline, 0, false, {}});
}

}  // namespace kovran
