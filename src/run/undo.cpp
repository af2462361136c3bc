#include "run/undo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/article_index.h"
#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "platform/replace_file.h"
#include "run/article_commands.h"
#include "run/input_file.h"
#include "run/web_edition.h"

namespace kovran {
namespace {

// The articles of a bulletin, as both bulletins of one run hold them.
using News = std::vector<ArticleId>;

// One bulletin to put back: where it is, and the version kept beside it.
struct PutBack {
  const Bulletin* bulletin;
  std::string old_version;  // in the bulletin's folder
  bool bulletin_there;      // else the kept version only takes its name
  FileInfo kept;            // the kept version as it was judged, opened
  News kept_news;           // what it holds
};

// Swaps the bulletin with its kept version, or moves the kept version in
// where the bulletin is gone; done twice, it changes nothing.
Status swap_back(FileSystem& files, const PutBack& step, bool again) {
  Folder& folder = *step.bulletin->place.folder;
  const std::string& name = step.bulletin->place.name;
  if (step.bulletin_there) {
    return swap_files(files, folder, name, step.old_version, replacement_name(name));
  }
  return again ? folder.rename(name, step.old_version) : folder.rename(step.old_version, name);
}

// Whether the bulletin's name holds the kept version that was judged, now
// that it has been swapped in.
Status check_swapped_in(const PutBack& step) {
  Result<FileInfo> now = step.bulletin->place.folder->look(step.bulletin->place.name);
  if (!now.ok()) return now.status();
  if (!same_file(now.value(), step.kept)) return Status::error("", kSwappedMeanwhile);
  return Status();
}

// What stands at `name` in `folder`, when it is a file or nothing.
Result<std::optional<FileInfo>> file_there(Folder& folder, const std::string& name,
                                           const std::string& path) {
  Result<FileInfo> info = folder.look(name);
  if (info.status().is_not_found()) return std::optional<FileInfo>();
  if (!info.ok()) return file_error("open", path, info.status());
  // Only what a run kept is put in place: a link that someone made there
  // is not followed into the bulletin's name.
  if (info.value().is_link) {
    return Status::error(file_error_text("open", path), "is a symbolic link, not a file");
  }
  if (!info.value().is_regular()) {
    return Status::error(file_error_text("open", path), not_a_file_reason(info.value().type));
  }
  return std::optional<FileInfo>(info.value());
}

// Why `kept`, opened, is no version that a run kept of the bulletin
// `bulletin` (nothing where it is gone) in `holder`; nothing when it is.
// A run keeps the file it replaces, or a copy with its owner and mode: a
// regular file with one name, beside the bulletin's, of the user running
// or the bulletin's owner (the folder's where the bulletin is gone), that
// no one else may write. Anything else may have been planted to be
// published: a second name of a file that its owner never meant to be
// shown, or a file that others could rewrite once it is the bulletin.
std::optional<std::string> not_kept_by_a_run(const FileInfo& kept,
                                             const std::optional<FileInfo>& bulletin,
                                             const FileInfo& holder,
                                             std::optional<std::uint32_t> user) {
  if (!kept.is_regular()) return not_a_file_reason(kept.type);
  // A run killed before it replaced the bulletin leaves the kept version
  // as a second name of the bulletin itself.
  const std::uint64_t names = bulletin && same_file(kept, *bulletin) ? 2 : 1;
  if (kept.nlink > names) return "a file that has other names too (a hard link)";
  // Without owners (Windows) there is no one else to tell apart.
  if (!user) return std::nullopt;
  const std::uint32_t owner = bulletin ? bulletin->owner : holder.owner;
  if (kept.owner != *user && kept.owner != owner) {
    return "a file of neither the user running nor the bulletin's owner";
  }
  if ((kept.mode & 0022) != 0) return "a file that its group or other users may write";
  return std::nullopt;
}

// The articles `file`, a bulletin of `kind`, holds.
Result<News> news_in(ReadableFile& file, Kind kind, const LocalTime& today,
                     std::string_view more_prompt_code, const std::string& path) {
  News news;
  const Status read =
      scan_articles(file, kind, today, more_prompt_code, [&](const ArticleEntry& entry) {
        news.push_back(entry.id);
        return true;
      });
  if (!read.ok()) return file_error("read", path, read);
  return news;
}

// The kept version of `bulletin`, if it has one that can be put back.
Result<std::optional<PutBack>> find_kept(FileSystem& files, const Bulletin& bulletin,
                                         const LocalTime& today,
                                         std::string_view more_prompt_code) {
  // A folder on the way is missing: nothing is kept there either.
  if (!bulletin.place.folder) return std::optional<PutBack>();
  Folder& folder = *bulletin.place.folder;
  const std::string old_version = old_version_name(bulletin.place.name);
  const std::string old_path = old_version_name(bulletin.place.path);
  Result<std::optional<FileInfo>> kept = file_there(folder, old_version, old_path);
  if (!kept.ok()) return kept.status();
  if (!kept.value()) return std::optional<PutBack>();
  Result<FileInfo> holder = folder.info();
  if (!holder.ok()) return file_error("open", old_path, holder.status());
  // Judged as opened, since the name can be given another file after the look.
  Result<std::unique_ptr<ReadableFile>> file = folder.open_for_reading(old_version);
  if (!file.ok()) return file_error("open", old_path, file.status());
  Result<FileInfo> opened = file.value()->info();
  if (!opened.ok()) return file_error("open", old_path, opened.status());
  // A kept version that another user may have put in the bulletin's
  // folder is not put in its place, where it would stay theirs to
  // rewrite: the rule by which a run keeps no such owner for a bulletin.
  if (!owner_safe_to_keep(opened.value(), holder.value(), files.user())) {
    return Status::error(file_error_text("open", old_path),
                         "a file of another user in a folder that others can write");
  }
  Result<std::optional<FileInfo>> there =
      file_there(folder, bulletin.place.name, bulletin.pathname);
  if (!there.ok()) return there.status();
  if (std::optional<std::string> why =
          not_kept_by_a_run(opened.value(), there.value(), holder.value(), files.user())) {
    return Status::error(file_error_text("open", old_path), *why);
  }
  Result<News> news = news_in(*file.value(), bulletin.kind, today, more_prompt_code, old_path);
  if (!news.ok()) return news.status();
  return std::optional<PutBack>(PutBack{&bulletin, old_version, there.value().has_value(),
                                        opened.value(), std::move(news.value())});
}

// What the bulletin holds now; nothing when it is gone.
Result<std::optional<News>> news_now(const Bulletin& bulletin, const LocalTime& today,
                                     std::string_view more_prompt_code) {
  if (!bulletin.place.folder) return std::optional<News>();
  Result<std::unique_ptr<ReadableFile>> file = open_bulletin_at(bulletin.place, bulletin.pathname);
  if (file.status().is_not_found()) return std::optional<News>();
  if (!file.ok()) return file.status();
  Result<News> news =
      news_in(*file.value(), bulletin.kind, today, more_prompt_code, bulletin.pathname);
  if (!news.ok()) return news.status();
  return std::optional<News>(std::move(news.value()));
}

// Whether two bulletins can be a run's pair: both of one run hold the same
// articles. Where one is gone, the next run rebuilds it from the other.
bool one_run(const std::optional<News>& a, const std::optional<News>& b) {
  return !a || !b || *a == *b;
}

// " ■ Put back the kept NEWS.ASC, newest article posted 12/20/26 at 19:05."
// The bulletin's name holds the kept version as it was read
// (check_swapped_in()), so its articles are known.
void report_put_back(const PutBack& step, Console& console) {
  progress(console, "Put back the kept " + step.bulletin->pathname);
  if (!step.kept_news.empty()) {
    console.write(", newest article posted " + posting_stamp(step.kept_news.front()) + ".\n");
  } else {
    console.write(", which holds no articles.\n");
  }
}

}  // namespace

Status undo_last_run(RunState& run, const LocalTime& today) {
  FileSystem& files = run.files;
  const Bulletin* const bulletins[] = {&run.newspaper.ascii, &run.newspaper.ansi};
  std::optional<PutBack> kept[2];
  std::optional<News> now[2];
  for (int i = 0; i < 2; ++i) {
    Result<std::optional<PutBack>> found =
        find_kept(files, *bulletins[i], today, run.newspaper.more_prompt_code);
    if (!found.ok()) return found.status();
    kept[i] = std::move(found.value());
  }
  if (!kept[0] && !kept[1]) {
    return Status::error("There is nothing to undo: neither " + run.newspaper.ascii.pathname +
                         " nor " + run.newspaper.ansi.pathname + " has a .kovran-old beside it.\n");
  }
  for (int i = 0; i < 2; ++i) {
    Result<std::optional<News>> news =
        news_now(*bulletins[i], today, run.newspaper.more_prompt_code);
    if (!news.ok()) return news.status();
    now[i] = std::move(news.value());
  }
  const auto news_after = [&](int i, bool put_back) {
    return put_back && kept[i] ? std::optional<News>(kept[i]->kept_news) : now[i];
  };
  // Where each bulletin would come from after putting back both, for messages.
  const std::string after[2] = {
      kept[0] ? old_version_name(bulletins[0]->place.path) : bulletins[0]->pathname,
      kept[1] ? old_version_name(bulletins[1]->place.path) : bulletins[1]->pathname};

  // Only one run's pair is put back. A run killed, or failing, between
  // replacing one bulletin and the other leaves the other's version kept
  // by the run before: putting both back would mix two runs, and lose an
  // article from one bulletin for good. Then the one bulletin whose kept
  // version matches its twin as it stands goes back alone, which puts the
  // pair back to one run; where neither does, neither goes. Where either
  // would (an undo killed between its two swaps leaves that), the ASCII
  // bulletin goes, as it is the first that runs and undos replace.
  bool put_back[2] = {kept[0].has_value(), kept[1].has_value()};
  int left = -1;  // a bulletin that keeps a version but stays as it is
  if (!one_run(news_after(0, true), news_after(1, true))) {
    const bool first_alone = kept[0] && kept[1] && one_run(news_after(0, true), now[1]);
    const bool second_alone = kept[0] && kept[1] && one_run(now[0], news_after(1, true));
    if (!first_alone && !second_alone) {
      return Status::error("Nothing is put back: " + after[0] + " and " + after[1] +
                           " hold different articles, so they are not of one run.\n");
    }
    left = first_alone ? 1 : 0;
    put_back[left] = false;
  }
  std::vector<PutBack> steps;
  std::vector<const Bulletin*> without;
  for (int i = 0; i < 2; ++i) {
    if (put_back[i]) {
      steps.push_back(std::move(*kept[i]));
    } else if (i != left) {
      without.push_back(bulletins[i]);
    }
  }

  // The pair goes back together or not at all.
  Status status;
  std::size_t done = 0;
  for (; done < steps.size(); ++done) {
    if (Status swapped = swap_back(files, steps[done], false); !swapped.ok()) {
      status = file_error("write", steps[done].bulletin->pathname, swapped);
      break;
    }
    if (Status checked = check_swapped_in(steps[done]); !checked.ok()) {
      status = file_error("write", steps[done].bulletin->pathname, checked);
      ++done;  // swapped, so swapped back below
      break;
    }
  }
  if (!status.ok()) {
    for (std::size_t i = done; i-- > 0;) {
      Status again = swap_back(files, steps[i], true);
      if (!again.ok()) {
        status =
            combine(std::move(status), file_error("write", steps[i].bulletin->pathname, again));
        break;
      }
      done = i;
    }
  }
  for (std::size_t i = 0; i < done; ++i) {
    if (Status flushed = steps[i].bulletin->place.folder->sync(); !flushed.ok()) {
      status =
          combine(std::move(status), file_error("write", steps[i].bulletin->pathname, flushed));
    }
    report_put_back(steps[i], run.console);
  }
  if (done == steps.size()) {
    for (const Bulletin* bulletin : without) {
      const std::string path = bulletin->place.folder ? bulletin->place.path : bulletin->pathname;
      progress(run.console,
               "No " + old_version_name(path) + ": " + bulletin->pathname + " stays as it is.\n");
    }
    if (left >= 0) {
      progress(run.console, after[left] + " holds other articles than " + after[1 - left] + ": " +
                                bulletins[left]->pathname + " stays as it is.\n");
    }
  }
  // The web edition shows what callers now see. It is made anew from the
  // bulletins as they stand, also after a failed swap, which may have
  // changed one; no kept version of it is put back.
  return combine(std::move(status), write_web_edition(run.newspaper, files, run.console));
}

}  // namespace kovran
