/*
 * Converts text between UTF-8 and code page 437 with tables held in the code. Towards code page
 * 437, decode_at() takes one character at a time; a letter and its accent are joined first, then
 * the page's own bytes are tried, then the plain forms, and what is left becomes a question mark
 * and is noted for the caller. The way back needs only kHighHalf and utf8_of(). The searches halve
 * sorted tables, so a new entry in kPlain or kComposed must go in at its sorted place.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace kovran {
namespace {

// Stands for an ill-formed byte. Neither the code page nor kPlain has it, so utf8_to_cp437()
// writes a question mark and lists it in unmapped.
constexpr char32_t kReplacement = U'\uFFFD';

// Bytes 80-FF.
constexpr std::array<char32_t, 128> kHighHalf = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // A8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // B8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // C8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // D8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // E8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // F8
};

// The text is already in code page 437, so it may hold high bytes: U+2022 becomes F9, and U+2007
// becomes FF, the page's no-break space.
struct Plain {
  char32_t code_point;
  std::string_view text;  // code page 437 bytes; may be empty
};

// The usual plain form of characters that code page 437 lacks and today's
// editors type by themselves, sorted by character. Kept here rather than
// taken from iconv so that every platform converts alike; iconv's
// transliteration guided the choice. A form of several characters is what
// a reader expects ("..." for the ellipsis, "EUR"); a character that shows
// as nothing (zero-width spaces, the soft hyphen, which marks where a word
// may break) becomes nothing.
constexpr std::array<Plain, 98> kPlain = {{
    {U'\u00A4', "*"},   {U'\u00A6', "|"},   {U'\u00A9', "(C)"},  {U'\u00AD', ""},
    {U'\u00AE', "(R)"}, {U'\u00B3', "3"},   {U'\u00B4', "'"},    {U'\u00B8', ","},
    {U'\u00B9', "1"},   {U'\u00BE', "3/4"}, {U'\u00C0', "A"},    {U'\u00C1', "A"},
    {U'\u00C2', "A"},   {U'\u00C3', "A"},   {U'\u00C8', "E"},    {U'\u00CA', "E"},
    {U'\u00CB', "E"},   {U'\u00CC', "I"},   {U'\u00CD', "I"},    {U'\u00CE', "I"},
    {U'\u00CF', "I"},   {U'\u00D0', "D"},   {U'\u00D2', "O"},    {U'\u00D3', "O"},
    {U'\u00D4', "O"},   {U'\u00D5', "O"},   {U'\u00D7', "x"},    {U'\u00D8', "O"},
    {U'\u00D9', "U"},   {U'\u00DA', "U"},   {U'\u00DB', "U"},    {U'\u00DD', "Y"},
    {U'\u00DE', "TH"},  {U'\u00E3', "a"},   {U'\u00F0', "d"},    {U'\u00F5', "o"},
    {U'\u00F8', "o"},   {U'\u00FD', "y"},   {U'\u00FE', "th"},   {U'\u0152', "OE"},
    {U'\u0153', "oe"},  {U'\u0160', "S"},   {U'\u0161', "s"},    {U'\u0178', "Y"},
    {U'\u017D', "Z"},   {U'\u017E', "z"},   {U'\u02C6', "^"},    {U'\u02DC', "~"},
    {U'\u2000', " "},   {U'\u2001', " "},   {U'\u2002', " "},    {U'\u2003', " "},
    {U'\u2004', " "},   {U'\u2005', " "},   {U'\u2006', " "},    {U'\u2007', "\xFF"},
    {U'\u2008', " "},   {U'\u2009', " "},   {U'\u200A', " "},    {U'\u200B', ""},
    {U'\u2010', "-"},   {U'\u2011', "-"},   {U'\u2012', "-"},    {U'\u2013', "-"},
    {U'\u2014', "-"},   {U'\u2015', "-"},   {U'\u2018', "'"},    {U'\u2019', "'"},
    {U'\u201A', "'"},   {U'\u201B', "'"},   {U'\u201C', "\""},   {U'\u201D', "\""},
    {U'\u201E', "\""},  {U'\u201F', "\""},  {U'\u2020', "+"},    {U'\u2022', "\xF9"},
    {U'\u2023', "*"},   {U'\u2026', "..."}, {U'\u202F', "\xFF"}, {U'\u2032', "'"},
    {U'\u2033', "\""},  {U'\u2039', "'"},   {U'\u203A', "'"},    {U'\u2043', "*"},
    {U'\u2044', "/"},   {U'\u205F', " "},   {U'\u2060', ""},     {U'\u20AC', "EUR"},
    {U'\u2122', "TM"},  {U'\u2190', "<-"},  {U'\u2192', "->"},   {U'\u2194', "<->"},
    {U'\u2212', "-"},   {U'\u2215', "/"},   {U'\u2217', "*"},    {U'\u25E6', "*"},
    {U'\u3000', " "},   {U'\uFEFF', ""},
}};

// The order must rise strictly, so a character entered twice fails the build just as one out of
// place does.
constexpr bool sorted_by_character(const std::array<Plain, kPlain.size()>& table) {
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (table[i - 1].code_point >= table[i].code_point) return false;
  }
  return true;
}
static_assert(sorted_by_character(kPlain), "kPlain is searched by halving");

// An empty result and no result differ: with an empty form the character vanishes, while nullopt
// makes utf8_to_cp437() write a question mark.
std::optional<std::string_view> plain_form(char32_t code_point) {
  // An accent typed as a mark of its own after a letter it does not make
  // one character with is dropped, as iconv does: the letter stays.
  if (code_point >= 0x0300 && code_point <= 0x036F) return std::string_view();
  const auto found = std::lower_bound(
      kPlain.begin(), kPlain.end(), code_point,
      [](const Plain& entry, char32_t wanted) { return entry.code_point < wanted; });
  // lower_bound() gives the first entry not below the wanted character, which may be a later one
  // or the end: U+00A5 lands on the entry for U+00A6, so equality must be checked.
  if (found == kPlain.end() || found->code_point != code_point) return std::nullopt;
  return found->text;
}

struct Composed {
  char32_t letter;
  char32_t mark;
  char32_t composed;
};

// A letter and the combining accent after it, as decomposed text (which
// some editors on the Mac save) writes them, and the one character they
// are: the letters of Latin-1, sorted by letter and accent.
constexpr std::array<Composed, 53> kComposed = {{
    {U'A', U'\u0300', U'\u00C0'}, {U'A', U'\u0301', U'\u00C1'}, {U'A', U'\u0302', U'\u00C2'},
    {U'A', U'\u0303', U'\u00C3'}, {U'A', U'\u0308', U'\u00C4'}, {U'A', U'\u030A', U'\u00C5'},
    {U'C', U'\u0327', U'\u00C7'}, {U'E', U'\u0300', U'\u00C8'}, {U'E', U'\u0301', U'\u00C9'},
    {U'E', U'\u0302', U'\u00CA'}, {U'E', U'\u0308', U'\u00CB'}, {U'I', U'\u0300', U'\u00CC'},
    {U'I', U'\u0301', U'\u00CD'}, {U'I', U'\u0302', U'\u00CE'}, {U'I', U'\u0308', U'\u00CF'},
    {U'N', U'\u0303', U'\u00D1'}, {U'O', U'\u0300', U'\u00D2'}, {U'O', U'\u0301', U'\u00D3'},
    {U'O', U'\u0302', U'\u00D4'}, {U'O', U'\u0303', U'\u00D5'}, {U'O', U'\u0308', U'\u00D6'},
    {U'U', U'\u0300', U'\u00D9'}, {U'U', U'\u0301', U'\u00DA'}, {U'U', U'\u0302', U'\u00DB'},
    {U'U', U'\u0308', U'\u00DC'}, {U'Y', U'\u0301', U'\u00DD'}, {U'a', U'\u0300', U'\u00E0'},
    {U'a', U'\u0301', U'\u00E1'}, {U'a', U'\u0302', U'\u00E2'}, {U'a', U'\u0303', U'\u00E3'},
    {U'a', U'\u0308', U'\u00E4'}, {U'a', U'\u030A', U'\u00E5'}, {U'c', U'\u0327', U'\u00E7'},
    {U'e', U'\u0300', U'\u00E8'}, {U'e', U'\u0301', U'\u00E9'}, {U'e', U'\u0302', U'\u00EA'},
    {U'e', U'\u0308', U'\u00EB'}, {U'i', U'\u0300', U'\u00EC'}, {U'i', U'\u0301', U'\u00ED'},
    {U'i', U'\u0302', U'\u00EE'}, {U'i', U'\u0308', U'\u00EF'}, {U'n', U'\u0303', U'\u00F1'},
    {U'o', U'\u0300', U'\u00F2'}, {U'o', U'\u0301', U'\u00F3'}, {U'o', U'\u0302', U'\u00F4'},
    {U'o', U'\u0303', U'\u00F5'}, {U'o', U'\u0308', U'\u00F6'}, {U'u', U'\u0300', U'\u00F9'},
    {U'u', U'\u0301', U'\u00FA'}, {U'u', U'\u0302', U'\u00FB'}, {U'u', U'\u0308', U'\u00FC'},
    {U'y', U'\u0301', U'\u00FD'}, {U'y', U'\u0308', U'\u00FF'},
}};

static_assert(std::is_sorted(kComposed.begin(), kComposed.end(),
                             [](const Composed& a, const Composed& b) {
                               return std::pair{a.letter, a.mark} < std::pair{b.letter, b.mark};
                             }),
              "kComposed is searched by halving");

// The one character `letter` followed by `mark` is, if it is one of those.
std::optional<char32_t> composed(char32_t letter, char32_t mark) {
  // Letter and accent are compared as one pair, in the order the table is sorted by. The letter e
  // with U+0301 gives U+00E9, while e with U+0303 lands on the entry for e with U+0308 and is
  // turned down below.
  const auto found =
      std::lower_bound(kComposed.begin(), kComposed.end(), std::pair{letter, mark},
                       [](const Composed& entry, const std::pair<char32_t, char32_t>& wanted) {
                         return std::pair{entry.letter, entry.mark} < wanted;
                       });
  if (found == kComposed.end() || found->letter != letter || found->mark != mark) {
    return std::nullopt;
  }
  return found->composed;
}

struct Reverse {
  char32_t code_point;
  unsigned char byte;
};

// The high half sorted by character, for the way back.
constexpr std::array<Reverse, 128> kReverse = [] {
  std::array<Reverse, 128> reverse{};
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    reverse[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
  }
  // kHighHalf is in byte order, not character order, so cp437_byte() could not halve it directly.
  // After sorting, U+00A0 with byte FF comes first. The sort runs at compile time, and a change to
  // kHighHalf carries over by itself.
  std::sort(reverse.begin(), reverse.end(),
            [](const Reverse& a, const Reverse& b) { return a.code_point < b.code_point; });
  return reverse;
}();

std::optional<unsigned char> cp437_byte(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  const auto found = std::lower_bound(
      kReverse.begin(), kReverse.end(), code_point,
      [](const Reverse& entry, char32_t wanted) { return entry.code_point < wanted; });
  if (found == kReverse.end() || found->code_point != code_point) return std::nullopt;
  return found->byte;
}

using Decoded = Utf8Character;

// The character that starts at `at`; an ill-formed sequence takes no bytes.
Decoded decode_at(std::string_view text, std::size_t at) {
  // `at` must be below text.size(), since the lead byte is read without a check. The cast matters
  // where char is signed: C3 would otherwise be negative and miss the range tests.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t code_point;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07u, smallest = 0x10000;
  } else {
    return {0, 0};  // a continuation byte, C0/C1 (always overlong) or F5-FF
  }
  if (text.size() - at < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return {0, 0};
    // Each continuation byte adds six bits: for E2 82 AC the lead leaves 2, then the value grows
    // to 82 and to 20AC hex, the euro sign.
    code_point = (code_point << 6) | (byte(at + i) & 0x3Fu);
  }
  // Refuses forms longer than needed, such as E0 80 80 for 0, and values past the last character,
  // such as F4 90 80 80 for 110000 hex.
  if (code_point < smallest || code_point > 0x10FFFF) return {0, 0};
  // Surrogates, such as D800 from ED A0 80, are not allowed in UTF-8.
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return {0, 0};
  return {code_point, length};
}

}  // namespace

// Length 0 marks an ill-formed sequence, so a caller that walks a text must then step on by itself
// or it never gets further.
Utf8Character utf8_character_at(std::string_view text, std::size_t at) {
  return decode_at(text, at);
}

char32_t cp437_code_point(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : kHighHalf[byte - 0x80u];
}

// True only if the whole text is well-formed and some character takes several bytes, so ASCII and
// empty text give false. One bad byte decides it: "Caf" followed by 82, an accented e in code page
// 437, gives false, since 82 cannot lead a sequence.
bool is_multibyte_utf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decode_at(text, at);
    if (decoded.length == 0) return false;
    multibyte = multibyte || decoded.length > 1;
    at += decoded.length;
  }
  return multibyte;
}

Cp437Conversion utf8_to_cp437(std::string_view utf8) {
  Cp437Conversion conversion;
  conversion.text.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    Decoded decoded = decode_at(utf8, at);
    // Steps over one byte only, so that the loop moves on and a good character right after is
    // kept: E2 followed by A becomes a question mark and A.
    if (decoded.length == 0) decoded = {kReplacement, 1};
    at += decoded.length;
    // The letters in kComposed are ASCII, so nothing else needs a look ahead. An e and U+0301
    // become U+00E9 and then byte 82; without this step the accent would be dropped and a bare e
    // left. If the next bytes are ill-formed, their code point 0 matches no accent and the next
    // round deals with them.
    if (decoded.code_point < 0x80 && at < utf8.size()) {
      const Decoded next = decode_at(utf8, at);
      if (const std::optional<char32_t> one = composed(decoded.code_point, next.code_point)) {
        decoded.code_point = *one;
        at += next.length;
      }
    }
    if (const std::optional<unsigned char> byte = cp437_byte(decoded.code_point)) {
      conversion.text.push_back(static_cast<char>(*byte));
      continue;
    }
    // The form may be empty: then nothing is written, and the character is not listed as unmapped
    // either.
    if (const std::optional<std::string_view> plain = plain_form(decoded.code_point)) {
      conversion.text += *plain;
      continue;
    }
    conversion.text.push_back('?');
    std::vector<char32_t>& unmapped = conversion.unmapped;
    // Keeps one entry for a character however often it occurs, in order of first appearance; the
    // question mark is written each time.
    if (std::find(unmapped.begin(), unmapped.end(), decoded.code_point) == unmapped.end()) {
      unmapped.push_back(decoded.code_point);
    }
  }
  return conversion;
}

// No byte can fail, as all 256 have a character. Control bytes pass unchanged, so BufferedConsole
// filters the converted text.
std::string cp437_to_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      text += utf8_of(kHighHalf[byte - 0x80u]);
    }
  }
  return text;
}

// Surrogates and values above 10FFFF, which UTF-8 cannot carry, come out as the replacement
// character, EF BF BD, so the result is well-formed for whatever number comes in.
std::string utf8_of(char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = kReplacement;
  }
  const auto unit = [](char32_t bits) { return static_cast<char>(bits); };
  std::string bytes;
  if (code_point < 0x80) {
    bytes.push_back(unit(code_point));
  } else if (code_point < 0x800) {
    // The lead takes the upper five bits and the next byte the lower six: U+00E9 splits into 3 and
    // 29 hex, giving C3 A9.
    bytes.push_back(unit(0xC0 | (code_point >> 6)));
    bytes.push_back(unit(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    bytes.push_back(unit(0xE0 | (code_point >> 12)));
    bytes.push_back(unit(0x80 | ((code_point >> 6) & 0x3F)));
    bytes.push_back(unit(0x80 | (code_point & 0x3F)));
  } else {
    bytes.push_back(unit(0xF0 | (code_point >> 18)));
    bytes.push_back(unit(0x80 | ((code_point >> 12) & 0x3F)));
    bytes.push_back(unit(0x80 | ((code_point >> 6) & 0x3F)));
    bytes.push_back(unit(0x80 | (code_point & 0x3F)));
  }
  return bytes;
}

}  // namespace kovran
