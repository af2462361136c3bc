#include "run/driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>

#include "bulletin/earlier_posting.h"
#include "bulletin/expiry.h"
#include "bulletin/file_error.h"
#include "bulletin/file_names.h"
#include "bulletin/layout.h"
#include "bulletin/posting.h"
#include "bulletin/publishing.h"
#include "bulletin/sysop_text.h"
#include "platform/path.h"
#include "platform/place.h"
#include "platform/quiet_console.h"
#include "run/article_commands.h"
#include "run/config.h"
#include "run/config_report.h"
#include "run/file_guard.h"
#include "run/input_file.h"
#include "run/options.h"
#include "run/run_state.h"
#include "run/undo.h"
#include "run/web_edition.h"
#include "web/web_publishing.h"

namespace kovran {
namespace {

std::string two_digit(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

PostingStamp take_posting_stamp(Clock& clock) {
  PostingStamp stamp;
  stamp.today = clock.now();
  const LocalTime& t = stamp.today;
  stamp.current_date = two_digit(t.month) + "/" + two_digit(t.day) + "/" + two_digit(t.year);
  stamp.current_time = two_digit(t.hour) + ":" + two_digit(t.minute);
  return stamp;
}

Status open_previous(Bulletin& bulletin) {
  if (!bulletin.place.folder) return Status();  // a first run
  Result<std::unique_ptr<ReadableFile>> old = open_bulletin_at(bulletin.place, bulletin.pathname);
  if (old.status().is_not_found()) return Status();  // a first run
  Result<FileInfo> info = old.ok() ? old.value()->info() : Result<FileInfo>(old.status());
  if (old.ok() && !info.ok()) old = file_error("read", bulletin.pathname, info.status());
  if (old.ok() && !info.value().is_regular()) old = file_error("read", bulletin.pathname);
  if (!old.ok()) {
    // It is there but cannot be read: replacing it would lose its articles.
    bulletin.publishable = false;
    return old.status();
  }
  bulletin.old_info = info.value();
  bulletin.old = std::move(old.value());
  return Status();
}

Status read_extra_info(RunState& run) {
  Result<ExtraInfo> extra =
      read_extra_info(run.files, &run.console, run.newspaper.more_prompt_code);
  if (!extra.ok()) return extra.status();
  if (extra.value().warning) run.console.alert(*extra.value().warning);
  run.extra_info = std::move(extra.value().chunks);
  return Status();
}

// NEWSTEMP.* is made anew: whatever has the name is removed first, never
// written through, since a link planted there would lead the bulletin into
// another file, and a leftover of a killed run may be a published bulletin
// under a second name. A link planted again in between fails the creation.
Status create_temp(RunState& run, Bulletin& bulletin, std::string_view what) {
  const std::string description = std::string(what) + " temporary file";
  if (Status gone = run.files.remove(bulletin.temp_name); !gone.ok() && !gone.is_not_found()) {
    return file_error("open", description, gone);
  }
  Result<std::unique_ptr<WritableFile>> file =
      run.files.create_for_writing(bulletin.temp_name, CreateMode::exclusive);
  if (!file.ok()) return file_error("open", description, file.status());
  bulletin.temp = std::make_unique<DosTextWriter>(std::move(file.value()));
  bulletin.temp_on_disk = true;
  return Status();
}

// The longest pause between two tries at a lock that another run holds.
constexpr std::chrono::milliseconds kLongestPause{500};

// Takes a lock through `take`, which gives a null lock while another process
// holds it, trying again at growing pauses. The run says `waiting` once, when
// it first has to wait for this lock, and gives up, naming `lock_path`, once
// it has waited run.lock_wait in all, for all its locks together.
Result<std::unique_ptr<FileLock>> wait_for_lock(
    RunState& run, const std::string& waiting, const std::string& lock_path,
    const std::function<Result<std::unique_ptr<FileLock>>()>& take) {
  std::chrono::milliseconds pause{10};
  bool said = false;
  for (;;) {
    Result<std::unique_ptr<FileLock>> lock = take();
    if (!lock.ok()) return file_error("open", lock_path, lock.status());
    if (lock.value()) return lock;
    if (!said) {
      progress(run.console, waiting);
      run.console.flush();
      said = true;
    }
    const std::chrono::milliseconds now = run.clock.steady_time();
    if (!run.waiting_since) run.waiting_since = now;
    const std::chrono::milliseconds waited = now - *run.waiting_since;
    if (waited >= run.lock_wait) {
      const long seconds = static_cast<long>(run.lock_wait.count());
      const std::string reason = seconds == 0
                                     ? "another run holds the lock; --wait=SECONDS waits for it"
                                     : "another run held the lock for " + std::to_string(seconds) +
                                           (seconds == 1 ? " second" : " seconds") +
                                           "; --wait=SECONDS waits longer";
      return file_error("lock", lock_path, Status::error("", reason));
    }
    run.clock.pause(std::min(
        pause, std::chrono::duration_cast<std::chrono::milliseconds>(run.lock_wait - waited)));
    pause = std::min(pause * 2, kLongestPause);
  }
}

// Takes the locks that keep runs from other working directories off the
// same bulletins: the lock file in each folder that a bulletin is replaced
// in, held until the run ends, in a fixed order so that two runs never wait
// for each other. A folder that is missing needs none; publishing reports
// it. With `existing_only`, a folder whose lock file is not there yet is
// passed over, so that nothing is made.
Status lock_bulletins(RunState& run, bool existing_only = false) {
  struct Folder {
    std::uint64_t device;
    std::uint64_t inode;
    Place* place;
    const std::string* pathname;
  };
  std::vector<Folder> folders;
  // The web page and the feed are replaced like the bulletins.
  Newspaper& paper = run.newspaper;
  const std::pair<Place*, const std::string*> published[] = {
      {&paper.ascii.place, &paper.ascii.pathname},
      {&paper.ansi.place, &paper.ansi.pathname},
      {&paper.web.page.place, &paper.web.page.pathname},
      {&paper.web.feed.place, &paper.web.feed.pathname},
  };
  for (const auto& [place, pathname] : published) {
    if (!place->folder) continue;
    Result<FileInfo> info = place->folder->info();
    if (!info.ok()) return file_error("open", directory_of(place->path), info.status());
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const Folder& f) {
      return f.device == info.value().device && f.inode == info.value().inode;
    });
    if (!known) folders.push_back({info.value().device, info.value().inode, place, pathname});
  }
  std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
    return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
  });
  const std::string name(kFolderLockName);
  for (const Folder& folder : folders) {
    kovran::Folder& handle = *folder.place->folder;
    if (existing_only && !handle.look(name).ok()) continue;
    // Named as the bulletin's path names its folder.
    const std::string& path = folder.place->path;
    const std::string lock_path = path.substr(0, path.size() - file_name_of(path).size()) + name;
    Result<std::unique_ptr<FileLock>> lock =
        wait_for_lock(run, "Waiting for another run that writes " + *folder.pathname + ".\n",
                      lock_path, [&] { return handle.lock(name, false); });
    if (!lock.ok()) return lock.status();
    run.bulletin_locks.push_back(std::move(lock.value()));
  }
  return Status();
}

