#include "run/config_table.h"

#include <limits>

namespace kovran {

std::int16_t read_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr long kMax = std::numeric_limits<std::int16_t>::max();
  constexpr long kMin = std::numeric_limits<std::int16_t>::min();
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > -kMin) value = -kMin;  // saturated; further digits change nothing
  }
  if (negative) value = -value;
  if (value > kMax) value = kMax;
  if (value < kMin) value = kMin;
  return static_cast<std::int16_t>(value);
}

bool read_flag(std::string_view text) {
  return !text.empty() && (text[0] == 'Y' || text[0] == 'y');
}

}  // namespace kovran
