/*
 * Opens the ASCII and ANSI bulletins, scans each for its articles and joins the two lists into one
 * numbered newspaper, either to print it or to pick one article by number. list_articles() opens
 * the files by the paths in the configuration, while find_removal() rereads files that the run
 * already holds open. Both go through read_articles() and newspaper_articles(), so that they
 * number alike. A missing bulletin is tolerated when the other is there; one that cannot be read
 * ends the work.
 */
#include "run/article_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bulletin/file_error.h"
#include "run/config.h"

namespace kovran {

Result<std::unique_ptr<ReadableFile>> open_bulletin_at(const Place& place,
                                                       const std::string& path) {
  // The look comes before the open, so that a name already held by a FIFO or a folder is refused
  // without being opened.
  Result<FileInfo> info = place.folder->look(place.name);
  if (info.status().is_not_found()) return info.status();
  if (!info.ok()) return file_error("read", path, info.status());
  if (!info.value().is_regular()) return file_error("read", path);
  Result<std::unique_ptr<ReadableFile>> file = place.folder->open_for_reading(place.name);
  if (!file.ok()) return file_error("read", path, file.status());
  // What was opened is judged too: someone who may write in the folder can
  // have put a pipe, whose reading would wait for ever, under the name
  // since the look.
  Result<FileInfo> opened = file.value()->info();
  if (!opened.ok()) return file_error("read", path, opened.status());
  if (!opened.value().is_regular()) return file_error("read", path);
  return file;
}

Result<std::unique_ptr<ReadableFile>> open_bulletin(FileSystem& files, const std::string& path) {
  Result<Place> place = resolve_path(files, path);
  if (place.status().is_not_found()) return place.status();
  if (!place.ok()) return file_error("read", path, place.status());
  return open_bulletin_at(place.value(), path);
}

namespace {

// The articles of the bulletin at `path` that `opened` gives; not_found
// when there is none.
Result<std::vector<ArticleEntry>> read_articles(Result<std::unique_ptr<ReadableFile>> opened,
                                                const std::string& path, Kind kind,
                                                const LocalTime& today) {
  // Hands on the status of the failed open as it is, not_found included, so that list_articles()
  // can still tell an absent bulletin from one it cannot read.
  if (!opened.ok()) return opened.status();
  std::vector<ArticleEntry> articles;
  const Status read = scan_articles(*opened.value(), kind, today, [&](const ArticleEntry& entry) {
    articles.push_back(entry);
    return true;
  });
  if (!read.ok()) return file_error("read", path, read);
  return articles;
}

// True for an empty list as well, so two bulletins without articles count as in step and are
// listed without the extra column.
bool in_step(const std::vector<NewspaperEntry>& articles) {
  return std::all_of(articles.begin(), articles.end(),
                     [](const NewspaperEntry& entry) { return entry.in_both(); });
}

std::string count_of_articles(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " article" : " articles");
}

}  // namespace

int list_articles(FileSystem& files, Clock& clock, Console& console) {
  const auto fail = [&](const Status& status) {
    console.alert(console_text(status));
    console.flush();
    return 1;
  };
  // Its warnings are the business of a run and of --check. Only looking,
  // it reads no pipe (see --check).
  Result<std::string> bytes = read_config_file(files, false);
  if (!bytes.ok()) return fail(bytes.status());
  // Answers that every folder exists, which spares looking them up: only the settings are kept,
  // and the warnings are dropped.
  const Settings settings =
      read_configuration(bytes.value(), [](const std::string&) { return true; }).settings;
  // One reading of the clock serves both scans, so that both bulletins are judged against the same
  // day even if midnight passes in between.
  const LocalTime today = clock.now();

  // A bulletin that is there but cannot be read is not passed over: without
  // its articles the numbers would not be the ones --remove takes.
  Result<std::vector<ArticleEntry>> ascii = read_articles(
      open_bulletin(files, settings.ascii_pathname), settings.ascii_pathname, Kind::ascii, today);
  if (!ascii.ok() && !ascii.status().is_not_found()) return fail(ascii.status());
  Result<std::vector<ArticleEntry>> ansi = read_articles(
      open_bulletin(files, settings.ansi_pathname), settings.ansi_pathname, Kind::ansi, today);
  if (!ansi.ok() && !ansi.status().is_not_found()) return fail(ansi.status());
  // Both are not_found here, as other failures have returned above. Having no bulletin is a plain
  // answer, not an error, hence the exit status 0.
  if (!ascii.ok() && !ansi.ok()) {
    console.write("Neither " + settings.ascii_pathname + " nor " + settings.ansi_pathname +
                  " exists: there are no articles.\n");
    console.flush();
    return 0;
  }

  const std::vector<ArticleEntry> none;
  const std::vector<NewspaperEntry> articles =
      newspaper_articles(ascii.ok() ? ascii.value() : none, ansi.ok() ? ansi.value() : none);
  // The column that tells the bulletins apart is shown only where they differ.
  const bool holders = ascii.ok() && ansi.ok() && !in_step(articles);
  // The ASCII bulletin is named where it exists, and speaks for both while they are in step; the
  // heading adds the ANSI name only along with the column.
  const std::string& path = ascii.ok() ? settings.ascii_pathname : settings.ansi_pathname;
  console.write("Articles in " + path + (holders ? " and " + settings.ansi_pathname : "") +
                ", newest first:\n");
  for (const NewspaperEntry& entry : articles) {
    // The line carries headline bytes as the bulletin has them, such as 0x82 for é, so it goes out
    // as CP437, unlike the text around it.
    console.write_cp437(listing_line(entry, holders));
    console.write("\n");
  }
  if (articles.empty()) console.write(path + " holds no articles.\n");
  console.flush();
  return 0;
}

