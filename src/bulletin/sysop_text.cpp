#include "bulletin/sysop_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace kovran {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kListedCharacters = 20;

// Characters that a terminal does not draw as a glyph of their own, or that
// change how the rest of the line is drawn: these are listed by code only.
bool shows_as_glyph(char32_t c) {
  const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  return !(c < 0xA0 || c == 0xAD || in(0x0300, 0x036F) || in(0x200B, 0x200F) ||
           in(0x2028, 0x202E) || in(0x2060, 0x206F) || in(0xFE00, 0xFE0F) || c == 0xFEFF ||
           in(0xFFF0, 0xFFFF) || in(0xE000, 0xF8FF) || c >= 0xE0000);
}

// Reads until `text` holds `limit` bytes or the file ends, growing `text`
// a step at a time, so that a short file takes little memory.
Status read_up_to(ReadableFile& file, std::size_t limit, std::string& text) {
  constexpr std::size_t kStep = std::size_t{64} * 1024;
  for (std::size_t filled = text.size(); filled < limit;) {
    text.resize(filled + std::min(kStep, limit - filled));
    Result<std::size_t> got = file.read(text.data() + filled, text.size() - filled);
    if (!got.ok()) return got.status();
    filled += got.value();
    text.resize(filled);
    if (got.value() == 0) break;
  }
  return Status();
}

}  // namespace

Result<std::unique_ptr<SysopText>> SysopText::read(ReadableFile& file, std::size_t held) {
  std::unique_ptr<SysopText> text(new SysopText());
  text->held_limit_ = held;
  // One byte more than held tells a file of exactly that size from a longer one.
  if (Status status = read_up_to(file, held + 1, text->held_); !status.ok()) return status;
  const std::size_t ctrl_z = text->held_.find(kCtrlZ);
  const bool whole = text->held_.size() <= held || ctrl_z != std::string::npos;
  std::string_view content(text->held_);
  content = content.substr(0, ctrl_z);

  if (!whole) {
    text->rest_ = &file;
    // A cut may fall inside a character; a line end never does.
    const std::size_t last_line_end = content.rfind('\n');
    if (last_line_end != std::string_view::npos &&
        is_multibyte_utf8(content.substr(0, last_line_end + 1))) {
      text->form_ = Form::unchecked;
    }
    return text;
  }
  if (!is_multibyte_utf8(content)) return text;
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    content.remove_prefix(kByteOrderMark.size());
  }
  Cp437Conversion conversion = utf8_to_cp437(content);
  text->form_ = Form::utf8;
  text->unmapped_ = std::move(conversion.unmapped);
  text->held_ = std::move(conversion.text);
  return text;
}

Result<std::size_t> SysopText::read(char* buffer, std::size_t size) {
  if (position_ < held_.size()) {
    const std::size_t count = std::min(size, held_.size() - position_);
    std::memcpy(buffer, held_.data() + position_, count);
    position_ += count;
    if (position_ == held_.size()) {
      held_.clear();
      held_.shrink_to_fit();
      position_ = 0;
    }
    return count;
  }
  if (rest_ == nullptr) return std::size_t{0};
  return rest_->read(buffer, size);
}

std::string describe_characters(const std::vector<char32_t>& characters, bool utf8) {
  std::string list;
  const std::size_t listed = std::min(characters.size(), kListedCharacters);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) list += ", ";
    const char32_t c = characters[i];
    const bool glyph = utf8 && shows_as_glyph(c);
    if (glyph) list += utf8_of(c) + " ";
    char code[16];
    std::snprintf(code, sizeof code, "%sU+%04X%s", glyph ? "(" : "", static_cast<unsigned>(c),
                  glyph ? ")" : "");
    list += code;
  }
  if (characters.size() > listed) {
    list += " and " + std::to_string(characters.size() - listed) + " more";
  }
  return list;
}

void report_text_form(const SysopText& text, std::string_view name, std::string_view what,
                      Console& console) {
  switch (text.form()) {
    case SysopText::Form::cp437:
      return;
    case SysopText::Form::utf8:
      progress(console, std::string(name) + " is UTF-8: converted to code page 437.\n");
      if (!text.unmapped().empty()) {
        console.alert("Warning: " + std::string(what) +
                      " holds characters that code page 437 lacks; each became ?: " +
                      describe_characters(text.unmapped(), console.utf8()) + ".\n");
      }
      return;
    case SysopText::Form::unchecked:
      console.alert("Warning: " + std::string(what) + " is longer than " +
                    std::to_string(text.held()) +
                    " bytes; it is taken as it is, not converted from UTF-8.\n");
      return;
  }
}

}  // namespace kovran