// Takes the lock that keeps runs in one working directory apart.
Status lock_directory(RunState& run) {
  const std::string name(kLockName);
  Result<std::unique_ptr<FileLock>> lock =
      wait_for_lock(run, "Waiting for another run in this directory to finish.\n", name,
                    [&] { return run.files.lock(name, false); });
  if (!lock.ok()) return lock.status();
  run.lock = std::move(lock.value());
  return Status();
}

// A bulletin that is not there while the other one is read is rebuilt from
// it, which reads that one a second time; the sysop should hear of it
// before the carry-over. Gives false when a twin could not be read again.
bool open_twins(RunState& run) {
  bool opened = true;
  Bulletin* bulletins[] = {&run.newspaper.ascii, &run.newspaper.ansi};
  for (int i = 0; i < 2; ++i) {
    Bulletin& bulletin = *bulletins[i];
    const Bulletin& twin = *bulletins[1 - i];
    // Not there, rather than there but unreadable.
    const bool missing = !bulletin.old && bulletin.publishable;
    if (!missing) continue;
    if (!twin.old) {
      // A twin file that is there but cannot be read may hold news:
      // published without it, this one would never get it back. Something
      // else in its place, such as a folder, holds none.
      const auto holds_no_news = [&] {
        if (!twin.place.folder) return false;
        Result<FileInfo> info = twin.place.folder->look(twin.place.name);
        return info.ok() && !info.value().is_regular();
      };
      if (!twin.publishable && !holds_no_news()) {
        bulletin.publishable = false;
        progress(run.console, "No previous " + std::string(kind_name(bulletin.kind)) +
                                  " bulletin: not written while the " +
                                  std::string(kind_name(twin.kind)) +
                                  " bulletin cannot be read.\n");
      }
      continue;
    }
    // Through the run's own open file: its name may lead elsewhere by now.
    Result<std::unique_ptr<ReadableFile>> again = twin.old->read_again();
    if (!again.ok()) {
      // Published without the twin's articles, it would never get them back.
      bulletin.publishable = false;
      opened = false;
      run.console.alert(console_text(file_error("read", twin.pathname, again.status())));
      continue;
    }
    bulletin.rebuild_from = std::move(again.value());
    progress(run.console, "No previous " + std::string(kind_name(bulletin.kind)) +
                              " bulletin: rebuilt from the " + std::string(kind_name(twin.kind)) +
                              " bulletin.\n");
  }
  return opened;
}

