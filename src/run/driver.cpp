#include "run/driver.h"

#include <cstdio>

#include "bulletin/expiry.h"
#include "bulletin/layout.h"
#include "bulletin/posting.h"
#include "bulletin/publishing.h"
#include "run/config.h"
#include "run/file_guard.h"
#include "run/run_state.h"

namespace kovran {
namespace {

std::string two_digit(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

void take_posting_stamp(RunState& run, Clock& clock) {
  run.today = clock.now();
  run.current_date =
      two_digit(run.today.month) + "/" + two_digit(run.today.day) + "/" + two_digit(run.today.year);
  run.current_time = two_digit(run.today.hour) + ":" + two_digit(run.today.minute);
}

Status open_previous(RunState& run, Bulletin& bulletin) {
  Result<FileInfo> info = run.files.stat(bulletin.pathname);
  if (info.status().is_not_found()) return Status();  // a first run
  // Only a file is a bulletin: opening a FIFO would wait for a writer while
  // the run holds the lock.
  if (info.ok() && info.value().is_regular) {
    Result<std::unique_ptr<ReadableFile>> old = run.files.open_for_reading(bulletin.pathname);
    if (old.ok()) {
      bulletin.old = std::move(old.value());
      return Status();
    }
  }
  // It is there but cannot be read: replacing it would lose its articles.
  bulletin.publishable = false;
  return Status::error("File Error: Error occured trying to read " + bulletin.pathname + "!\n");
}

Status read_extra_info(RunState& run) {
  const std::string name(kExtraInfoName);
  Result<std::unique_ptr<ReadableFile>> file = run.files.open_for_reading(name);
  if (!file.ok()) {
    return Status::error(name + " is selected in CFG file, but not found in directory!\n");
  }
  ChunkReader reader(*file.value());
  std::string chunk;
  while (run.extra_info.size() < kExtraInfoChunks) {
    if (!reader.next(kExtraInfoChunk, chunk).ok()) {
      return Status::error("File Error: Error occured trying to read " + name + "!\n");
    }
    if (chunk.empty()) break;
    run.extra_info.push_back(chunk);
  }
  return Status();
}

Status create_temp(RunState& run, Bulletin& bulletin, std::string_view what) {
  Result<std::unique_ptr<WritableFile>> file =
      run.files.create_for_writing(bulletin.temp_name, CreateMode::truncate);
  if (!file.ok()) {
    return Status::error("File Error: Error occured trying to open " + std::string(what) +
                         " temporary file!\n");
  }
  bulletin.temp = std::make_unique<DosTextWriter>(std::move(file.value()));
  return Status();
}

// Takes the lock that keeps runs in one working directory apart.
Status lock_directory(RunState& run) {
  const std::string name(kLockName);
  Result<std::unique_ptr<FileLock>> lock = run.files.lock(name, false);
  if (lock.ok() && !lock.value()) {
    progress(run.console, "Waiting for another run in this directory to finish.\n");
    lock = run.files.lock(name, true);
  }
  if (!lock.ok()) return Status::error("File Error: Error occured trying to open " + name + "!\n");
  run.lock = std::move(lock.value());
  return Status();
}

// Steps from the command line to publishing. Prints what fails and gives
// the exit status.
int run_steps(RunState& run, const std::vector<std::string>& args, Clock& clock) {
  int exit_status = kExitSuccess;
  // A failure that stops the run.
  const auto stop = [&](const Status& status) {
    run.console.write(status.message());
    return kExitFailure;
  };
  // A failure after which the run goes on.
  const auto note = [&](const Status& status) {
    if (status.ok()) return;
    run.console.write(status.message());
    exit_status = kExitFailure;
  };

  if (args.size() >= 2) {
    run.console.write("\n\n Too Many Parameters or Incorrect Command Line Entry!\n");
    return kExitUsage;
  }
  if (args.size() == 1) {
    run.filename = args[0];
    run.adding = true;
  }
  take_posting_stamp(run, clock);
  run.console.write("\nPOSTING DATE & TIME: " + run.current_date + " at " + run.current_time +
                    "\n\n");

  if (Status status = load_configuration(run); !status.ok()) return stop(status);
  if (Status status = check_bulletin_paths(run); !status.ok()) return stop(status);
  if (Status status = lock_directory(run); !status.ok()) return stop(status);

  note(open_previous(run, run.ascii));
  note(open_previous(run, run.ansi));
  if (run.adding) {
    Result<std::unique_ptr<ReadableFile>> article = run.files.open_for_reading(run.filename);
    if (!article.ok()) {
      return stop(
          Status::error("File Error: Error occured trying to open " + run.filename + "!\n"));
    }
    run.newarticle = std::move(article.value());
  }
  if (run.extra_lines) {
    if (Status status = read_extra_info(run); !status.ok()) return stop(status);
  }
  run.ascii.temp_name = kAsciiTempName;
  run.ansi.temp_name = kAnsiTempName;
  if (Status status = create_temp(run, run.ascii, "ASCII"); !status.ok()) return stop(status);
  if (Status status = create_temp(run, run.ansi, "ANSI"); !status.ok()) return stop(status);

  write_header_block(run);
  run.bar = select_bar_style(run.bar_type);
  if (run.adding) note(post_article(run));
  note(delete_scheme(run));
  place_more_prompt(run);
  note(copy_and_delete(run));
  return exit_status;
}

}  // namespace

int run_driver(const std::vector<std::string>& args, FileSystem& files, Clock& clock,
               Console& console) {
  RunState run(files, console);
  console.clear_screen();
  console.write("\n" + std::string(kVersionInfo) + "\n");
  console.write("A news bulletin keeper for hosts that show text screens to their callers.\n");
  console.write("Each run rebuilds the ASCII and the ANSI bulletin from the last ones.\n");
  console.write("Usage: kovran [article file]\n");

  const int exit_status = run_steps(run, args, clock);

  // Closing, on every path. Files written so far are dropped, not published.
  run.newarticle.reset();
  for (Bulletin* bulletin : {&run.ascii, &run.ansi}) {
    bulletin->old.reset();
    bulletin->temp.reset();
  }
  run.lock.reset();
  console.write("\n");
  progress(console, "Process Complete!\n");
  return exit_status;
}

}  // namespace kovran
