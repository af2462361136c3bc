/*
 * Checks the block character, the buffering of WindowsConsole and the clock's offset from UTC. The
 * fixture puts a pipe in place of standard output before a console is built, because the console
 * takes the handle in its constructor.
 */
#include "platform/windows_system_env.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace kovran {
namespace {

TEST(ConsoleBlockGlyph, IsUtf8OnlyUnderTheUtf8CodePage) {
  EXPECT_EQ(console_block_glyph(65001), "\xE2\x96\xA0");
  // GetConsoleOutputCP returns 0 when it fails, and that must give the single byte too.
  for (unsigned code_page : {437U, 850U, 1252U, 0U}) {
    EXPECT_EQ(console_block_glyph(code_page), "\xFE") << code_page;
  }
}

// Standard output sent into a pipe for the life of the test.
class PipedStdout : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asks for a buffer of 1 MiB: the test writes and reads on one thread, so a full pipe would
    // block it for good.
    ASSERT_TRUE(CreatePipe(&read_end_, &write_end_, nullptr, 1 << 20));
    saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, write_end_));
  }
  void TearDown() override {
    SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    CloseHandle(write_end_);
    CloseHandle(read_end_);
  }
  std::string waiting() {
    DWORD available = 0;
    EXPECT_TRUE(PeekNamedPipe(read_end_, nullptr, 0, nullptr, &available, nullptr));
    std::string bytes(available, '\0');
    DWORD got = 0;
    // Reading an empty pipe would block while the write end is open. Bytes read are gone, so a
    // later call returns only what is new.
    if (available > 0) {
      EXPECT_TRUE(ReadFile(read_end_, bytes.data(), available, &got, nullptr));
    }
    bytes.resize(got);
    return bytes;
  }

  HANDLE read_end_ = nullptr;
  HANDLE write_end_ = nullptr;
  HANDLE saved_ = nullptr;
};

TEST_F(PipedStdout, BuffersUntilFlushAndNeverClearsAPipe) {
  {
    WindowsConsole console;
    console.clear_screen();
    progress(console, "Reading\n");
    // What a terminal would act on is shown as '?'; the line end passes.
    console.write(std::string("\0\r\x1b\n", 4));
    EXPECT_EQ(waiting(), "");
    console.flush();
    const std::string block(console_block_glyph(GetConsoleOutputCP()));
    EXPECT_EQ(waiting(), " " + block + " Reading\n???\n");
    console.write("left at exit\n");
  }
  EXPECT_EQ(waiting(), "left at exit\n");
}

TEST_F(PipedStdout, SendsOnABigRunsOutputBeforeTheEnd) {
  WindowsConsole console;
  const std::string line(99, 'x');
  for (int i = 0; i < 1000; ++i) console.write(line + "\n");
  const std::string early = waiting();
  EXPECT_GT(early.size(), 0U);
  // 1000 lines of 100 bytes make 100000, so some must still be buffered.
  EXPECT_LT(early.size(), 100000U);
  console.flush();
  EXPECT_EQ(early.size() + waiting().size(), 100000U);
}

TEST(WindowsClock, GivesTheOffsetFromUtcTheZoneSays) {
  WindowsClock clock;
  // TZ counts hours west of UTC: -2 gives +120 minutes, 5 gives -300.
  _putenv_s("TZ", "XYZ-2");
  _tzset();
  EXPECT_EQ(clock.utc_offset({2026, 12, 21, 10, 7, 0}), 120);
  _putenv_s("TZ", "ABC5");
  _tzset();
  EXPECT_EQ(clock.utc_offset({2026, 12, 21, 10, 7, 0}), -300);
  _putenv_s("TZ", "");
  _tzset();
}

}  // namespace
}  // namespace kovran