// The guard looks before the locks, so that a wrong configuration is
// refused with nothing made. But a run that publishes the same bulletins
// meanwhile renames files and frees inodes, which can make two paths look
// like one file for a moment; so a refusal counts only once it still holds
// under the locks that keep such a run out. Those are taken here only as
// far as they create nothing: the lock file only when it exists already.
// `opened_article` is the article file that the run reads, when it opened.
Status guard_bulletin_paths(RunState& run, bool reads_article, ReadableFile* opened_article) {
  // Standard input is read in full before anything is written.
  const std::string* article =
      reads_article && run.article_path != kStandardInputName ? &run.article_path : nullptr;
  Status guard = check_bulletin_paths(run.files, article, run.newspaper, opened_article);
  // A path that could not be looked at (the system gave a reason) stops
  // the run at once.
  if (guard.ok() || !guard.reason().empty()) return guard;
  if (run.files.stat(std::string(kLockName)).ok()) {
    if (Status status = lock_directory(run); !status.ok()) return guard;
  }
  if (Status status = lock_bulletins(run, true); !status.ok()) return guard;
  return check_bulletin_paths(run.files, article, run.newspaper, opened_article);
}

// A new bulletin, or an article block, that stays in memory.
class MemoryText final : public WritableFile {
 public:
  explicit MemoryText(std::string& text) : text_(text) {}
  Status append(std::string_view data) override {
    text_ += data;
    return Status();
  }
  Status sync() override { return Status(); }
  Status close() override { return Status(); }
  Status set_mode(std::uint32_t /*mode*/) override { return Status(); }
  Status set_owner(std::uint32_t /*owner*/, std::uint32_t /*group*/) override { return Status(); }

 private:
  std::string& text_;
};

// Writes the article of a --replace run as posting would write it into
// each bulletin, with every warning posting gives, but under the posting
// stamp of the article it replaces, into `removal`, for the carry-over to
// put where that article stands.
Status write_replacement(RunState& run, Removal& removal) {
  // What posting reads of the newspaper; the more-prompt code too, which
  // it leaves out of the headline and guards body lines against.
  Newspaper blocks;
  blocks.colors = run.newspaper.colors;
  blocks.color_codes = run.newspaper.color_codes;
  blocks.bar = run.newspaper.bar;
  blocks.more_prompt_code = run.newspaper.more_prompt_code;
  blocks.ascii.temp =
      std::make_unique<DosTextWriter>(std::make_unique<MemoryText>(removal.ascii_block));
  blocks.ansi.temp =
      std::make_unique<DosTextWriter>(std::make_unique<MemoryText>(removal.ansi_block));
  PostingStamp stamp = run.stamp;
  stamp.current_date = removal.article.id.date;
  stamp.current_time = removal.article.id.time;
  Status status = post_article(blocks, *run.article_file, run.article_path, stamp, run.console);
  for (Bulletin* bulletin : {&blocks.ascii, &blocks.ansi}) {
    status = combine(std::move(status), bulletin->temp->close());
  }
  return status;
}

