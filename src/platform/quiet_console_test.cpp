/*
 * Sends each kind of output through a quiet console and checks what reaches the recording one
 * behind it.
 */
#include "platform/quiet_console.h"

#include <gtest/gtest.h>

#include "platform/memory_env.h"

namespace kovran {
namespace {

TEST(QuietConsole, ShowsOnlyAlertsAndPassesFlushesOn) {
  RecordingConsole shown;
  QuietConsole quiet(shown);
  quiet.clear_screen();
  progress(quiet, "Posting NEW article to ASCII and ANSI files.\n");
  quiet.write_cp437("\xCD\xCD\xB9");
  quiet.alert("Warning: one\n");
  quiet.write("\n");
  quiet.alert("File Error: two\n");
  EXPECT_EQ(shown.output, "Warning: one\nFile Error: two\n");
  EXPECT_EQ(shown.clears, 0);
  // Alerts do not flush by themselves: this stays 0 until flush(), then covers all 29 characters
  // shown.
  EXPECT_EQ(shown.flushed, 0U);
  quiet.flush();
  EXPECT_EQ(shown.flushed, shown.output.size());
}

}  // namespace
}  // namespace kovran
