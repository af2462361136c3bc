#include "run/article_commands.h"

#include <algorithm>
#include <optional>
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

// Adds the articles of the bulletin at `path`, of `kind`, to `index`.
Status index_articles(ReadableFile& bulletin, const std::string& path, Kind kind,
                      const LocalTime& today, std::string_view more_prompt_code,
                      NewspaperIndex& index) {
  const Status read =
      scan_articles(bulletin, kind, today, more_prompt_code, [&](const ArticleEntry& entry) {
        index.add(kind, entry.id);
        return true;
      });
  if (!read.ok()) return file_error("read", path, read);
  return Status();
}

// The bulletin read again from the top, as a source of its articles.
struct SecondReading {
  std::unique_ptr<ReadableFile> file;
  std::unique_ptr<ScannedArticles> articles;
};

Result<SecondReading> read_again(ReadableFile& bulletin, const std::string& path, Kind kind,
                                 const LocalTime& today, std::string_view more_prompt_code) {
  Result<std::unique_ptr<ReadableFile>> again = bulletin.read_again();
  if (!again.ok()) return file_error("read", path, again.status());
  SecondReading reading;
  reading.file = std::move(again.value());
  reading.articles =
      std::make_unique<ScannedArticles>(*reading.file, kind, today, more_prompt_code, path);
  return reading;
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
  const Settings settings =
      read_configuration(bytes.value(), [](const std::string&) { return true; }).settings;
  const LocalTime today = clock.now();

  // A bulletin that is there but cannot be read is not passed over: without
  // its articles the numbers would not be the ones --remove takes. The
  // articles are paired off first, then read again to be listed, so that
  // no article's text is held.
  NewspaperIndex index;
  const struct {
    const std::string& path;
    Kind kind;
  } bulletins[] = {{settings.ascii_pathname, Kind::ascii}, {settings.ansi_pathname, Kind::ansi}};
  std::unique_ptr<ReadableFile> opened[2];
  for (int i = 0; i < 2; ++i) {
    Result<std::unique_ptr<ReadableFile>> file = open_bulletin(files, bulletins[i].path);
    if (!file.ok() && !file.status().is_not_found()) return fail(file.status());
    if (!file.ok()) continue;
    opened[i] = std::move(file.value());
    const Status read = index_articles(*opened[i], bulletins[i].path, bulletins[i].kind, today,
                                       settings.more_prompt_code, index);
    if (!read.ok()) return fail(read);
  }
  const bool ascii = opened[0] != nullptr;
  const bool ansi = opened[1] != nullptr;
  if (!ascii && !ansi) {
    console.write("Neither " + settings.ascii_pathname + " nor " + settings.ansi_pathname +
                  " exists: there are no articles.\n");
    console.flush();
    return 0;
  }
  index.pair_off();
  std::optional<SecondReading> again[2];
  for (int i = 0; i < 2; ++i) {
    if (!opened[i]) continue;
    Result<SecondReading> reading = read_again(*opened[i], bulletins[i].path, bulletins[i].kind,
                                               today, settings.more_prompt_code);
    if (!reading.ok()) return fail(reading.status());
    again[i] = std::move(reading.value());
  }

  // The column that tells the bulletins apart is shown only where they differ.
  const bool holders = ascii && ansi && !index.in_step();
  const std::string& path = ascii ? settings.ascii_pathname : settings.ansi_pathname;
  console.write("Articles in " + path + (holders ? " and " + settings.ansi_pathname : "") +
                ", newest first:\n");
  const Status walked =
      index.walk(ascii ? again[0]->articles.get() : nullptr,
                 ansi ? again[1]->articles.get() : nullptr, [&](const NewspaperEntry& entry) {
                   console.write_cp437(listing_line(entry, holders));
                   console.write("\n");
                   return true;
                 });
  if (!walked.ok()) return fail(walked);
  if (index.count() == 0) console.write(path + " holds no articles.\n");
  console.flush();
  return 0;
}

