/*
 * Turns pipe codes into ANSI sequences, in a whole string or across the reads of a file. One
 * left-to-right scan serves both: it appends to an output string and reports how many bytes it
 * used up. PipeCodeText adds each chunk to read_, runs the scan, erases the used bytes and hands
 * out translated_ in portions that fit the caller's buffer.
 */
#include "style/pipe_codes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kovran {

namespace {

// The ANSI colour digit of each PC colour number 0 to 7: the PC counts
// blue, green, red as bits 1, 2, 4, ANSI red, green, blue.
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string pipe_code_sequence(int code) {
  // Code 20 looks up index 4 and gives ESC[41m; a code outside 0 to 23 makes at() throw.
  if (code >= 16) return std::string("\x1b[4") + kAnsiDigit.at(code - 16) + "m";
  if (code >= 8) return std::string("\x1b[1;3") + kAnsiDigit.at(code - 8) + "m";
  return std::string("\x1b[22;3") + kAnsiDigit.at(code) + "m";
}

std::size_t translate_pipe_codes(std::string_view text, bool at_end, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t bar = text.find('|', i);
    if (bar == std::string_view::npos) {
      out.append(text.substr(i));
      return text.size();
    }
    out.append(text.substr(i, bar - i));
    i = bar;
    const std::size_t rest = text.size() - i;
    if (rest >= 2 && text[i + 1] == '|') {
      out += '|';
      i += 2;
      continue;
    }
    if (rest >= 3 && is_digit(text[i + 1]) && is_digit(text[i + 2])) {
      const int code = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
      if (code <= 23) {
        out += pipe_code_sequence(code);
        i += 3;
        continue;
      }
    }
    // What follows may still make a code of it.
    if (!at_end && (rest == 1 || (rest == 2 && is_digit(text[i + 1])))) return i;
    // Only the bar is used up, so the character after it is scanned afresh.
    out += '|';
    ++i;
  }
  return i;
}

std::string translate_pipe_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  (void)translate_pipe_codes(text, true, out);
  return out;
}

Result<std::size_t> PipeCodeText::read(char* buffer, std::size_t size) {
  if (codes_ == ColorCodes::ansi) return file_.read(buffer, size);
  // Loops because a chunk may be held back whole, such as a lone bar, and returning 0 then would
  // look like the end.
  while (handed_ == translated_.size()) {
    translated_.clear();
    handed_ = 0;
    if (ended_) return std::size_t{0};
    std::array<char, 4096> chunk{};
    Result<std::size_t> got = file_.read(chunk.data(), chunk.size());
    if (!got.ok()) return got.status();
    if (got.value() == 0) {
      ended_ = true;
    } else {
      read_.append(chunk.data(), got.value());
    }
    // Once ended_ is set, the scan also releases a bar held back until then.
    read_.erase(0, translate_pipe_codes(read_, ended_, translated_));
  }
  const std::size_t count = std::min(size, translated_.size() - handed_);
  std::memcpy(buffer, translated_.data() + handed_, count);
  handed_ += count;
  return count;
}

}  // namespace kovran
