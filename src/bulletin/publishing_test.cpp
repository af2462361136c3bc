#include "bulletin/publishing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bulletin/file_error.h"
#include "bulletin/layout.h"
#include "bulletin/test_publishing.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kArticleColors;
using testing::Names;
using testing::Publishing;

TEST(PlaceMorePrompt, AppendsThePromptLineOnlyWhenConfigured) {
  for (bool more_prompt : {true, false}) {
    SCOPED_TRACE(more_prompt);
    Publishing publishing("body\n", std::string(kArticleColors) + "body\n");
    place_more_prompt(publishing.paper, more_prompt);
    // Closing writes out what is still buffered, so the contents read below are complete.
    publishing.close_temps();
    const std::string ascii_tail = more_prompt ? "\x05\x10\r\n" : "";
    // The prompt line is a line of its own to an ANSI screen, so it gets the article colours
    // again; the ASCII bulletin gets the bare line.
    const std::string ansi_tail = more_prompt ? std::string(kArticleColors) + "\x05\x10\r\n" : "";
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ASC"), "body\r\n" + ascii_tail);
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ANS"),
              std::string(kArticleColors) + "body\r\n" + ansi_tail);
  }
}

TEST(PublishNewspaper, PublishesBothAndRemovesTheTemporaryFiles) {
  Publishing publishing(std::string("new ascii\n\x1A\0end\n", 16), "\x1b[0;37;40mnew ansi\n");
  publishing.files.add_file("NEWS.ASC", "old ascii\r\n");  // the ANSI one is a first
  ASSERT_OK(publishing.publish());
  EXPECT_EQ(publishing.console.output,
            " \xFE Copying complete newspaper and Deleting temporary files\n");
  EXPECT_EQ(publishing.files.content("NEWS.ASC"), std::string("new ascii\r\n\x1A\0end\r\n", 18));
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "\x1b[0;37;40mnew ansi\r\n");
  // The bulletin replaced is kept for an undo; a first has nothing to keep.
  EXPECT_EQ(publishing.files.content("NEWS.ASC.kovran-old"), "old ascii\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS", "NEWS.ASC", "NEWS.ASC.kovran-old"}));
}

TEST(PublishNewspaper, KeepsTheOldBulletinThatIsNotPublishable) {
  for (Kind spoiled : {Kind::ascii, Kind::ansi}) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.add_file("NEWS.ANS", "old ansi\r\n");
    (spoiled == Kind::ascii ? publishing.paper.ascii : publishing.paper.ansi).publishable = false;
    const Status status = publishing.publish();
    const bool ascii_spoiled = spoiled == Kind::ascii;
    EXPECT_EQ(status.message(), std::string("File Error: Error occured trying to write ") +
                                    (ascii_spoiled ? "NEWS.ASC" : "NEWS.ANS") + "!\n");
    EXPECT_EQ(publishing.files.content("NEWS.ASC"),
              ascii_spoiled ? "old ascii\r\n" : "new ascii\r\n");
    EXPECT_EQ(publishing.files.content("NEWS.ANS"),
              ascii_spoiled ? "new ansi\r\n" : "old ansi\r\n");
    // Only the bulletin replaced keeps its old version.
    const std::string kept = ascii_spoiled ? "NEWS.ANS.kovran-old" : "NEWS.ASC.kovran-old";
    EXPECT_EQ(publishing.files.content(kept), ascii_spoiled ? "old ansi\r\n" : "old ascii\r\n");
    EXPECT_EQ(publishing.files.file_names().size(), 3u);
  }
}