Result<Removal> find_removal(const Newspaper& paper, int number, const LocalTime& today) {
  const std::string wanted = "article " + std::to_string(number);
  for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    // An absent bulletin has no `old` either but stays publishable, so it passes here; it takes
    // both conditions to tell the two apart.
    if (!bulletin->old && !bulletin->publishable) {
      // There, but it could not be read.
      return Status::error("Nothing was removed: " + bulletin->pathname +
                           " cannot be read, so the articles cannot be numbered.\n");
    }
  }
  if (!paper.ascii.old && !paper.ansi.old) {
    return Status::error("There is no " + wanted +
                         " to remove: there is no bulletin to take it from.\n");
  }
  // Index 0 is ASCII and 1 is ANSI; a bulletin that does not exist leaves its list empty.
  std::vector<ArticleEntry> read[2];
  for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (!bulletin->old) continue;
    const std::string& path = bulletin->pathname;
    // The file the run carries over, not what has its name by now.
    Result<std::unique_ptr<ReadableFile>> again = bulletin->old->read_again();
    if (!again.ok()) return file_error("read", path, again.status());
    Result<std::vector<ArticleEntry>> articles =
        read_articles(std::move(again), path, bulletin->kind, today);
    if (!articles.ok()) return articles.status();
    read[bulletin->kind == Kind::ascii ? 0 : 1] = std::move(articles.value());
  }
  const std::vector<NewspaperEntry> articles = newspaper_articles(read[0], read[1]);
  // Numbers start at 1. Without the first test 0 would pass the second, and the index below would
  // wrap round. An empty list refuses every number.
  if (number < 1 || static_cast<std::size_t>(number) > articles.size()) {
    const std::string& path = paper.ascii.old ? paper.ascii.pathname : paper.ansi.pathname;
    // Both names are given only where the bulletins differ. With the same two articles in each,
    // number 3 is answered with NEWS.ASC alone, which "holds 2 articles".
    if (paper.ascii.old && paper.ansi.old && !in_step(articles)) {
      return Status::error("There is no " + wanted + " in " + path + " and " + paper.ansi.pathname +
                           ": together they hold " + count_of_articles(articles.size()) + ".\n");
    }
    return Status::error("There is no " + wanted + " in " + path + ": it holds " +
                         count_of_articles(articles.size()) + ".\n");
  }
  Removal removal;
  removal.article = articles[static_cast<std::size_t>(number) - 1];
  return removal;
}

void report_removal(const Removal& removal, const Newspaper& paper, Console& console) {
  const NewspaperEntry& article = removal.article;
  // ascii_number is 0 for an article that the ASCII bulletin lacks. The number printed is the
  // newspaper's, which can differ from the article's place in the file named.
  const std::string& path = article.ascii_number != 0 ? paper.ascii.pathname : paper.ansi.pathname;
  progress(console, "Removing article " + std::to_string(article.number) + " of " + path +
                        ", posted " + posting_stamp(article.id) + ": ");
  console.write_cp437(printable(article.id.headline));
  console.write("\n");
}

}  // namespace kovran
