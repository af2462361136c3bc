// Test support for the tests of publishing: a run's new bulletins under
// way, published as a run publishes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bulletin/publishing.h"
#include "bulletin/test_paper.h"
#include "platform/place.h"
#include "test.h"

namespace kovran::testing {

using Names = std::vector<std::string>;

// A run whose NEWSTEMP files hold `ascii` and `ansi` so far.
struct Publishing : PaperWithTemps {
  Publishing(const std::string& ascii, const std::string& ansi) {
    paper.ascii.temp->write(ascii);
    paper.ansi.temp->write(ansi);
  }

  // Publishes as a run does: each path resolved, and the old bulletin, if
  // any, known as it was when the run opened it.
  Status publish() {
    resolve();
    return copy();
  }

  void resolve() {
    for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      Result<Place> place = resolve_path(files, bulletin->pathname);
      if (!place.ok()) {
        bulletin->unresolved = place.status();
        continue;
      }
      bulletin->place = std::move(place.value());
      Result<FileInfo> old = bulletin->place.folder->look(bulletin->place.name);
      if (old.ok()) bulletin->old_info = old.value();
    }
    for (WebFile* web : {&paper.web.page, &paper.web.feed}) {
      if (!web->made()) continue;
      Result<Place> place = resolve_path(files, web->pathname);
      if (place.ok()) {
        web->place = std::move(place.value());
      } else {
        web->unresolved = place.status();
      }
    }
  }

  // Publishes what resolve() found, writing the web edition through
  // `web_edition`. The web file of a bulletin that is not replaced is made
  // from the file at its name.
  Status copy() {
    return publish_newspaper(
        paper, files,
        [&](const Bulletin& bulletin) -> Result<std::unique_ptr<ReadableFile>> {
          asked_in_place.push_back(bulletin.pathname);
          if (!bulletin.place.folder) return std::unique_ptr<ReadableFile>();
          Result<std::unique_ptr<ReadableFile>> file =
              bulletin.place.folder->open_for_reading(bulletin.place.name);
          if (file.status().is_not_found()) return std::unique_ptr<ReadableFile>();
          return file;
        },
        web_edition, console);
  }

  // What writes the web edition; a run's test sets the real one.
  WebEditionWriter web_edition = [](Newspaper&, FileSystem&, const WebSource&, Console&) {
    return Status();
  };

  // The bulletins whose web file was to be made from them as they stand.
  Names asked_in_place;
};

}  // namespace kovran::testing
