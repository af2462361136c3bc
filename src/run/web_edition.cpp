#include "run/web_edition.h"

#include <string>

#include "bulletin/publishing.h"
#include "run/article_commands.h"

namespace kovran {

Status write_web_edition(Newspaper& paper, FileSystem& files, Console& console) {
  const auto made_from = [&](const Bulletin& bulletin) -> const WebFile& {
    return bulletin.kind == Kind::ansi ? paper.web.page : paper.web.feed;
  };
  return publish_web_edition(
      paper, files,
      [&](const Bulletin& bulletin) -> Result<std::unique_ptr<ReadableFile>> {
        // Through the folder the command holds, not by its name again.
        Result<std::unique_ptr<ReadableFile>> file =
            bulletin.place.folder ? open_bulletin_at(bulletin.place, bulletin.pathname)
                                  : Result<std::unique_ptr<ReadableFile>>(bulletin.unresolved);
        if (file.ok() || !file.status().is_not_found()) return file;
        progress(console, "No " + bulletin.pathname + ": " + made_from(bulletin).pathname +
                              " stays as it is.\n");
        return std::unique_ptr<ReadableFile>();
      },
      console);
}

}  // namespace kovran
