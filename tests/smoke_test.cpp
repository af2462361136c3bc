/*
 * Runs the program once on scratch copies of the example files and checks the exit status, the
 * printed date and that both bulletins exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "program_test_support.h"

namespace kovran::testing {
namespace {

TEST(ProgramRunner, RunsTheSampleAtTheFixedDate) {
  ScratchDir dir;
  for (const char* name : {"KOVRAN.CFG", "XTRAINFO.TXT", "ARTICLE.TXT"}) {
    const std::optional<std::string> bytes = read_file(std::string(KOVRAN_EXAMPLES) + "/" + name);
    // Ends the test here, since dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(bytes.has_value()) << name;
    dir.write(name, *bytes);
  }
  ProgramResult result = run_kovran(dir.path(), {"ARTICLE.TXT"});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  // The newlines pin a whole line with a blank one after it.
  EXPECT_NE(result.output.find("\nPOSTING DATE & TIME: 12/21/26 at 10:07\n\n"), std::string::npos)
      << result.output;
  EXPECT_TRUE(dir.exists("NEWS.ASC"));
  EXPECT_TRUE(dir.exists("NEWS.ANS"));
}

}  // namespace
}  // namespace kovran::testing