// Steps from the command line to publishing. Prints what fails and gives
// the exit status.
int run_steps(RunState& run, const Options& options, Clock& clock) {
  int exit_status = kExitSuccess;
  // A failure that stops the run.
  const auto stop = [&](const Status& status) {
    run.console.alert(console_text(status));
    return kExitFailure;
  };
  // A failure after which the run goes on.
  const auto note = [&](const Status& status) {
    if (status.ok()) return;
    run.console.alert(console_text(status));
    exit_status = kExitFailure;
  };

  // A replacement is read as a posting run reads its article, but posts
  // nothing on top.
  const bool replacing = options.command == Options::Command::replace;
  if (options.article) {
    run.article_path = *options.article;
    run.posting = !replacing;
  }
  const bool undoing = options.command == Options::Command::undo;
  run.stamp = take_posting_stamp(clock);
  // An undo posts nothing, and ages only what it reads.
  if (!undoing) {
    run.console.write("\nPOSTING DATE & TIME: " + run.stamp.current_date + " at " +
                      run.stamp.current_time + "\n\n");
  }

  Result<Configuration> loaded = load_configuration(run.files);
  if (!loaded.ok()) return stop(loaded.status());
  run.config = std::move(loaded.value());
  const Settings& settings = run.config.settings;
  Newspaper& paper = run.newspaper;
  configure_newspaper(settings, paper);
  paper.web.run_time = run.stamp.today;
  paper.web.utc_offset = [&clock](const LocalTime& local) { return clock.utc_offset(local); };
  // A probable mistake is told, and the run goes on with what it read.
  for (const std::string& warning : run.config.warnings) run.console.alert(warning);
  note(run.config.failure);
  // An undo reads no keeping days; every other run would drop articles by them.
  Status unusable = check_bulletins_named(settings);
  if (!undoing) unusable = combine(std::move(unusable), run.config.refusal);
  if (!unusable.ok()) return stop(unusable);
  if (Status status = resolve_bulletins(run.files, run.newspaper); !status.ok())
    return stop(status);
  // The article is opened once, before the guard, so that the guard judges
  // the very file that is read; a failure to open it is told where the
  // article is read.
  std::optional<Result<std::unique_ptr<ReadableFile>>> article;
  if (options.article) article = open_input(run.files, run.article_path);
  ReadableFile* opened_article = article && article->ok() ? article->value().get() : nullptr;
  if (Status status = guard_bulletin_paths(run, article.has_value(), opened_article);
      !status.ok()) {
    return stop(status);
  }
  // The guard took only the locks whose files were there; the working
  // directory's lock is always taken first.
  run.bulletin_locks.clear();
  if (!run.lock) {
    if (Status status = lock_directory(run); !status.ok()) return stop(status);
  }
  if (Status status = lock_bulletins(run); !status.ok()) return stop(status);
  if (undoing) {
    run.console.write("\n");
    if (Status status = undo_last_run(run, run.stamp.today); !status.ok()) return stop(status);
    return exit_status;
  }

  note(open_previous(paper.ascii));
  note(open_previous(paper.ansi));
  // The article to take out is known before anything is written: a number
  // that names none changes nothing.
  std::optional<Removal> removal;
  if (options.command == Options::Command::remove || replacing) {
    Result<Removal> found = replacing
                                ? find_replacement(paper, options.replace_number, run.stamp.today)
                                : find_removal(paper, options.remove_number, run.stamp.today);
    if (!found.ok()) return stop(found.status());
    removal = std::move(found.value());
  }
  if (article) {
    // Read in full before anything is written, so that an article that
    // is too long, or no file at all, leaves everything as it was.
    if (!article->ok()) return stop(article->status());
    Result<std::string> bytes = read_article(*article->value(), input_name(run.article_path));
    if (!bytes.ok()) return stop(bytes.status());
    run.article_file = std::make_unique<HeldText>(std::move(bytes.value()));
    article.reset();
  }
  if (settings.extra_lines) {
    if (Status status = read_extra_info(run); !status.ok()) return stop(status);
  }
  paper.ascii.temp_name = kAsciiTempName;
  paper.ansi.temp_name = kAnsiTempName;
  if (Status status = create_temp(run, paper.ascii, "ASCII"); !status.ok()) return stop(status);
  if (Status status = create_temp(run, paper.ansi, "ANSI"); !status.ok()) return stop(status);

  write_header_block(paper, settings.clear_screen,
                     settings.extra_lines ? &run.extra_info : nullptr);
  // Whether the new article stands in the old ASCII bulletin already is
  // seen as the carry-over reads it, so that it is read only once.
  std::optional<EarlierPosting> earlier;
  if (run.posting) {
    progress(run.console, "Posting NEW article to ASCII and ANSI files.\n");
    std::string ascii_block;
    note(post_article(paper, *run.article_file, input_name(run.article_path), run.stamp,
                      run.console, &ascii_block));
    if (!ascii_block.empty() && paper.ascii.old)
      earlier.emplace(ascii_block, run.stamp.today, paper.more_prompt_code);
  }
  if (replacing) {
    report_removal(*removal, paper, run.console);
    if (Status status = write_replacement(run, *removal); !status.ok()) return stop(status);
  }
  if (!open_twins(run)) exit_status = kExitFailure;
  if (removal && !replacing) report_removal(*removal, paper, run.console);
  note(carry_over_old_bulletins(paper, settings.keeping_days, run.stamp.today, run.posting,
                                run.console, removal ? &*removal : nullptr,
                                earlier ? &*earlier : nullptr));
  if (earlier && earlier->found()) run.console.alert(posted_before_warning(*earlier->found()));
  place_more_prompt(paper, settings.more_prompt_line);
  note(publish_newspaper(paper, run.files, bulletin_in_place(paper, run.console),
                         publish_web_edition, run.console));
  if (replacing && exit_status == kExitSuccess) report_replaced(*removal, run.console);
  return exit_status;
}

