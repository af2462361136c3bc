#include "platform/path.h"

#include <gtest/gtest.h>

namespace kovran {
namespace {

TEST(Path, SplitsFolderAndName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"NEWS.ASC", ".", "NEWS.ASC"},       {"/NEWS.ASC", "/", "NEWS.ASC"},
      {"a/b/NEWS.ASC", "a/b", "NEWS.ASC"}, {"./NEWS.ASC", ".", "NEWS.ASC"},
      {"a//NEWS.ASC", "a/", "NEWS.ASC"},   {"a/", "a", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(directory_of(c.path), c.folder) << c.path;
    EXPECT_EQ(file_name_of(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace kovran