// What --undo would put back: the run's old bulletin where it replaced one,
// and nothing of the run before where it left one as it was.
TEST(PublishNewspaper, ABulletinLeftAsItWasKeepsNoVersionOfTheRunBefore) {
  for (Kind spoiled : {Kind::ascii, Kind::ansi}) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.add_file("NEWS.ANS", "old ansi\r\n");
    publishing.files.add_file("NEWS.ASC.kovran-old", "older ascii\r\n");
    publishing.files.add_file("NEWS.ANS.kovran-old", "older ansi\r\n");
    const bool ascii_spoiled = spoiled == Kind::ascii;
    (ascii_spoiled ? publishing.paper.ascii : publishing.paper.ansi).publishable = false;
    EXPECT_FALSE(publishing.publish().ok());
    const std::string replaced = ascii_spoiled ? "NEWS.ANS" : "NEWS.ASC";
    EXPECT_EQ(publishing.files.content(replaced + ".kovran-old"),
              ascii_spoiled ? "old ansi\r\n" : "old ascii\r\n");
    Names expected = {"NEWS.ANS", "NEWS.ASC", replaced + ".kovran-old"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(publishing.files.file_names(), expected);
  }
  // Both left as they were: the pair kept from the run before still matches.
  Publishing publishing("new ascii\n", "new ansi\n");
  publishing.files.add_file("NEWS.ASC.kovran-old", "older ascii\r\n");
  publishing.files.add_file("NEWS.ANS.kovran-old", "older ansi\r\n");
  publishing.paper.ascii.publishable = false;
  publishing.paper.ansi.publishable = false;
  EXPECT_FALSE(publishing.publish().ok());
  EXPECT_EQ(publishing.files.content("NEWS.ASC.kovran-old"), "older ascii\r\n");
  EXPECT_EQ(publishing.files.content("NEWS.ANS.kovran-old"), "older ansi\r\n");
}

TEST(PublishNewspaper, ReportsABulletinInAMissingFolderAndPublishesTheOther) {
  Publishing publishing("new ascii\n", "new ansi\n");
  publishing.paper.ascii.pathname = "gone/NEWS.ASC";
  const Status status = publishing.publish();
  EXPECT_EQ(status.message(), "File Error: Error occured trying to write gone/NEWS.ASC!\n");
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "new ansi\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS"}));
}

// A bulletin that another user could have planted in a shared folder does
// not go on belonging to that user: the new one is the run's, with the
// mode of any new file of the run and none of her attributes, and the
// console says so once. One of hers in a folder only root writes in keeps
// all it had.
TEST(PublishNewspaper, GivesAPlantedBulletinToTheUserRunningAndWarns) {
  Publishing publishing("new ascii\n", "new ansi\n");
  publishing.files.set_umask(027);
  publishing.files.name_user(1001, "mallory");
  publishing.files.add_directory("pub", 01777);
  publishing.files.add_file("pub/NEWS.ASC", "planted\r\n", 04666);
  publishing.files.set_owner("pub/NEWS.ASC", 1001, 1001);
  publishing.files.add_file("NEWS.ANS", "old ansi\r\n", 0606);
  publishing.files.set_owner("NEWS.ANS", 1001, 1001);  // in a folder only root writes
  for (const std::string path : {"pub/NEWS.ASC", "NEWS.ANS"}) {
    publishing.files.set_attribute(path, "system.posix_acl_access", "hers");
    publishing.files.set_attribute(path, "user.planted", "yes");
  }
  publishing.paper.ascii.pathname = "pub/NEWS.ASC";
  ASSERT_OK(publishing.publish());
  EXPECT_EQ(publishing.console.output,
            " \xFE Copying complete newspaper and Deleting temporary files\n"
            "Warning: pub/NEWS.ASC belonged to mallory, who may write in its folder; the new "
            "bulletin belongs to root.\n"
            "   (its mode and access list are not kept either: the new bulletin has mode 0640)\n");
  const std::optional<FileInfo> ascii = publishing.files.info("pub/NEWS.ASC");
  ASSERT_TRUE(ascii);
  EXPECT_EQ(ascii->owner, 0u);
  EXPECT_EQ(ascii->mode, 0640u);
  EXPECT_EQ(publishing.files.attributes("pub/NEWS.ASC"), (std::map<std::string, std::string>{}));
  const std::optional<FileInfo> ansi = publishing.files.info("NEWS.ANS");
  ASSERT_TRUE(ansi);
  EXPECT_EQ(ansi->owner, 1001u);
  EXPECT_EQ(ansi->mode, 0606u);
  EXPECT_EQ(publishing.files.attributes("NEWS.ANS").size(), 2u);
}

