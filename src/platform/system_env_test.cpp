#include "platform/system_env.h"

#include <gtest/gtest.h>

namespace kovran {
namespace {

TEST(BlockGlyph, IsUtf8OnlyUnderAUtf8CharacterSet) {
  EXPECT_EQ(block_glyph("UTF-8"), "\xE2\x96\xA0");
  for (const char* codeset : {"ANSI_X3.4-1968", "", "ISO-8859-1", "CP437"}) {
    EXPECT_EQ(block_glyph(codeset), "\xFE") << '"' << codeset << '"';
  }
}

}  // namespace
}  // namespace kovran
