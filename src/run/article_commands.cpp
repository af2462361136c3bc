#include "run/article_commands.h"

#include <optional>
#include <string>

#include "bulletin/file_error.h"
#include "run/config.h"

namespace kovran {

Result<std::unique_ptr<ReadableFile>> open_bulletin_at(const Place& place,
                                                       const std::string& path) {
  Result<FileInfo> info = place.folder->look(place.name);
  if (info.status().is_not_found()) return info.status();
  if (!info.ok()) return file_error("read", path, info.status());
  if (!info.value().is_regular) return file_error("read", path);
  Result<std::unique_ptr<ReadableFile>> file = place.folder->open_for_reading(place.name);
  if (!file.ok()) return file_error("read", path, file.status());
  return file;
}

Result<std::unique_ptr<ReadableFile>> open_bulletin(FileSystem& files, const std::string& path) {
  Result<Place> place = resolve_path(files, path);
  if (place.status().is_not_found()) return place.status();
  if (!place.ok()) return file_error("read", path, place.status());
  return open_bulletin_at(place.value(), path);
}

int list_articles(FileSystem& files, Clock& clock, Console& console) {
  const auto fail = [&](const Status& status) {
    console.alert(console_text(status));
    console.flush();
    return 1;
  };
  // Its warnings are the business of a run and of --check.
  Result<std::string> bytes = read_config_file(files);
  if (!bytes.ok()) return fail(bytes.status());
  const Settings settings =
      read_configuration(bytes.value(), [](const std::string&) { return true; }).settings;
  const LocalTime today = clock.now();

  std::string path = settings.ascii_pathname;
  Kind kind = Kind::ascii;
  Result<std::unique_ptr<ReadableFile>> bulletin = open_bulletin(files, path);
  if (bulletin.status().is_not_found()) {
    path = settings.ansi_pathname;
    kind = Kind::ansi;
    bulletin = open_bulletin(files, path);
  }
  if (bulletin.status().is_not_found()) {
    console.write("Neither " + settings.ascii_pathname + " nor " + path +
                  " exists: there are no articles.\n");
    console.flush();
    return 0;
  }
  if (!bulletin.ok()) return fail(bulletin.status());

  console.write("Articles in " + path + ", newest first:\n");
  int count = 0;
  const Status read = scan_articles(*bulletin.value(), kind, today, [&](const ArticleEntry& entry) {
    console.write_cp437(listing_line(entry));
    console.write("\n");
    ++count;
    return true;
  });
  if (!read.ok()) return fail(file_error("read", path, read));
  if (count == 0) console.write(path + " holds no articles.\n");
  console.flush();
  return 0;
}

const Bulletin* listed_bulletin(const Newspaper& paper) {
  if (paper.ascii.old) return &paper.ascii;
  // Not there, rather than there but unreadable.
  if (paper.ascii.publishable && paper.ansi.old) return &paper.ansi;
  return nullptr;
}

Result<Removal> find_removal(FileSystem& files, const Newspaper& paper, int number,
                             const LocalTime& today) {
  const Bulletin* listed = listed_bulletin(paper);
  if (listed == nullptr) {
    return Status::error("There is no article " + std::to_string(number) +
                         " to remove: there is no bulletin to take it from.\n");
  }
  Result<std::unique_ptr<ReadableFile>> file =
      listed->place.folder ? open_bulletin_at(listed->place, listed->pathname)
                           : open_bulletin(files, listed->pathname);
  if (!file.ok()) {
    if (file.status().is_not_found()) return file_error("read", listed->pathname);
    return file.status();
  }
  std::optional<ArticleEntry> found;
  int count = 0;
  const Status read =
      scan_articles(*file.value(), listed->kind, today, [&](const ArticleEntry& entry) {
        count = entry.number;
        if (entry.number != number) return true;
        found = entry;
        return false;
      });
  if (!read.ok()) return file_error("read", listed->pathname, read);
  if (!found) {
    return Status::error("There is no article " + std::to_string(number) + " in " +
                         listed->pathname + ": it holds " + std::to_string(count) +
                         (count == 1 ? " article.\n" : " articles.\n"));
  }
  Removal removal;
  removal.listed = listed->kind;
  removal.number = number;
  removal.id = found->id;
  return removal;
}

void report_removal(const Removal& removal, const std::string& pathname, Console& console) {
  progress(console, "Removing article " + std::to_string(removal.number) + " of " + pathname +
                        ", posted " + posting_stamp(removal.id) + ": ");
  console.write_cp437(printable(removal.id.headline));
  console.write("\n");
}

}  // namespace kovran
