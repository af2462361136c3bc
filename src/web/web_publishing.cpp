/*
 * Gives the page and the feed a common title, run time and more prompt code, and hands
 * publish_web_file() a callback that writes each from its bulletin. The page goes first, and the
 * feed is tried whatever became of it, with both outcomes combined in the status returned.
 */
#include "web/web_publishing.h"

#include <string>
#include <utility>

#include "platform/path.h"
#include "web/atom_feed.h"
#include "web/web_page.h"
#include "web/web_text.h"

namespace kovran {

std::string feed_link(const WebEdition& web) {
  if (!web.feed.made()) return std::string();
  const std::string name = file_name_of(web.feed.pathname);
  // Where the feed says it is served.
  if (is_web_address(web.web_address)) return address_of(web.web_address, name);
  // Normal forms are compared so that "news.html" and "./n:ws.atom" count as being in one folder.
  // The link is then "n%3Aws.atom", since a bare colon would make "n" read as a URL scheme.
  if (normal_form(directory_of(web.page.pathname)) ==
      normal_form(directory_of(web.feed.pathname))) {
    return file_address(name);
  }
  return std::string();
}

Status publish_web_edition(Newspaper& paper, FileSystem& files, const WebSource& open,
                           Console& console) {
  WebEdition& web = paper.web;
  // For "  Night Owl " this is 2 and the last non-blank is at 10, so 10 + 1 - 2 = 9 characters are
  // kept. A blank name gives npos, which substr() would throw on, hence the test before it.
  const std::size_t named = web.board_name.find_first_not_of(" \t");
  std::string title = named == std::string::npos
                          ? std::string()
                          : display_text(web.board_name.substr(
                                named, web.board_name.find_last_not_of(" \t") + 1 - named));
  if (title.empty()) title = "News";
  const LocalTime today = web.run_time;
  Status status;
  if (web.page.made()) {
    PageHead head(title, feed_link(web));
    head.more_prompt_code = paper.more_prompt_code;
    status = publish_web_file(
        files, web.page, paper.ansi, open,
        [&](ReadableFile& bulletin, const TextSink& sink) {
          return write_web_page(bulletin, today, head, sink);
        },
        console);
  }
  if (web.feed.made()) {
    // The feed's own address and the page's stay empty unless there is a web address to build them
    // from.
    FeedHead head{title, std::string(), std::string(), today, paper.more_prompt_code};
    if (is_web_address(web.web_address)) {
      head.self = address_of(web.web_address, file_name_of(web.feed.pathname));
      if (web.page.made()) head.page = address_of(web.web_address, file_name_of(web.page.pathname));
    }
    // Without an offset function the run's local times are taken as UTC.
    const UtcOffset offset = web.utc_offset ? web.utc_offset : [](const LocalTime&) { return 0; };
    status = combine(std::move(status), publish_web_file(
                                            files, web.feed, paper.ascii, open,
                                            [&](ReadableFile& bulletin, const TextSink& sink) {
                                              return write_atom_feed(bulletin, today, head, offset,
                                                                     sink);
                                            },
                                            console));
  }
  return status;
}

}  // namespace kovran
