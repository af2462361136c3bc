// Test support for the steps that write bulletins: a newspaper in memory
// whose new versions are under way in NEWSTEMP.ASC and NEWSTEMP.ANS, in
// the sample's colours, for tests of posting, expiry and publishing.
#pragma once

#include <memory>
#include <string>

#include "bulletin/newspaper.h"
#include "platform/memory_env.h"
#include "style/bar_style.h"
#include "test.h"

namespace kovran::testing {

struct PaperWithTemps {
  explicit PaperWithTemps(int bar_style = 1) {
    paper.bar = select_bar_style(bar_style);
    paper.colors = sample_colors();
    paper.ascii.pathname = "NEWS.ASC";
    paper.ansi.pathname = "NEWS.ANS";
    paper.ascii.temp_name = "NEWSTEMP.ASC";
    paper.ansi.temp_name = "NEWSTEMP.ANS";
    for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) {
      bulletin->temp = std::make_unique<DosTextWriter>(
          std::move(files.create_for_writing(bulletin->temp_name, CreateMode::truncate).value()));
      bulletin->temp_on_disk = true;
    }
  }

  // Closes both new versions, as publishing would.
  void close_temps() {
    for (Bulletin* bulletin : {&paper.ascii, &paper.ansi}) EXPECT_OK(bulletin->temp->close());
  }

  // What the new versions hold so far on disk.
  std::string ascii() const { return files.content("NEWSTEMP.ASC").value_or("<missing>"); }
  std::string ansi() const { return files.content("NEWSTEMP.ANS").value_or("<missing>"); }

  MemoryFileSystem files;
  RecordingConsole console;
  Newspaper paper;
};

}  // namespace kovran::testing