// An ANSI article block for a terminal: colour sequences and line ends
// pass, every other control byte or sequence, which would move the cursor
// or change the terminal, shows as '?' or goes; the colours are reset at
// the end. The terminal shows code page 437 as its own character set.
void show_ansi_block(std::string_view dos_text, Console& console) {
  std::string shown;
  for (std::size_t i = 0; i < dos_text.size();) {
    if (const std::size_t sequence = control_sequence_length(dos_text, i); sequence > 0) {
      if (dos_text[i + sequence - 1] == 'm') shown += dos_text.substr(i, sequence);
      i += sequence;
      continue;
    }
    const char c = dos_text[i++];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') continue;
    shown.push_back((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F ? '?' : c);
  }
  console.write_ansi(shown + "\x1b[0m");
}

// --preview: the article as a posting run would put it on top of the ANSI
// bulletin, with every warning that run would print; nothing is written
// and no lock taken.
int preview_article(const std::string& article_path, FileSystem& files, Clock& clock,
                    Console& console) {
  RunState run(files, console, clock);
  run.stamp = take_posting_stamp(clock);
  // Only looking, it reads no pipe as KOVRAN.CFG (see --check).
  Result<Configuration> loaded = load_configuration(files, false);
  if (!loaded.ok()) {
    console.alert(console_text(loaded.status()));
    console.flush();
    return kExitFailure;
  }
  run.config = std::move(loaded.value());
  const Settings& settings = run.config.settings;
  for (const std::string& warning : run.config.warnings) console.alert(warning);
  if (!run.config.failure.ok()) console.alert(console_text(run.config.failure));
  // Where a run would stop, so does its preview.
  if (!run.config.refusal.ok()) {
    console.alert(console_text(run.config.refusal));
    console.flush();
    return kExitFailure;
  }
  // The article is read as a run reads it: only from a file or a pipe, and
  // no longer than a run posts. What the path guard of a run refuses, the
  // preview refuses too, judging the file it opened; it takes no lock, so
  // a run publishing meanwhile may make it refuse once where a run would not.
  Result<std::unique_ptr<ReadableFile>> opened = open_input(files, article_path);
  Newspaper& paper = run.newspaper;
  configure_newspaper(settings, paper);
  Status guard = check_bulletins_named(settings);
  if (guard.ok()) guard = resolve_bulletins(files, paper);
  if (guard.ok()) {
    const std::string* article = article_path != kStandardInputName ? &article_path : nullptr;
    guard =
        check_bulletin_paths(files, article, paper, opened.ok() ? opened.value().get() : nullptr);
  }
  if (!guard.ok()) {
    console.alert(console_text(guard));
    console.flush();
    return kExitFailure;
  }
  if (settings.extra_lines) {
    if (Status status = read_extra_info(run); !status.ok()) console.alert(console_text(status));
  }
  Result<std::string> bytes = opened.ok() ? read_article(*opened.value(), input_name(article_path))
                                          : Result<std::string>(opened.status());
  if (!bytes.ok()) {
    console.alert(console_text(bytes.status()));
    console.flush();
    return kExitFailure;
  }
  Result<std::unique_ptr<ReadableFile>> article =
      std::unique_ptr<ReadableFile>(std::make_unique<HeldText>(std::move(bytes.value())));
  std::string ascii_text;
  std::string ansi_text;
  paper.ascii.temp = std::make_unique<DosTextWriter>(std::make_unique<MemoryText>(ascii_text));
  paper.ansi.temp = std::make_unique<DosTextWriter>(std::make_unique<MemoryText>(ansi_text));
  std::string ascii_block;
  Status posted =
      post_article(paper, *article.value(), article_path, run.stamp, console, &ascii_block);
  if (!posted.ok()) {
    console.alert(console_text(posted));
    console.flush();
    return kExitFailure;
  }
  // The warning about an article posted before, from the old ASCII bulletin.
  Result<std::unique_ptr<ReadableFile>> old = open_bulletin(files, paper.ascii.pathname);
  if (old.ok() && !ascii_block.empty()) {
    EarlierPosting earlier(ascii_block, run.stamp.today, paper.more_prompt_code);
    // A bulletin that cannot be read says nothing of what it holds.
    (void)earlier.read(*old.value());
    if (earlier.found()) console.alert(posted_before_warning(*earlier.found()));
  }
  (void)paper.ansi.temp->close();
  console.write("\n");
  show_ansi_block(ansi_text, console);
  console.flush();
  return kExitSuccess;
}

// A run that rebuilds the bulletins, from the banner to the completion
// message; `options` is null when the command line was wrong, and
// `usage_error` then says how.
int rebuild(const Options* options, std::string_view usage_error, FileSystem& files, Clock& clock,
            Console& console) {
  RunState run(files, console, clock);
  console.clear_screen();
  console.write("\n" + std::string(kVersionInfo) + "\n");
  console.write("A news bulletin keeper for hosts that show text screens to their callers.\n");
  console.write("Each run rebuilds the ASCII and the ANSI bulletin from the last ones.\n");
  console.write("Usage: kovran [article file]\n");

  int exit_status = kExitUsage;
  if (options != nullptr) {
    run.lock_wait = options->wait;
    exit_status = run_steps(run, *options, clock);
  } else {
    console.alert(usage_error);
  }

  // Closing, on every path. Files written so far are dropped, not published.
  run.article_file.reset();
  for (Bulletin* bulletin : {&run.newspaper.ascii, &run.newspaper.ansi}) bulletin->old.reset();
  if (Status removed = remove_temps(run.newspaper, run.files); !removed.ok()) {
    console.alert(console_text(removed));
    exit_status = kExitFailure;
  }
  run.bulletin_locks.clear();
  run.lock.reset();
  console.write("\n");
  progress(console, "Process Complete!\n");
  console.flush();
  return exit_status;
}

}  // namespace

