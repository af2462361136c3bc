// The console of a quiet run: warnings and failures only, so that a run
// from cron says something exactly when something is wrong.
#pragma once

#include "platform/console.h"

namespace kovran {

// Passes alerts and flushes on to `shown`; drops everything else,
// clearing the screen included.
class QuietConsole : public Console {
 public:
  explicit QuietConsole(Console& shown) : shown_(shown) {}
  void clear_screen() override {}
  void write(std::string_view /*text*/) override {}
  void alert(std::string_view text) override;
  void write_cp437(std::string_view /*text*/) override {}
  bool utf8() const override { return shown_.utf8(); }
  void write_progress(std::string_view /*text*/) override {}
  void flush() override;

 private:
  Console& shown_;
};

}  // namespace kovran
