#include "platform/terminal_safe.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovran {
namespace {

// Bytes that pass without a closer look.
bool plain(unsigned char byte, bool utf8_console) {
  if (byte < 0x20) return byte == '\n';
  if (byte == 0x7F) return false;
  if (byte < 0x80) return true;
  return !utf8_console && byte > 0x9F;
}

// The length of the colour sequence at `at`, or 0 when none starts there.
std::size_t colour_sequence_length(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "\x1b[") return 0;
  for (std::size_t i = at + 2; i < text.size(); ++i) {
    if (text[i] == 'm') return i + 1 - at;
    if ((text[i] < '0' || text[i] > '9') && text[i] != ';') return 0;
  }
  return 0;
}

// What stands at `at` after a run of plain bytes: `keep` bytes that pass
// as they are, or `drop` bytes shown as one '?'.
struct Unit {
  std::size_t keep = 0;
  std::size_t drop = 0;
};

Unit unit_at(std::string_view text, std::size_t at, bool utf8_console, bool colours) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (colours) {
    if (const std::size_t sequence = colour_sequence_length(text, at); sequence > 0) {
      return {sequence, 0};
    }
  }
  if (!utf8_console || byte < 0x80) return {0, 1};
  const Utf8Character character = utf8_character_at(text, at);
  if (character.length > 0) {
    // A C1 control takes its two bytes.
    return character.code_point > 0x9F ? Unit{character.length, 0} : Unit{0, character.length};
  }
  // Of a stray byte, only 80-9F is a control: a terminal shows the others
  // as a replacement glyph, and a lenient decoder finds no control in them,
  // since an overlong form of one always holds a byte 80-9F.
  return byte > 0x9F ? Unit{1, 0} : Unit{0, 1};
}

// Whether the eight bytes at `at` are all printable ASCII, 20-7E, which
// nearly all of a console's text is: looked at in one word.
bool printable_word(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  // Some byte below 20; some byte 7F; some byte 80 or above.
  const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
  const std::uint64_t del = word ^ (kOnes * 0x7F);
  const std::uint64_t is_del = (del - kOnes) & ~del & kHighs;
  return (below | is_del | (word & kHighs)) == 0;
}

std::size_t plain_run_end(std::string_view text, std::size_t at, bool utf8_console) {
#if defined(__SSE2__)
  // Sixteen bytes at a time where the compiler targets SSE2: the bytes
  // plain() passes, found with signed compares (80-FF are below zero).
  const __m128i space_less_one = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i c1_last = _mm_set1_epi8(static_cast<char>(0x9F));
  const __m128i zero = _mm_setzero_si128();
  // Bit i set: byte i of the sixteen at `from` does not pass.
  const auto stops_at = [&](std::size_t from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    __m128i passes = _mm_or_si128(
        _mm_and_si128(_mm_cmpgt_epi8(bytes, space_less_one), _mm_cmplt_epi8(bytes, del)),
        _mm_cmpeq_epi8(bytes, lf));
    if (!utf8_console) {
      passes = _mm_or_si128(
          passes, _mm_and_si128(_mm_cmpgt_epi8(bytes, c1_last), _mm_cmplt_epi8(bytes, zero)));
    }
    return static_cast<unsigned>(~_mm_movemask_epi8(passes)) & 0xFFFFU;
  };
  for (; text.size() - at >= 16; at += 16) {
    if (const unsigned stops = stops_at(at); stops != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(stops));
    }
  }
  if (at < text.size() && text.size() >= 16) {
    // The last sixteen bytes, of which those before `at` are judged already.
    const std::size_t last = text.size() - 16;
    const unsigned stops = stops_at(last) >> (at - last);
    return stops != 0 ? at + static_cast<std::size_t>(std::countr_zero(stops)) : text.size();
  }
#endif
  while (at < text.size()) {
    if (text.size() - at >= 8 && printable_word(text.data() + at)) {
      at += 8;
    } else if (plain(static_cast<unsigned char>(text[at]), utf8_console)) {
      ++at;
    } else {
      break;
    }
  }
  return at;
}

}  // namespace

void append_terminal_safe(std::string& out, std::string_view text, bool utf8_console,
                          bool colours) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t run = plain_run_end(text, at, utf8_console);
    out.append(text, at, run - at);
    at = run;
    if (at == text.size()) break;
    const Unit unit = unit_at(text, at, utf8_console, colours);
    if (unit.keep > 0) {
      out.append(text, at, unit.keep);
      at += unit.keep;
    } else {
      out += '?';
      at += unit.drop;
    }
  }
}

bool is_terminal_safe(std::string_view text, bool utf8_console, bool colours) {
  std::size_t at = 0;
  while ((at = plain_run_end(text, at, utf8_console)) < text.size()) {
    const Unit unit = unit_at(text, at, utf8_console, colours);
    if (unit.keep == 0) return false;
    at += unit.keep;
  }
  return true;
}

}  // namespace kovran
