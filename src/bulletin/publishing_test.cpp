#include "bulletin/publishing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/file_error.h"
#include "bulletin/test_paper.h"
#include "test.h"

namespace kovran {
namespace {

using testing::kArticleColors;

using Names = std::vector<std::string>;

// A run whose NEWSTEMP files hold `ascii` and `ansi` so far.
struct Publishing : testing::PaperWithTemps {
  Publishing(const std::string& ascii, const std::string& ansi) {
    paper.ascii.temp->write(ascii);
    paper.ansi.temp->write(ansi);
  }
};

TEST(PlaceMorePrompt, AppendsThePromptLineOnlyWhenConfigured) {
  for (bool more_prompt : {true, false}) {
    SCOPED_TRACE(more_prompt);
    Publishing publishing("body\n", std::string(kArticleColors) + "body\n");
    place_more_prompt(publishing.paper, more_prompt);
    publishing.close_temps();
    const std::string ascii_tail = more_prompt ? "\x05\x10\r\n" : "";
    const std::string ansi_tail = more_prompt ? std::string(kArticleColors) + "\x05\x10\r\n" : "";
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ASC"), "body\r\n" + ascii_tail);
    EXPECT_EQ(publishing.files.content("NEWSTEMP.ANS"),
              std::string(kArticleColors) + "body\r\n" + ansi_tail);
  }
}

TEST(CopyAndDelete, PublishesBothAndRemovesTheTemporaryFiles) {
  Publishing publishing(std::string("new ascii\n\x1A\0end\n", 16), "\x1b[0;37;40mnew ansi\n");
  publishing.files.add_file("NEWS.ASC", "old ascii\r\n");  // the ANSI one is a first
  ASSERT_OK(copy_and_delete(publishing.paper, publishing.files, publishing.console));
  EXPECT_EQ(publishing.console.output,
            " \xFE Copying complete newspaper and Deleting temporary files\n");
  EXPECT_EQ(publishing.files.content("NEWS.ASC"), std::string("new ascii\r\n\x1A\0end\r\n", 18));
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "\x1b[0;37;40mnew ansi\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS", "NEWS.ASC"}));
}

TEST(CopyAndDelete, KeepsTheOldBulletinThatIsNotPublishable) {
  for (Kind spoiled : {Kind::ascii, Kind::ansi}) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.add_file("NEWS.ANS", "old ansi\r\n");
    (spoiled == Kind::ascii ? publishing.paper.ascii : publishing.paper.ansi).publishable = false;
    const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
    const bool ascii_spoiled = spoiled == Kind::ascii;
    EXPECT_EQ(status.message(), std::string("File Error: Error occured trying to write ") +
                                    (ascii_spoiled ? "NEWS.ASC" : "NEWS.ANS") + "!\n");
    EXPECT_EQ(publishing.files.content("NEWS.ASC"),
              ascii_spoiled ? "old ascii\r\n" : "new ascii\r\n");
    EXPECT_EQ(publishing.files.content("NEWS.ANS"),
              ascii_spoiled ? "new ansi\r\n" : "old ansi\r\n");
    EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS", "NEWS.ASC"}));
  }
}

TEST(CopyAndDelete, ReportsABulletinInAMissingFolderAndPublishesTheOther) {
  Publishing publishing("new ascii\n", "new ansi\n");
  publishing.paper.ascii.pathname = "gone/NEWS.ASC";
  const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
  EXPECT_EQ(status.message(), "File Error: Error occured trying to write gone/NEWS.ASC!\n");
  EXPECT_EQ(publishing.files.content("NEWS.ANS"), "new ansi\r\n");
  EXPECT_EQ(publishing.files.file_names(), (Names{"NEWS.ANS"}));
}

TEST(CopyAndDelete, NamesTheReplacementThatCannotBeRemovedAfterAFailedRename) {
  // Every operation from k on fails; at one k the rename fails first and
  // the removal of the replacement after it.
  bool named = false;
  for (long k = 1; k < 100 && !named; ++k) {
    Publishing publishing("new ascii\n", "new ansi\n");
    publishing.files.add_file("NEWS.ASC", "old ascii\r\n");
    publishing.files.fail_from(publishing.files.operation_count() + k, true);
    const Status status = copy_and_delete(publishing.paper, publishing.files, publishing.console);
    named = console_text(status).find(
                "File Error: Error occured trying to write NEWS.ASC!\n"
                "   (Input/output error)\n"
                "File Error: Error occured trying to delete NEWS.ASC.kovran-new!\n"
                "   (Input/output error)\n") != std::string::npos;
    EXPECT_EQ(publishing.files.content("NEWS.ASC"), "old ascii\r\n");
  }
  EXPECT_TRUE(named);
}

}  // namespace
}  // namespace kovran
