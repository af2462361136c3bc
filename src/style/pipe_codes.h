// The pipe codes that the software of many boards reads in text: a bar and
// two digits, |00 to |15 a foreground colour, |16 to |23 a background
// colour, and || a bar of its own. A board whose sysop writes articles in
// them asks for them with `colour codes = pipe`; posting then turns each
// into the ANSI colour sequence it stands for, once, before anything else
// looks at the article, so that the bulletins treat it as a sequence typed
// into the article.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "style/color.h"

namespace kovran {

// The colour sequence of pipe code `code`, 0 to 23. The numbers are those
// of the PC's text attributes, as the boards that read pipe codes have
// them: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8 to 15 the same bright (14 yellow, 15 white); 16 to 23 the
// backgrounds 0 to 7. Each sets one thing and leaves the rest as it is:
// a bright foreground is ESC[1;3Nm, a dark one ESC[22;3Nm (22, normal
// intensity, ends the brightness of a bright one before it without
// resetting the background, as ESC[0m would), a background ESC[4Nm.
std::string pipe_code_sequence(int code);

// Translates the pipe codes of `text` from the start, appending the result
// to `out`, and gives how many bytes of `text` it took: all of them when
// `at_end` says nothing follows, else all but a bar (and a digit) at the
// end that the text to come may make a code of. A bar followed by neither
// two digits 00 to 23 nor a second bar stays as it is.
std::size_t translate_pipe_codes(std::string_view text, bool at_end, std::string& out);

// The whole of `text` translated.
std::string translate_pipe_codes(std::string_view text);

// A file read with its pipe codes translated, when `codes` asks for them;
// as it is with ColorCodes::ansi. `file` must outlive it.
class PipeCodeText final : public ReadableFile {
 public:
  PipeCodeText(ReadableFile& file, ColorCodes codes) : file_(file), codes_(codes) {}

  Result<std::size_t> read(char* buffer, std::size_t size) override;

 private:
  ReadableFile& file_;
  ColorCodes codes_;
  std::string read_;        // read from file_, not yet translated
  std::string translated_;  // translated, not yet handed out
  std::size_t handed_ = 0;  // of translated_
  bool ended_ = false;      // file_ gave its end
};

}  // namespace kovran