int run_driver(const std::vector<std::string>& args, FileSystem& files, Clock& clock,
               Console& console) {
  Result<Options> parsed = parse_options(args);
  if (!parsed.ok()) return rebuild(nullptr, parsed.status().message(), files, clock, console);
  const Options& options = parsed.value();
  QuietConsole quiet(console);
  Console& out = options.quiet ? quiet : console;
  // As if started there: before anything is read, locked or written.
  for (const std::string& directory : options.directories) {
    if (Status status = files.change_directory(directory); !status.ok()) {
      out.alert(console_text(file_error("open", directory, status)));
      out.flush();
      return kExitFailure;
    }
  }
  // What only looks takes no lock, so it may run beside a run that writes.
  switch (options.command) {
    case Options::Command::help:
      out.write(kHelpText);
      out.flush();
      return kExitSuccess;
    case Options::Command::version:
      out.write(std::string(kVersionInfo) + "\n");
      out.flush();
      return kExitSuccess;
    case Options::Command::check:
      return report_configuration(files, out);
    case Options::Command::list:
      return list_articles(files, clock, out);
    case Options::Command::preview:
      return preview_article(*options.article, files, clock, out);
    case Options::Command::remove:
    case Options::Command::replace:
    case Options::Command::run:
    case Options::Command::undo:
      break;
  }
  return rebuild(&options, "", files, clock, out);
}

}  // namespace kovran
