// A text file the sysop wrote, the article or XTRAINFO.TXT, as the
// bulletins take it. Today's editors save UTF-8, but callers' screens show
// code page 437: a file that is well-formed UTF-8 with at least one
// character beyond ASCII is converted, anything else passes byte for byte,
// so that code page 437 art, which is almost never well-formed UTF-8, is
// never touched.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"

namespace kovran {

// How much of a file is read ahead to tell UTF-8 from code page 437. An
// article is a few screens; one this long is posted without the check.
inline constexpr std::size_t kHeldTextBytes = std::size_t{1} << 20;

class SysopText final : public ReadableFile {
 public:
  enum class Form {
    cp437,      // passes byte for byte
    utf8,       // converted; what is read is code page 437
    unchecked,  // longer than held and UTF-8 as far as held: passes byte for byte
  };

  // Reads up to `held` bytes of `file` ahead; the rest, if any, is read
  // from `file` when its turn comes, so `file` must outlive the result.
  // What a reader gets is, as from the file, DOS text: a Ctrl-Z still ends
  // it. Converted text leaves out a leading byte order mark of UTF-8; text
  // that passes byte for byte keeps every byte, such a mark included.
  static Result<std::unique_ptr<SysopText>> read(ReadableFile& file,
                                                 std::size_t held = kHeldTextBytes);

  Form form() const { return form_; }
  // The `held` it was read with.
  std::size_t held() const { return held_limit_; }
  // Whether the file went on past what was held, with no Ctrl-Z in it to
  // end the text there.
  bool longer_than_held() const { return rest_ != nullptr; }
  // Characters code page 437 lacks, each once in order of first
  // appearance; each became '?'.
  const std::vector<char32_t>& unmapped() const { return unmapped_; }

  Result<std::size_t> read(char* buffer, std::size_t size) override;

 private:
  SysopText() = default;

  Form form_ = Form::cp437;
  std::size_t held_limit_ = 0;
  std::vector<char32_t> unmapped_;
  std::string held_;
  std::size_t position_ = 0;
  ReadableFile* rest_ = nullptr;  // what follows held_, when the file went on
};

// What the console says about a file that was not simply passed on:
// `name` is the file as a progress line names it ("Article",
// "XTRAINFO.TXT"), `what` as a warning does ("the article").
void report_text_form(const SysopText& text, std::string_view name, std::string_view what,
                      Console& console);

// The characters in a warning's list: each as itself where a UTF-8 console
// can show it, and always with its code, as in "♣ (U+2663)"; for any other
// console (`utf8` false) by its code only, so that one output holds one
// character set.
std::string describe_characters(const std::vector<char32_t>& characters, bool utf8);

}  // namespace kovran
