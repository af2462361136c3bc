/*
 * Turns the text of one KOVRAN.CFG line into a value and stores it in Settings. take_field goes by
 * the kind of the row and hands the text to read_flag or read_number, or copies it whole. The
 * table is checked while compiling, so take_field can follow a row's member pointer without
 * testing it for null.
 */
#include "run/config_table.h"

#include <limits>

namespace kovran {
namespace {

// White space as a decimal number's reader skips it.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A row out of place, or without a home for its value, would shift or
// drop a setting.
constexpr bool rows_are_sound() {
  for (std::size_t i = 0; i < kConfigFields.size(); ++i) {
    const ConfigField& field = kConfigFields[i];
    if (field.line != static_cast<int>(i) + 1 || field.name.empty()) return false;
    const bool text = field.kind == FieldKind::path || field.kind == FieldKind::web_file ||
                      field.kind == FieldKind::board_name || field.kind == FieldKind::web_address;
    const bool has_home = text                            ? field.text != nullptr
                          : field.kind == FieldKind::flag ? field.flag != nullptr
                                                          : field.number != nullptr;
    if (!has_home) return false;
  }
  return true;
}
static_assert(rows_are_sound(),
              "each row of kConfigFields in line order, with where its value goes");

}  // namespace

NumberReading read_number(std::string_view text) {
  NumberReading reading;
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  // Takes one sign at most and steps past it. In "- 2" a blank follows the sign, so no digit is
  // found and the value stays 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits_start = i;
  constexpr long kMax = std::numeric_limits<std::int16_t>::max();
  constexpr long kMin = std::numeric_limits<std::int16_t>::min();
  long magnitude = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // 32768 has to stay exact, since -32768 is in range. Anything above it is set back to 32769 in
    // each round, so the next sum is at most 327699 and a long cannot overflow.
    if (magnitude > -kMin) magnitude = -kMin + 1;  // beyond either end; more digits change nothing
  }
  // Without digits the value stays 0 and `start` says why: "" is empty, "+" is no_digits, "x7" and
  // "- 2" are not_first.
  if (i == digits_start) {
    if (text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) {
      reading.start = NumberReading::Start::empty;
    } else if (text.find_first_of("0123456789") == std::string_view::npos) {
      reading.start = NumberReading::Start::no_digits;
    } else {
      reading.start = NumberReading::Start::not_first;
    }
    return reading;
  }
  for (; i < text.size(); ++i) {
    if (!is_space(text[i])) reading.text_after = true;
  }
  long value = negative ? -magnitude : magnitude;
  reading.beyond = value > kMax || value < kMin;
  if (value > kMax) value = kMax;
  if (value < kMin) value = kMin;
  reading.value = static_cast<std::int16_t>(value);
  return reading;
}

bool read_flag(std::string_view text) {
  return !text.empty() && (text[0] == 'Y' || text[0] == 'y');
}

void take_field(const ConfigField& field, std::string_view text, Settings& settings) {
  switch (field.kind) {
    case FieldKind::path:
    case FieldKind::web_file:
    case FieldKind::board_name:
    case FieldKind::web_address:
      settings.*field.text = std::string(text);
      break;
    case FieldKind::flag:
      settings.*field.flag = read_flag(text);
      break;
    case FieldKind::days:
    case FieldKind::foreground:
    case FieldKind::background:
    case FieldKind::bar_style:
      // Only the value is kept: a colour of 16 is stored as 16, and what else the reading tells is
      // dropped.
      settings.*field.number = read_number(text).value;
      break;
  }
}

}  // namespace kovran
