/*
 * Checks the small readers behind the configuration lines: numbers, flags, caret notation and
 * hexadecimal. Each is called directly with a string, so no file and no settings are involved. The
 * caret functions are tested as a pair, since what one writes the other must read back.
 */
#include "run/config_table.h"

#include <gtest/gtest.h>

namespace kovran {
namespace {

TEST(ReadNumber, ParsesLikeADecimalIntegerAndSaturates) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"7", 7},
      {" 7", 7},
      {"\t 12", 12},
      {"7x", 7},
      {"x7", 0},
      {"+3", 3},
      {"-2", -2},
      {"- 2", 0},
      {"+", 0},
      {"", 0},
      {"007", 7},
      {"32767", 32767},
      {"-32768", -32768},
      {"32768", 32767},
      {"40000", 32767},
      {"-40000", -32768},
      {"123456789012345678901234567890", 32767},
      {"-123456789012345678901234567890", -32768},
  };
  for (const auto& c : cases) {
    // A sign counts only with a digit right after it: "-2" gives -2, but "- 2" gives 0.
    EXPECT_EQ(read_number(c.text).value, c.value) << '"' << c.text << '"';
  }
}

TEST(ReadFlag, IsOnOnlyForALeadingY) {
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"y", true},  {"Yes", true}, {"Y", true}, {"yes please", true}, {"n", false},
      {"N", false}, {"1", false},  {"", false}, {" Y", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_flag(c.text), c.on) << '"' << c.text << '"';
  }
}

// --check shows a more-prompt code in caret notation; read back, it must
// give the very bytes, whatever they are.
TEST(CaretNotation, ReadsBackAsTheBytesItShows) {
  for (int byte = 0; byte < 256; ++byte) {
    // The closing caret shows that the byte before it does not swallow it: byte 5 is shown as
    // x^E^^.
    const std::string bytes = {'x', static_cast<char>(byte), '^'};
    const std::string shown = caret_notation(bytes);
    EXPECT_EQ(decode_caret_notation(shown), bytes) << byte << ": " << shown;
  }
  EXPECT_EQ(caret_notation("\x05\x10"), "^E^P");
  // The length is given because the text begins with a zero byte, which would otherwise end it.
  EXPECT_EQ(caret_notation(std::string("\x00\x1b\x1c\x1d\x1e\x1f\x7f^", 8)), "^@^[^\\^]\x1e^_^?^^");
  EXPECT_EQ(hex_bytes(std::string("\x05\x10\x00\xff", 4)), "05 10 00 FF");
  EXPECT_EQ(decode_caret_notation("^"), std::nullopt);
  EXPECT_EQ(decode_caret_notation("^E^ "), std::nullopt);
  EXPECT_EQ(decode_caret_notation("^e^P"), "\x05\x10");
}

}  // namespace
}  // namespace kovran
