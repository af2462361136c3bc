/*
 * Supplies the web publisher with a callback that opens a bulletin on disk, keeping one that is
 * absent apart from one that fails to open.
 */
#include "run/web_edition.h"

#include <string>

#include "run/article_commands.h"
#include "web/web_publishing.h"

namespace kovran {

WebSource bulletin_in_place(const Newspaper& paper, Console& console) {
  // Captures by reference: the paper and the console must outlive the returned source.
  return [&paper, &console](const Bulletin& bulletin) -> Result<std::unique_ptr<ReadableFile>> {
    // Through the folder the command holds, not by its name again.
    Result<std::unique_ptr<ReadableFile>> file =
        bulletin.place.folder ? open_bulletin_at(bulletin.place, bulletin.pathname)
                              : Result<std::unique_ptr<ReadableFile>>(bulletin.unresolved);
    if (file.ok() || !file.status().is_not_found()) return file;
    const WebFile& made = bulletin.kind == Kind::ansi ? paper.web.page : paper.web.feed;
    progress(console, "No " + bulletin.pathname + ": " + made.pathname + " stays as it is.\n");
    // An ok result holding null means no bulletin; other open errors were returned above as
    // failures.
    return std::unique_ptr<ReadableFile>();
  };
}

Status write_web_edition(Newspaper& paper, FileSystem& files, Console& console) {
  return publish_web_edition(paper, files, bulletin_in_place(paper, console), console);
}

}  // namespace kovran