// Once renamed into place the bulletin is published, even if its folder
// could not be flushed: the console says so rather than that the write
// failed, so that nobody posts the article again.
TEST(PublishNewspaper, SaysABulletinIsInPlaceWhenOnlyItsFolderCouldNotBeFlushed) {
  const auto prepared = [] {
    auto publishing = std::make_unique<Publishing>("new ascii\n", "new ansi\n");
    publishing->files.add_directory("news");
    publishing->paper.ascii.pathname = "news/NEWS.ASC";
    return publishing;
  };
  const long operations = [&] {
    std::unique_ptr<Publishing> clean = prepared();
    const long before = clean->files.operation_count();
    EXPECT_OK(clean->publish());
    return clean->files.operation_count() - before;
  }();
  int in_place = 0;
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE(k);
    std::unique_ptr<Publishing> publishing = prepared();
    publishing->files.fail_from(publishing->files.operation_count() + k, false);
    const Status status = publishing->publish();
    const bool published = publishing->files.content("news/NEWS.ASC") == "new ascii\r\n";
    const std::string failure = console_text(status);
    if (!published || failure.find("news/NEWS.ASC") == std::string::npos) continue;
    ++in_place;
    EXPECT_EQ(failure,
              "File Error: Error occured trying to write news/NEWS.ASC!\n"
              "   (the new bulletin is in place; it may not survive a power cut)\n");
    publishing->files.power_cut();
  }
  EXPECT_EQ(in_place, 1) << "exactly one operation, the folder's flush, fails after the rename";
}

TEST(PublishNewspaper, NamesTheReplacementThatCannotBeRemovedAfterAFailedRename) {
  // Every operation from k on fails; at one k the rename fails first and
  // the removal of the replacement after it.
  bool named = false;
  for (long k = 1; k < 100 && !named; ++k) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.fail_from(publishing.files.operation_count() + k, true);
    const Status status = publishing.publish();
    named = console_text(status).find(
                "File Error: Error occured trying to write NEWS.ASC!\n"
                "   (Input/output error)\n"
                "File Error: Error occured trying to delete NEWS.ASC.kovran-new!\n"
                "   (Input/output error)\n") != std::string::npos;
    EXPECT_EQ(publishing.files.content("NEWS.ASC"), "old ascii\r\n");
  }
  EXPECT_TRUE(named);
}

// The web edition is written once, after both bulletins are in place and
// before the temporary files go, from the bulletins callers then see; what
// it reports is the run's too.
TEST(PublishNewspaper, WritesTheWebEditionFromTheBulletinsInPlace) {
  Publishing publishing("new ascii\n", "new ansi\n");
  publishing.files.add_file("NEWS.ANS", "old ansi\r\n");
  publishing.paper.ansi.publishable = false;  // stays as it was
  int calls = 0;
  std::map<std::string, std::string> sources;
  publishing.web_edition = [&](Newspaper& paper, FileSystem& files, const WebSource& open,
                               Console&) {
    ++calls;
    EXPECT_EQ(&files, &publishing.files);
    EXPECT_EQ(publishing.files.content("NEWS.ASC"), "new ascii\r\n");
    for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      Result<std::unique_ptr<ReadableFile>> file = open(*bulletin);
      EXPECT_OK(file.status());
      if (!file.ok() || !file.value()) continue;
      std::string text(64, '\0');
      Result<std::size_t> got = file.value()->read(text.data(), text.size());
      text.resize(got.ok() ? got.value() : 0);
      sources[bulletin->pathname] = text;
    }
    EXPECT_TRUE(publishing.files.content("NEWSTEMP.ASC").has_value());
    return Status::error("web edition failed");
  };
  const Status status = publishing.publish();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sources, (std::map<std::string, std::string>{{"NEWS.ASC", "new ascii\r\n"},
                                                         {"NEWS.ANS", "old ansi\r\n"}}));
  EXPECT_EQ(publishing.asked_in_place, Names{"NEWS.ANS"});
  EXPECT_NE(console_text(status).find("web edition failed"), std::string::npos)
      << console_text(status);
  EXPECT_FALSE(publishing.files.content("NEWSTEMP.ASC").has_value());
}

}  // namespace
}  // namespace kovran
