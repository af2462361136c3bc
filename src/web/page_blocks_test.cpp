#include "web/page_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "web/test_page.h"

namespace kovran {
namespace {

using testing::AnsiBulletin;
using testing::kHeaderLine;
using testing::kPageColors;
using testing::page_of_file;

// Made in blocks on other threads, the page is the one made on one thread,
// wherever the blocks end: after a colour left on by the article before,
// between two articles of one anchor, within a line longer than a block,
// after a Ctrl-Z, before a last line without its line end, between an
// article's start and its first row.
TEST(WebPage, IsTheSameMadeInBlocksOnOtherThreads) {
  const BarStyle plain_bar = select_bar_style(1);
  const BarStyle bar = select_bar_style(2);
  AnsiBulletin steady;
  steady.text = "\x1b[2J\r\n" + kHeaderLine + "\r\n\r\n";
  for (int i = 0; i < 40; ++i) {
    steady.article(i % 2 == 0 ? bar : plain_bar, "News " + std::to_string(i / 3), "12/20/26",
                   "09:00",
                   "Line one.\r\n" + std::string(kPageColors.article_colors) + "Line two.");
  }
  AnsiBulletin odd = steady;
  odd.article(bar, "Blink", "12/19/26", "08:00", "\x1b[5;31mStill blinking at the end");
  odd.article(bar, "After", "12/19/26", "08:00", "Text\x1b[3C moved\rback\nLF only\x1b[");
  odd.article(bar, "Same", "12/18/26", "08:00", "One.");
  odd.article(bar, "Same", "12/18/26", "08:00", "Two.");
  odd.article(bar, "Same", "12/18/26", "08:00", "Three.");
  odd.text +=
      std::string(300, '\xDB') + "\r\n" + std::string(kPageColors.article_colors) + "\x05\x10\r\n";
  odd.article(bar, "Long", "12/17/26", "08:00", std::string(5000, 'w'));
  // After a line feed alone the bar fills the row to its end: the article,
  // and its drawn first row, start with the next line.
  odd.text += "x\n";
  odd.article(bar, "Pending", "12/17/26", "08:00", "Its bar's row comes after a line end.");
  odd.text += "no line end";
  AnsiBulletin unended = steady;
  unended.text += std::string(kPageColors.article_colors) + "last words without a line end";
  AnsiBulletin stopped = odd;
  stopped.text.insert(stopped.text.find("Three."), "\x1a");
  for (const auto& [name, text] :
       {std::pair{"steady", steady.text}, std::pair{"odd", odd.text},
        std::pair{"unended", unended.text}, std::pair{"Ctrl-Z", stopped.text},
        std::pair{"empty", std::string()}}) {
    SCOPED_TRACE(name);
    const std::string one_thread = page_of_file(text, PageWork{0, 0});
    ASSERT_NE(one_thread.find("</html>"), std::string::npos);
    for (const std::size_t block_size : {16, 64, 200, 1000, 4096}) {
      for (const int workers : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "blocks of " << block_size << ", " << workers);
        EXPECT_EQ(page_of_file(text, PageWork{block_size, workers}), one_thread);
      }
    }
  }
}

}  // namespace
}  // namespace kovran
