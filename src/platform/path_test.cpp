/*
 * Checks the path functions against tables of literal strings, with no file created. Every call
 * names its PathStyle, so the POSIX and the Windows rules are both tested whichever system runs
 * the tests. The splitting tests share one table type; the later ones cover where paths start,
 * joining, comparing names and normal forms.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace kovran {
namespace {

// A path and the two parts expected of it. A path without a folder gives ".", and one that ends in
// a separator gives an empty name.
struct SplitCase {
  const char* path;
  const char* folder;
  const char* name;
};

// Only '/' separates here, so a backslash or "C:" stays part of the name. One separator is dropped
// between the parts: "a//NEWS.ASC" leaves "a/".
TEST(Path, SplitsFolderAndName) {
  const SplitCase cases[] = {
      {"NEWS.ASC", ".", "NEWS.ASC"},       {"/NEWS.ASC", "/", "NEWS.ASC"},
      {"a/b/NEWS.ASC", "a/b", "NEWS.ASC"}, {"./NEWS.ASC", ".", "NEWS.ASC"},
      {"a//NEWS.ASC", "a/", "NEWS.ASC"},   {"a/", "a", ""},
      {"//NEWS.ASC", "/", "NEWS.ASC"},     {"a\\NEWS.ASC", ".", "a\\NEWS.ASC"},
      {"C:NEWS.ASC", ".", "C:NEWS.ASC"},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(directory_of(c.path, PathStyle::posix), c.folder) << c.path;
    EXPECT_EQ(file_name_of(c.path, PathStyle::posix), c.name) << c.path;
  }
}

// A root is kept whole, since "C:" and "C:\" are different folders; a share keeps the separator
// after its name too.
TEST(Path, SplitsWindowsFoldersDrivesAndShares) {
  const SplitCase cases[] = {
      {"NEWS.ASC", ".", "NEWS.ASC"},
      {"C:NEWS.ASC", "C:", "NEWS.ASC"},
      {"C:\\NEWS.ASC", "C:\\", "NEWS.ASC"},
      {"c:/NEWS.ASC", "c:/", "NEWS.ASC"},
      {"C:\\", "C:\\", ""},
      {"C:\\BBS\\NEWS.ASC", "C:\\BBS", "NEWS.ASC"},
      {"C:\\BBS/NEWS\\NEWS.ASC", "C:\\BBS/NEWS", "NEWS.ASC"},
      {"C:\\\\NEWS.ASC", "C:\\", "NEWS.ASC"},
      {"BBS\\NEWS.ASC", "BBS", "NEWS.ASC"},
      {"\\NEWS.ASC", "\\", "NEWS.ASC"},
      {"/NEWS.ASC", "/", "NEWS.ASC"},
      {"\\\\server\\share\\NEWS.ASC", "\\\\server\\share\\", "NEWS.ASC"},
      {"\\\\server\\share\\", "\\\\server\\share\\", ""},
      {"//server/share/BBS/NEWS.ASC", "//server/share/BBS", "NEWS.ASC"},
      {"a\\\\NEWS.ASC", "a\\", "NEWS.ASC"},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(directory_of(c.path, PathStyle::windows), c.folder) << c.path;
    EXPECT_EQ(file_name_of(c.path, PathStyle::windows), c.name) << c.path;
  }
}

TEST(Path, KnowsWherePathsStart) {
  EXPECT_TRUE(is_absolute("/a", PathStyle::posix));
  EXPECT_FALSE(is_absolute("a/b", PathStyle::posix));
  EXPECT_FALSE(is_absolute("C:\\a", PathStyle::posix));
  // "C:a" and "\a" count as absolute although they still depend on a current folder or drive: a
  // drive or a leading separator is enough.
  for (const char* path : {"C:\\a", "C:a", "\\a", "/a", "\\\\server\\share\\a"}) {
    EXPECT_TRUE(is_absolute(path, PathStyle::windows)) << path;
  }
  EXPECT_FALSE(is_absolute("a\\b", PathStyle::windows));
  EXPECT_FALSE(is_absolute("..\\b", PathStyle::windows));
}

// A separator is added only where the folder does not end in one, and one already there keeps its
// spelling, as in "C:/x/b".
TEST(Path, JoinsWithoutChangingWhatTheFolderMeans) {
  EXPECT_EQ(join_path("a", "b", PathStyle::posix), "a/b");
  EXPECT_EQ(join_path("/", "b", PathStyle::posix), "/b");
  EXPECT_EQ(join_path("a", "b", PathStyle::windows), "a\\b");
  EXPECT_EQ(join_path("C:\\", "b", PathStyle::windows), "C:\\b");
  EXPECT_EQ(join_path("C:/x/", "b", PathStyle::windows), "C:/x/b");
  // "C:b" is b in drive C's own working directory, not in its root.
  EXPECT_EQ(join_path("C:", "b", PathStyle::windows), "C:b");
}

TEST(Path, ComparesNamesAsTheFileSystemDoes) {
  EXPECT_EQ(comparable_name("News.Asc", PathStyle::posix), "News.Asc");
  EXPECT_EQ(comparable_name("NEWS.ASC. ", PathStyle::posix), "NEWS.ASC. ");
  struct Case {
    const char* name;
    const char* comparable;
  };
  // Trailing dots and spaces go in any mix: "news.asc . " loses a space, a dot and a space. "."
  // and ".." stay, or nothing would be left of them.
  const Case cases[] = {
      {"News.Asc", "NEWS.ASC"},
      {"NEWS.ASC.", "NEWS.ASC"},
      {"news.asc . ", "NEWS.ASC"},
      {"..", ".."},
      {".", "."},
      {"\xE9t\xE9", "\xE9T\xE9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comparable_name(c.name, PathStyle::windows), c.comparable) << c.name;
  }
}

TEST(Path, GivesOneSpellingForSamePlace) {
  struct Case {
    PathStyle style;
    const char* path;
    const char* normal;
  };
  // A ".." cancels the name before it, is dropped at a root, and otherwise stays: in "a\..\..\b"
  // the first cancels "a" and the second remains, giving "..\B".
  const Case cases[] = {
      {PathStyle::posix, "a/./b//c", "a/b/c"},
      {PathStyle::posix, "a/../b", "b"},
      {PathStyle::posix, "../a", "../a"},
      {PathStyle::posix, "/../a", "/a"},
      {PathStyle::posix, "./", "."},
      {PathStyle::posix, "News.Asc", "News.Asc"},
      {PathStyle::windows, "c:/bbs\\.\\x\\..\\News.Asc", "C:\\BBS\\NEWS.ASC"},
      {PathStyle::windows, "C:News.asc", "C:NEWS.ASC"},
      {PathStyle::windows, "//Server/Share/a", "\\\\SERVER\\SHARE\\A"},
      {PathStyle::windows, "a\\..\\..\\b", "..\\B"},
      // Bytes beyond ASCII are letters of the code page: left as they are.
      {PathStyle::windows, "\xE9t\xE9", "\xE9T\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(normal_form(c.path, c.style), c.normal) << c.path;
}

}  // namespace
}  // namespace kovran
