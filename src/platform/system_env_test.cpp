/*
 * Checks the glyph chosen for several character sets and the UTC offsets, in minutes, that
 * SystemClock gives under zones set through TZ.
 */
#include "platform/system_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kovran {
namespace {

TEST(BlockGlyph, IsUtf8OnlyUnderAUtf8CharacterSet) {
  EXPECT_EQ(block_glyph("UTF-8"), "\xE2\x96\xA0");
  for (const char* codeset : {"ANSI_X3.4-1968", "", "ISO-8859-1", "CP437"}) {
    EXPECT_EQ(block_glyph(codeset), "\xFE") << '"' << codeset << '"';
  }
}

// The zone as the TZ variable gives it, for one test; rules written out,
// so that no zone database is needed.
class Zone {
 public:
  // TZ belongs to the whole process, so its old value is copied before setenv() can invalidate the
  // pointer. tzset() makes the C library read the new rules.
  explicit Zone(const char* rules) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", rules, 1);
    tzset();
  }
  ~Zone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST(SystemClock, GivesTheOffsetFromUtcOfTheDayAsked) {
  SystemClock clock;
  {
    // In TZ rules the sign counts westward, so CET-1 lies one hour east: 60 minutes, and 120 in
    // summer. The inner block restores TZ before the next zone is set.
    const Zone central_europe("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(clock.utc_offset({2026, 12, 21, 10, 7, 0}), 60);
    EXPECT_EQ(clock.utc_offset({2026, 7, 4, 18, 30, 0}), 120);
    EXPECT_EQ(clock.utc_offset({1999, 12, 31, 23, 59, 0}), 60);
  }
  {
    // 3:30 west of UTC is -(3 * 60 + 30) = -210; daylight time adds an hour, giving -150.
    const Zone newfoundland("NST3:30NDT,M3.2.0,M11.1.0");
    EXPECT_EQ(clock.utc_offset({2026, 1, 15, 12, 0, 0}), -210);
    EXPECT_EQ(clock.utc_offset({2026, 6, 15, 12, 0, 0}), -150);
  }
  const Zone utc("UTC0");
  EXPECT_EQ(clock.utc_offset({2026, 6, 15, 12, 0, 0}), 0);
}

}  // namespace
}  // namespace kovran
