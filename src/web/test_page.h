// Test support for the web page's tests: a day to make pages on, the
// sample's colours, an ANSI bulletin as a run writes it, and its page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bulletin/layout.h"
#include "platform/memory_env.h"
#include "style/bar_style.h"
#include "test.h"
#include "web/web_page.h"

namespace kovran::testing {

inline const LocalTime kPageDay{2026, 12, 21, 10, 7, 0};
inline const ColorSequences kPageColors{"\x1b[1;36;44m", "\x1b[1;37;44m", "\x1b[1;33;44m",
                                        "\x1b[0;37;40m"};

// A bulletin as a run writes it: header, articles and the more prompt.
struct AnsiBulletin {
  std::string text;

  void article(const BarStyle& bar, std::string_view headline, std::string_view date,
               std::string_view time, std::string_view body) {
    text += compose_bar_line(Kind::ansi, bar, kPageColors, headline, date, time,
                             kDefaultMorePromptCode) +
            "\r\n\r\n";
    text += std::string(kPageColors.article_colors) + std::string(body) + "\r\n\r\n";
  }
};

inline std::string page_of_file(const std::string& bulletin,
                                const PageWork& work = default_page_work()) {
  MemoryFileSystem files;
  files.add_file("NEWS.ANS", bulletin);
  std::unique_ptr<ReadableFile> file = std::move(files.open_for_reading("NEWS.ANS").value());
  std::string page;
  EXPECT_OK(write_web_page(
      *file, kPageDay, PageHead("Board"), [&](std::string_view t) { page += t; }, work));
  return page;
}

}  // namespace kovran::testing
