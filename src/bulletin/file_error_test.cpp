/*
 * Runs one table of Status values through console_text and compares the whole text, so order,
 * spacing and newlines all count.
 */
#include "bulletin/file_error.h"

#include <gtest/gtest.h>

namespace kovran {
namespace {

// The causes' message "x" appears in no expected text, since file_error passes on only the reason.
// A default cause has no reason, so no bracketed line follows.
TEST(ConsoleText, GivesEachFailureItsReasonLine) {
  const struct {
    const char* name;
    Status status;
    std::string text;
  } cases[] = {
      {"ok", Status(), ""},
      {"no system call failed", file_error("write", "NEWS.ASC"),
       "File Error: Error occured trying to write NEWS.ASC!\n"},
      {"the system's reason",
       file_error("write", "gone/NEWS.ASC", Status::not_found("x", "No such file or directory")),
       "File Error: Error occured trying to write gone/NEWS.ASC!\n"
       "   (No such file or directory)\n"},
      {"several failures, each with its own reason",
       combine(combine(file_error("read", "NEWS.ASC", Status::error("x", "Permission denied")),
                       file_error("write", "NEWS.ANS")),
               file_error("delete", "NEWSTEMP.ASC", Status::error("x", "Input/output error"))),
       "File Error: Error occured trying to read NEWS.ASC!\n"
       "   (Permission denied)\n"
       "File Error: Error occured trying to write NEWS.ANS!\n"
       "File Error: Error occured trying to delete NEWSTEMP.ASC!\n"
       "   (Input/output error)\n"},
  };
  // EXPECT_EQ lets later cases run after a mismatch, and the name tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(console_text(c.status), c.text) << c.name;
}

}  // namespace
}  // namespace kovran
