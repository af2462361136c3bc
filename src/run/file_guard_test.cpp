#include "run/file_guard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/memory_env.h"
#include "run/driver.h"
#include "test.h"

namespace kovran {
namespace {

std::string refusal(const std::string& path) {
  return "File Error: bulletin path " + path + " names another file of this run!\n";
}

// Each bulletin path is resolved once; a path another user could redirect
// stops the run before anything is written, and one whose folder is
// missing is left for publishing to report.
TEST(ResolveBulletins, RefusesWhatAnotherUserCouldRedirect) {
  constexpr std::uint32_t kMallory = 1001;
  constexpr const char* kMalloryLink =
      "a link that user mallory made; kovran follows only links of the user running it or of root";
  struct Case {
    const char* name;
    std::uint32_t folder_mode;
    std::uint32_t link_owner;
    const char* reason;  // nullptr: resolved
  } cases[] = {
      {"a shared sticky folder", 01777, 0, nullptr},
      {"another user's link there", 01777, kMallory, kMalloryLink},
      {"a folder every user may write in", 0777, 0, "a folder that every user may write"},
      {"another user's link there", 0777, kMallory, kMalloryLink},
      {"another user's link in a folder of the board", 0755, kMallory, kMalloryLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.name_user(kMallory, "mallory");
    files.add_directory("pub", c.folder_mode);
    files.add_directory("store");
    files.add_file("store/NEWS.ASC", "old\r\n");
    files.add_link("pub/NEWS.ASC", "../store/NEWS.ASC", c.link_owner);
    Newspaper paper;
    paper.ascii.pathname = "pub/NEWS.ASC";
    paper.ansi.pathname = "gone/NEWS.ANS";
    const Status status = resolve_bulletins(files, paper);
    if (c.reason == nullptr) {
      ASSERT_OK(status);
      ASSERT_NE(paper.ascii.place.folder, nullptr);
      EXPECT_EQ(paper.ascii.place.name, "NEWS.ASC");
      EXPECT_EQ(paper.ascii.place.folder->info().value().inode, files.stat("store").value().inode);
      EXPECT_EQ(paper.ansi.place.folder, nullptr);
      EXPECT_TRUE(paper.ansi.unresolved.is_not_found());
    } else {
      EXPECT_EQ(status.message(), "File Error: Error occured trying to open pub/NEWS.ASC!\n");
      EXPECT_EQ(status.reason(), c.reason);
    }
  }
}

struct GuardCase {
  const char* ascii;
  const char* ansi;
  bool posting;
  bool leftovers;       // NEWSTEMP.*, KOVRAN.LCK and .kovran-lock exist from an earlier run
  const char* refused;  // the path named in the message, or nullptr when the paths pass
};

TEST(CheckBulletinPaths, RefusesPathsThatNameAnotherFileOfTheRun) {
  const GuardCase cases[] = {
      // The two bulletins are one file, existing or not.
      {"NEWS.ASC", "./NEWS.ASC", false, false, "./NEWS.ASC"},
      {"./NEWS.ANS", "NEWS.ANS", false, false, "NEWS.ANS"},
      // The run's own files.
      {"KOVRAN.CFG", "NEWS.ANS", false, false, "KOVRAN.CFG"},
      {"NEWS.ASC", "./KOVRAN.CFG", false, false, "./KOVRAN.CFG"},
      {"NEWSTEMP.ASC", "NEWS.ANS", false, false, "NEWSTEMP.ASC"},
      {"NEWSTEMP.ASC", "NEWS.ANS", false, true, "NEWSTEMP.ASC"},
      {"NEWS.ASC", "NEWSTEMP.ANS", false, false, "NEWSTEMP.ANS"},
      {"NEWS.ASC", "./NEWSTEMP.ANS", false, true, "./NEWSTEMP.ANS"},
      {"KOVRAN.LCK", "NEWS.ANS", false, false, "KOVRAN.LCK"},
      {"NEWS.ASC", "KOVRAN.LCK", false, true, "KOVRAN.LCK"},
      // The lock file of a folder that is published in, here or elsewhere.
      {".kovran-lock", "NEWS.ANS", false, false, ".kovran-lock"},
      {"NEWS.ASC", "./.kovran-lock", false, true, "./.kovran-lock"},
      {"bbs/.kovran-lock", "NEWS.ANS", false, false, "bbs/.kovran-lock"},
      // The article only in a posting run; the extra information whether shown or not.
      {"ARTICLE.TXT", "NEWS.ANS", true, false, "ARTICLE.TXT"},
      {"NEWS.ASC", "./ARTICLE.TXT", true, false, "./ARTICLE.TXT"},
      {"ARTICLE.TXT", "NEWS.ANS", false, false, nullptr},
      {"NEWS.ASC", "XTRAINFO.TXT", false, false, "XTRAINFO.TXT"},
      {"./XTRAINFO.TXT", "NEWS.ANS", true, false, "./XTRAINFO.TXT"},
      // Publishing writes NAME.kovran-new beside each bulletin and clears a
      // leftover of that name first: it must be no other file of the run.
      {"NEWS.ANS.kovran-new", "NEWS.ANS", false, false, "NEWS.ANS.kovran-new"},
      {"NEWS.ASC", "NEWS.ASC.kovran-new", false, false, "NEWS.ASC.kovran-new"},
      {"ARTICLE.TXT.kovran-new", "NEWS.ANS", true, false, nullptr},
      {"ARTICLE", "NEWS.ANS", true, false, "ARTICLE"},
      {"NEWS.ASC", "KOVRAN", false, false, nullptr},
      // It keeps the version it replaces as NAME.kovran-old, in place of
      // whatever had that name.
      {"NEWS.ANS.kovran-old", "NEWS.ANS", false, false, "NEWS.ANS.kovran-old"},
      {"NEWS.ASC", "./NEWS.ASC.kovran-old", false, false, "./NEWS.ASC.kovran-old"},
      {"STORY", "NEWS.ANS", true, false, "STORY"},
      {"STORY", "NEWS.ANS", false, false, nullptr},
      // Distinct and empty paths pass.
      {"NEWS.ASC", "NEWS.ANS", true, true, nullptr},
      {"bbs/NEWS.ASC", "NEWS.ASC", true, true, nullptr},
      {"", "", true, true, nullptr},
      {"", "NEWS.ANS", false, false, nullptr},
      {"NEWS.ASC", "", false, false, nullptr},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(std::string(c.ascii) + " / " + c.ansi + (c.posting ? ", posting" : "") +
                 (c.leftovers ? ", leftovers" : ""));
    MemoryFileSystem files;
    files.add_directory("bbs");
    for (const char* name : {"KOVRAN.CFG", "ARTICLE.TXT", "ARTICLE.kovran-new", "STORY.kovran-old",
                             "XTRAINFO.TXT", "NEWS.ASC"}) {
      files.add_file(name, std::string(name) + " content\r\n");
    }
    if (c.leftovers) {
      for (const char* name : {"NEWSTEMP.ASC", "NEWSTEMP.ANS", "KOVRAN.LCK", ".kovran-lock"}) {
        files.add_file(name, "");
      }
      // As a run that failed after keeping the old version leaves it.
      ASSERT_OK(files.link("NEWS.ASC", "NEWS.ASC.kovran-old"));
    }
    Settings settings;
    settings.ascii_pathname = c.ascii;
    settings.ansi_pathname = c.ansi;
    // Named in every run, but only a posting run reads it.
    const std::string ascii = c.ascii;
    const std::string article = ascii == "ARTICLE" ? "ARTICLE.kovran-new"
                                : ascii == "STORY" ? "STORY.kovran-old"
                                                   : "ARTICLE.TXT";

    Newspaper paper;
    paper.ascii.pathname = settings.ascii_pathname;
    paper.ansi.pathname = settings.ansi_pathname;
    ASSERT_OK(resolve_bulletins(files, paper));
    const Status status = check_bulletin_paths(files, c.posting ? &article : nullptr, paper);

    if (c.refused == nullptr) {
      EXPECT_OK(status) << status.message();
    } else {
      EXPECT_FALSE(status.ok());
      EXPECT_EQ(status.message(), refusal(c.refused));
    }
  }
}

// Posted as news, a file of the run would show callers the configuration
// or a bulletin inside itself. It is known as the file it is, by a second
// name or a link too; what merely has a like name passes.
TEST(CheckBulletinPaths, RefusesEveryFileOfTheRunAsTheArticle) {
  const struct {
    const char* article;
    const char* refused;  // the path named in the message, or nullptr when it passes
  } cases[] = {
      {"KOVRAN.CFG", "article path KOVRAN.CFG"},
      {"bbs/../KOVRAN.CFG", "article path bbs/../KOVRAN.CFG"},
      {"config-link", "article path config-link"},
      {"XTRAINFO.TXT", "article path XTRAINFO.TXT"},
      {"KOVRAN.LCK", "article path KOVRAN.LCK"},
      {"temp-copy", "article path temp-copy"},
      {"./NEWSTEMP.ANS", "article path ./NEWSTEMP.ANS"},
      {"NEWS.ASC.kovran-old.kovran-new", "article path NEWS.ASC.kovran-old.kovran-new"},
      {"bbs/news.atom.kovran-old.kovran-new", "article path bbs/news.atom.kovran-old.kovran-new"},
      {"NEWS.ASC.kovran-old", "bulletin path NEWS.ASC"},
      {"bbs/news.atom", "feed path bbs/news.atom"},
      {"ARTICLE.TXT", nullptr},
      {"bbs/KOVRAN.CFG", nullptr},
      {"NEWSTEMP.TXT", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.article);
    MemoryFileSystem files;
    files.add_directory("bbs");
    for (const char* name :
         {"KOVRAN.CFG", "XTRAINFO.TXT", "KOVRAN.LCK", "NEWSTEMP.ASC", "NEWSTEMP.ANS", "NEWS.ASC",
          "NEWS.ASC.kovran-old", "NEWS.ASC.kovran-old.kovran-new", "bbs/news.atom",
          "bbs/news.atom.kovran-old.kovran-new", "ARTICLE.TXT", "bbs/KOVRAN.CFG", "NEWSTEMP.TXT"}) {
      files.add_file(name, std::string(name) + " content\r\n");
    }
    files.add_link("config-link", "KOVRAN.CFG");
    files.add_second_name("temp-copy", "NEWSTEMP.ASC");
    Newspaper paper;
    paper.ascii.pathname = "NEWS.ASC";
    paper.ansi.pathname = "NEWS.ANS";
    paper.web.feed.pathname = "bbs/news.atom";
    ASSERT_OK(resolve_bulletins(files, paper));
    const std::string article = c.article;

    const Status status = check_bulletin_paths(files, &article, paper);

    if (c.refused == nullptr) {
      EXPECT_OK(status) << status.message();
    } else {
      EXPECT_EQ(status.message(),
                "File Error: " + std::string(c.refused) + " names another file of this run!\n");
    }
  }
}

// Not there yet, it is still the name that line 3 reads once it is on.
TEST(CheckBulletinPaths, RefusesTheExtraInformationNameWhenThatFileIsMissing) {
  MemoryFileSystem files;
  files.add_file("KOVRAN.CFG", "");
  Newspaper paper;
  paper.ascii.pathname = "NEWS.ASC";
  paper.ansi.pathname = "./XTRAINFO.TXT";
  ASSERT_OK(resolve_bulletins(files, paper));
  EXPECT_EQ(check_bulletin_paths(files, nullptr, paper).message(), refusal("./XTRAINFO.TXT"));
}

TEST(CheckBulletinPaths, CoversTheWebPageAndTheFeed) {
  const struct {
    const char* page;
    const char* feed;
    const char* refused;  // the message, or nullptr when the paths pass
  } cases[] = {
      {"news.html", "news.atom", nullptr},
      {"", "", nullptr},
      {"  ", "\t", nullptr},  // blanks alone make no file
      {"www/news.html", "www/news.atom", nullptr},
      {"NEWS.ANS", "news.atom", "web page path NEWS.ANS"},
      {"news.html", "./NEWS.ASC", "feed path ./NEWS.ASC"},
      {"news.html", "news.html", "feed path news.html"},
      {"www/news.html", "./www/news.html", "feed path ./www/news.html"},
      {"KOVRAN.CFG", "news.atom", "web page path KOVRAN.CFG"},
      {"news.html", "NEWSTEMP.ANS", "feed path NEWSTEMP.ANS"},
      {"XTRAINFO.TXT", "", "web page path XTRAINFO.TXT"},
      {"ARTICLE.TXT", "", "web page path ARTICLE.TXT"},
      // Its replacement beside it must be no other file, and it none's.
      {"NEWS.ASC.kovran-new", "", "web page path NEWS.ASC.kovran-new"},
      {"news.html", "news.html.kovran-new", "feed path news.html.kovran-new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " / " + c.feed);
    MemoryFileSystem files;
    files.add_directory("www");
    for (const char* name : {"KOVRAN.CFG", "ARTICLE.TXT", "XTRAINFO.TXT", "NEWS.ASC"}) {
      files.add_file(name, "content\r\n");
    }
    Settings settings;
    settings.ascii_pathname = "NEWS.ASC";
    settings.ansi_pathname = "NEWS.ANS";
    settings.extra_lines = true;
    settings.page_pathname = c.page;
    settings.feed_pathname = c.feed;
    const std::string article = "ARTICLE.TXT";

    Newspaper paper;
    paper.ascii.pathname = settings.ascii_pathname;
    paper.ansi.pathname = settings.ansi_pathname;
    paper.web.page.pathname = settings.page_pathname;
    paper.web.feed.pathname = settings.feed_pathname;
    ASSERT_OK(resolve_bulletins(files, paper));
    const Status status = check_bulletin_paths(files, &article, paper);

    if (c.refused == nullptr) {
      EXPECT_OK(status);
    } else {
      EXPECT_EQ(status.message(),
                "File Error: " + std::string(c.refused) + " names another file of this run!\n");
    }
  }
}

struct RefusedRun {
  const char* ascii;
  const char* ansi;
  std::vector<std::string> args;
  const char* refused;
};

TEST(CheckBulletinPaths, RefusedRunWritesNothing) {
  const RefusedRun cases[] = {
      {"KOVRAN.CFG", "NEWS.ANS", {}, "KOVRAN.CFG"},
      {"NEWS.ASC", "./NEWS.ASC", {}, "./NEWS.ASC"},
      {"NEWS.ASC", "ARTICLE.TXT", {"ARTICLE.TXT"}, "ARTICLE.TXT"},
      // Line 3 is N here: XTRAINFO.TXT is not read, and still not written.
      {"XTRAINFO.TXT", "NEWS.ANS", {}, "XTRAINFO.TXT"},
  };
  for (const RefusedRun& c : cases) {
    SCOPED_TRACE(c.refused);
    MemoryFileSystem files;
    files.add_file("KOVRAN.CFG", std::string(c.ascii) + "\r\n" + c.ansi +
                                     "\r\nN\r\nN\r\nN\r\n3\r\n7\r\n0\r\n7\r\n0\r\n7\r\n0\r\n7\r\n"
                                     "0\r\n1\r\n");
    files.add_file("ARTICLE.TXT", "Board news\r\nBody\r\n");
    files.add_file("XTRAINFO.TXT", "Call 555-0199\r\n");
    files.add_file("NEWS.ASC", "old ascii\r\n");
    files.add_file("NEWS.ANS", "old ansi\r\n");
    std::map<std::string, std::string> before;
    for (const std::string& name : files.file_names()) before[name] = *files.content(name);
    FixedClock clock(LocalTime{1993, 12, 21, 10, 7, 0});
    RecordingConsole console;

    EXPECT_EQ(run_driver(c.args, files, clock, console), kExitFailure);

    const std::size_t date_line = console.output.find("\nPOSTING DATE & TIME");
    ASSERT_NE(date_line, std::string::npos) << console.output;
    EXPECT_EQ(console.output.substr(date_line), "\nPOSTING DATE & TIME: 12/21/93 at 10:07\n\n" +
                                                    refusal(c.refused) +
                                                    "\n \xFE Process Complete!\n");
    std::map<std::string, std::string> after;
    for (const std::string& name : files.file_names()) after[name] = *files.content(name);
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace kovran
