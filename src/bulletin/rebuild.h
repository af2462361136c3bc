// Reading an article of one bulletin back as posting wrote it, so that a
// lost twin can be given the same article in its own form: the pieces its
// bar line was composed of (BarLine::parse()), and its body as the article
// file gave it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "bulletin/format.h"
#include "bulletin/newspaper.h"
#include "style/bar_style.h"

namespace kovran {

// Turns the lines under an article's bar line, as a `kind` bulletin holds
// them, back into the article's body as posting read it from the article
// file, in posting's chunks of at most kTextChunk characters: without the
// blank line under the bar line, the line end that closes the article and,
// in the ANSI form, the article colours in front of each chunk. Posting
// puts exactly one colour sequence at the start of every chunk it writes
// there, so one sequence is left out at each chunk's start, and a colour
// typed right after it is kept. Holds a chunk or two, whatever the length
// of the article's lines.
class BodyRestorer {
 public:
  using Sink = std::function<void(std::string_view chunk)>;

  BodyRestorer(Kind kind, Sink sink) : strip_colors_(kind == Kind::ansi), sink_(std::move(sink)) {}

  // An article begins: what follows is what stands under its bar line.
  void start();
  // The next bytes of the article's lines, "\n" for each line end.
  void take(std::string_view bytes);
  // The article has ended: hands on the rest of its body.
  void finish();

 private:
  void add(char c);
  void complete_chunk();
  void flush_pending();

  bool strip_colors_;
  Sink sink_;
  bool under_bar_ = false;          // nothing taken yet since the bar line
  bool checked_for_color_ = false;  // the chunk being assembled began without or after one
  std::string pending_;             // what may be the article colours at a chunk's start
  std::string chunk_;               // the chunk being assembled
  std::string held_;                // the last whole chunk, which may end the article
  bool holding_ = false;
};

}  // namespace kovran