namespace {

// Article `number` of the newspaper, named `shown` in messages, to remove
// or, with `replacing`, to replace; a number below 1 names none.
Result<Removal> find_article(const Newspaper& paper, int number, const std::string& shown,
                             const LocalTime& today, bool replacing) {
  const std::string wanted = "article " + shown;
  for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (!bulletin->old && !bulletin->publishable) {
      // There, but it could not be read.
      return Status::error(
          std::string(replacing ? "Nothing was replaced: " : "Nothing was removed: ") +
          bulletin->pathname + " cannot be read, so the articles cannot be numbered.\n");
    }
  }
  if (!paper.ascii.old && !paper.ansi.old) {
    return Status::error("There is no " + wanted + (replacing ? " to replace" : " to remove") +
                         ": there is no bulletin to take it from.\n");
  }
  NewspaperIndex index;
  std::optional<SecondReading> again[2];
  for (const Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
    if (!bulletin->old) continue;
    const std::string& path = bulletin->pathname;
    const int i = bulletin->kind == Kind::ascii ? 0 : 1;
    // The file the run carries over, not what has its name by now; read
    // once to pair the articles off and once more to find the one.
    for (int reading = 0; reading < 2; ++reading) {
      Result<SecondReading> read =
          read_again(*bulletin->old, path, bulletin->kind, today, paper.more_prompt_code);
      if (!read.ok()) return read.status();
      if (reading == 1) {
        again[i] = std::move(read.value());
        break;
      }
      if (Status status = index_articles(*read.value().file, path, bulletin->kind, today,
                                         paper.more_prompt_code, index);
          !status.ok()) {
        return status;
      }
    }
  }
  index.pair_off();
  const std::size_t count = index.count();
  if (number < 1 || static_cast<std::size_t>(number) > count) {
    const std::string& path = paper.ascii.old ? paper.ascii.pathname : paper.ansi.pathname;
    if (paper.ascii.old && paper.ansi.old && !index.in_step()) {
      return Status::error("There is no " + wanted + " in " + path + " and " + paper.ansi.pathname +
                           ": together they hold " + count_of_articles(count) + ".\n");
    }
    return Status::error("There is no " + wanted + " in " + path + ": it holds " +
                         count_of_articles(count) + ".\n");
  }
  Removal removal;
  removal.replacing = replacing;
  // A replacement that one bulletin holds alone also takes the place of
  // the article of the same stamp that the other holds alone among the
  // same neighbours, when there is exactly one: the two are one posting
  // that a run stopped halfway through mending, and the same command then
  // finishes it. The articles that one bulletin holds alone are gathered
  // from the last article both hold to the next.
  std::vector<NewspaperEntry> alone;
  bool found = false;
  const Status walked =
      index.walk(again[0] ? again[0]->articles.get() : nullptr,
                 again[1] ? again[1]->articles.get() : nullptr, [&](const NewspaperEntry& entry) {
                   if (entry.number == number) {
                     removal.article = entry;
                     found = true;
                     if (!replacing || entry.in_both()) return false;
                   } else if (replacing && !entry.in_both()) {
                     alone.push_back(entry);
                   }
                   if (!entry.in_both()) return true;
                   if (found) return false;
                   alone.clear();
                   return true;
                 });
  if (!walked.ok()) return walked;
  if (replacing && !removal.article.in_both()) {
    const NewspaperEntry& article = removal.article;
    const bool in_ascii = article.ascii_number != 0;
    const NewspaperEntry* twin = nullptr;
    int twins = 0;
    for (const NewspaperEntry& other : alone) {
      if ((other.ascii_number != 0) == in_ascii) continue;
      if (other.id.date != article.id.date || other.id.time != article.id.time) continue;
      twin = &other;
      ++twins;
    }
    if (twins == 1) {
      (in_ascii ? removal.article.ansi_number : removal.article.ascii_number) =
          in_ascii ? twin->ansi_number : twin->ascii_number;
      removal.twin_id = twin->id;
      removal.twin_kind = in_ascii ? Kind::ansi : Kind::ascii;
    }
  }
  return removal;
}

}  // namespace

Result<Removal> find_removal(const Newspaper& paper, int number, const LocalTime& today) {
  return find_article(paper, number, std::to_string(number), today, false);
}

Result<Removal> find_replacement(const Newspaper& paper, const std::string& number,
                                 const LocalTime& today) {
  // Plain decimal digits, at most nine of them; anything else names no
  // article.
  int value = 0;
  const bool digits =
      !number.empty() && number.size() <= 9 &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) value = std::stoi(number);
  return find_article(paper, value, number.empty() ? "''" : printable(number), today, true);
}

void report_removal(const Removal& removal, const Newspaper& paper, Console& console) {
  const NewspaperEntry& article = removal.article;
  // Not by the twin that a replacement takes along.
  const bool in_ascii =
      article.ascii_number != 0 && !(removal.twin_id && removal.twin_kind == Kind::ascii);
  const std::string& path = in_ascii ? paper.ascii.pathname : paper.ansi.pathname;
  progress(console, std::string(removal.replacing ? "Replacing" : "Removing") + " article " +
                        std::to_string(article.number) + " of " + path + ", posted " +
                        posting_stamp(article.id) + ": ");
  console.write_cp437(printable(article.id.headline));
  console.write("\n");
}

void report_replaced(const Removal& removal, Console& console) {
  progress(console, "Replaced article " + std::to_string(removal.article.number) + ", posted " +
                        posting_stamp(removal.article.id) + ".\n");
}

}  // namespace kovran
