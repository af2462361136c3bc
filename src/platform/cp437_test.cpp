/*
 * Checks the code page 437 conversions in both directions, the UTF-8 test and the encoding of
 * single characters. The byte table is held against an independent source: all 256 bytes go
 * through a temporary file into the system's iconv, and a small local decoder turns its output
 * into code points to compare. The remaining tests compare results with expected bytes written out
 * by hand, many of them in tables whose row name is printed when a row fails. The tests share no
 * state, so they can run in any order.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kovran {
namespace {

// Both ends are included. The counter is wider than a byte so that a `last` of 0xFF ends the loop;
// an unsigned char would wrap to 0 and never pass it.
std::string all_bytes(unsigned first, unsigned last) {
  std::string bytes;
  for (unsigned b = first; b <= last; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// The shell's own exit status gives the answer, 0 when it finds the command; the redirections keep
// its output out of the test log.
bool have_iconv() { return std::system("command -v iconv >/dev/null 2>&1") == 0; }

// What the system's iconv makes of `bytes` read as CP437; empty on failure.
std::string iconv_cp437_to_utf8(const std::string& bytes) {
  // mkstemp() replaces the six X's in place, so the path must be a writable string and must end
  // with them.
  std::string path = (std::filesystem::temp_directory_path() / "kovran-cp437-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  ::close(fd);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before iconv opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  std::string output;
  if (FILE* pipe = ::popen(("LC_ALL=C iconv -f CP437 -t UTF-8 '" + path + "'").c_str(), "r")) {
    char buffer[512];
    // Appending by count keeps the NUL that byte 00 turns into; treating the buffer as a C string
    // would lose what follows it.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, got);
    }
    // A non-zero exit may come after partial output. Clearing it leaves callers one sign of
    // failure, the empty string.
    if (::pclose(pipe) != 0) output.clear();
  }
  std::filesystem::remove(path);
  return output;
}

// A plain decoder of well-formed UTF-8 such as iconv writes, kept apart from
// the code under test.
std::vector<char32_t> code_points_of(const std::string& utf8) {
  std::vector<char32_t> code_points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // Tells the length from the lead byte alone, so the input must be well-formed: a stray
    // continuation byte such as 82 would count as a two-byte lead.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves just the lead's payload bits: 1F for two bytes, 0F for three, 07 for four.
    // For C3 87, C3 & 1F is 3, and (3 << 6) | 7 gives C7, which is Ç.
    char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    code_points.push_back(value);
    i += length;
  }
  return code_points;
}

TEST(Cp437Table, EveryByteMapsAsIconvHasIt) {
  if (!have_iconv()) GTEST_SKIP() << "iconv is not installed (Debian package libc-bin)";
  const std::string iconv_output = iconv_cp437_to_utf8(all_bytes(0x00, 0xFF));
  ASSERT_FALSE(iconv_output.empty()) << "iconv -f CP437 -t UTF-8 failed";
  const std::vector<char32_t> expected = code_points_of(iconv_output);
  // Must stop the test on a mismatch, since the loop below indexes `expected` by byte value up to
  // 255.
  ASSERT_EQ(expected.size(), 256u);
  for (unsigned b = 0; b <= 0xFF; ++b) {
    EXPECT_EQ(cp437_code_point(static_cast<unsigned char>(b)), expected[b])
        << std::hex << "byte 0x" << b << ": iconv gives U+" << static_cast<unsigned>(expected[b]);
  }
  // The same bytes as text for the console.
  EXPECT_EQ(cp437_to_utf8(all_bytes(0x00, 0xFF)), iconv_output);
}

TEST(Cp437Table, HighHalfSurvivesARoundTrip) {
  const std::string high = all_bytes(0x80, 0xFF);
  const std::string shown = cp437_to_utf8(high);
  EXPECT_TRUE(is_multibyte_utf8(shown));
  const Cp437Conversion back = utf8_to_cp437(shown);
  EXPECT_EQ(back.text, high);
  EXPECT_TRUE(back.unmapped.empty());
}

TEST(Cp437ToUtf8, KeepsControlBytesAndShowsGlyphs) {
  EXPECT_EQ(cp437_to_utf8("\x1b[1;33m\xC9\xCD\xBB\r\n\x05\x10\x1a"),
            "\x1b[1;33m╔═╗\r\n\x05\x10\x1a");
  // The length is given because a string built from the bare literal would end at its NUL.
  EXPECT_EQ(cp437_to_utf8(std::string("a\0b\x7F", 4)), std::string("a\0b\x7F", 4));
  EXPECT_EQ(cp437_to_utf8("\xB0\xB1\xB2\xDB \x82\xFE\xFF"), "░▒▓█ é■\u00A0");
}

struct ConversionCase {
  const char* name;
  std::string utf8;
  std::string cp437;
  std::vector<char32_t> unmapped;
};

TEST(Utf8ToCp437, ConvertsMarksAndListsUnmapped) {
  // In the last row 82 is a continuation byte without a lead and C3 a lead without its
  // continuation. Each becomes its own '?', yet U+FFFD is listed once.
  const ConversionCase cases[] = {
      {"dash CP437 lacks takes its plain form", "Café — new menu", "Caf\x82 - new menu", {}},
      {"frames and shading", "╔═╗║╚╝░▒▓█", "\xC9\xCD\xBB\xBA\xC8\xBC\xB0\xB1\xB2\xDB", {}},
      {"letters and signs", "àèß±≈µ°\u00A0", "\x85\x8A\xE1\xF1\xF7\xE6\xF8\xFF", {}},
      {"control bytes pass",
       std::string("\x1b[0;31m\r\n\t\x1a\x00\x7F", 13),
       std::string("\x1b[0;31m\r\n\t\x1a\x00\x7F", 13),
       {}},
      // The PC shows these on control bytes, which must stay control bytes.
      {"no glyphs on control bytes", "☺♥♪⌂", "????", {U'\u263A', U'\u2665', U'\u266A', U'\u2302'}},
      {"each unmapped once, first seen first",
       "♣ ☺ ♣ ¶ ☺",
       "? ? ? ? ?",
       {U'\u2663', U'\u263A', U'\u00B6'}},
      {"four-byte character", "ok \U0001F600!", "ok ?!", {U'\U0001F600'}},
      {"bytes that are not UTF-8", "Caf\x82 \xC3", "Caf? ?", {U'\uFFFD'}},
  };
  for (const ConversionCase& c : cases) {
    const Cp437Conversion got = utf8_to_cp437(c.utf8);
    EXPECT_EQ(got.text, c.cp437) << c.name;
    EXPECT_EQ(got.unmapped, c.unmapped) << c.name;
  }
}

// What today's editors and word processors type by themselves, and the
// bytes a caller's screen must get for it.
TEST(Utf8ToCp437, WritesThePlainFormOfWhatCp437Lacks) {
  // Some expected strings are split after a hex escape because the escape takes in every hex digit
  // that follows: "\xA4and" would be read as A4A, not as A4 and then "and".
  const ConversionCase cases[] = {
      {"dashes and minus", "a\u2010b\u2011c\u2012d–e—f\u2015g\u2212h", "a-b-c-d-e-f-g-h", {}},
      {"single quotes, curly, low and angled", "‘it’s’ ‚x‛ ‹y›", "'it's' 'x' 'y'", {}},
      {"double quotes and primes", "“Hi” „da“ 5′ 6″", "\"Hi\" \"da\" 5' 6\"", {}},
      {"ellipsis, euro, trade and copyright marks",
       "Wait… 5€ X™ ©2026 ®",
       "Wait... 5EUR XTM (C)2026 (R)",
       {}},
      {"spaces; no-break ones as CP437's own",
       "a\u2002b\u2003c\u2009d\u3000e\u202Ff\u2007g",
       "a b c d e\xFF"
       "f\xFFg",
       {}},
      {"no-break space CP437 has",
       "a\u00A0b",
       "a\xFF"
       "b",
       {}},
      {"what shows as nothing goes",
       "zero\u200Bwidth soft\u00ADhyphen \u2060x\uFEFFy",
       "zerowidth softhyphen xy",
       {}},
      {"bullets", "• one ‣ two ◦ three ∙ four", "\xF9 one * two * three \xF9 four", {}},
      {"letters CP437 lacks, with accents dropped",
       "ÀÃÈÊÍÒÕØÙÝ ãõøý ŒœŠšŽžŸ Þþð",
       "AAEEIOOOUY aooy OEoeSsZzY THthd",
       {}},
      {"letters CP437 has stay its own",
       "Café ñandú Zürich Ærø",
       "Caf\x82 \xA4"
       "and\xA3 Z\x81rich \x92r"
       "o",
       {}},
      {"a letter and its combining accent are one character",
       "Cafe\u0301 nin\u0303o A\u030A",
       "Caf\x82 ni\xA4o \x8F",
       {}},
      {"a combining accent that makes no such character is dropped",
       "x\u0301 e\u0304 \u00E9\u0301 \u0301",
       "x e \x82 ",
       {}},
      {"signs", "2×3 ¾ ¹³ 1⁄2 → ← ↔ a∗b ´", "2x3 3/4 13 1/2 -> <- <-> a*b '", {}},
      {"the bar of a sample headline",
       "Café night — ñandú & Zürich … €5",
       "Caf\x82 night - \xA4"
       "and\xA3 & Z\x81rich ... EUR5",
       {}},
      {"only what has no plain form is listed", "§1 – ☺ ™", "?1 - ? TM", {U'\u00A7', U'\u263A'}},
  };
  for (const ConversionCase& c : cases) {
    const Cp437Conversion got = utf8_to_cp437(c.utf8);
    EXPECT_EQ(got.text, c.cp437) << c.name;
    EXPECT_EQ(got.unmapped, c.unmapped) << c.name;
  }
}

struct Utf8Case {
  const char* name;
  std::string text;
  bool multibyte_utf8;
};

TEST(IsMultibyteUtf8, AcceptsOnlyWellFormedTextBeyondAscii) {
  // Rows sit on both sides of each limit. F4 8F BF BF is U+10FFFF, while F4 90 80 80 would decode
  // to 110000, one too far; E0 80 AF would decode to 2F, which fits in one byte.
  const Utf8Case cases[] = {
      {"accented word", "Café", true},
      {"smallest two-byte U+0080", "\xC2\x80", true},
      {"smallest three-byte U+0800", "\xE0\xA0\x80", true},
      {"last before surrogates U+D7FF", "\xED\x9F\xBF", true},
      {"first after surrogates U+E000", "\xEE\x80\x80", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"smallest four-byte U+10000", "\xF0\x90\x80\x80", true},
      {"largest U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"empty", "", false},
      {"ASCII only, colour sequence included", "News\x1b[1;31m today\r\n", false},
      {"overlong two-byte slash", "\xC0\xAF", false},
      {"overlong two-byte C1", "\xC1\xBF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"overlong four-byte", "\xF0\x80\x80\xAF", false},
      {"high surrogate", "\xED\xA0\x80", false},
      {"low surrogate", "\xED\xBF\xBF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
      {"lead byte FF", "\xFF", false},
      {"lone continuation byte", "caf\xA9", false},
      {"cut off at the end, two-byte", "Caf\xC3", false},
      {"cut off at the end, three-byte", "dash \xE2\x80", false},
      {"cut off at the end, four-byte", "\xF0\x9F\x98", false},
      {"cut off before ASCII", "\xE2\x80-- rest", false},
      {"valid text, then one bad byte", "Café \xE9t\xE9", false},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(is_multibyte_utf8(c.text), c.multibyte_utf8) << c.name;
  }
}

TEST(IsMultibyteUtf8, RejectsCp437Art) {
  // Each sample breaks UTF-8 early: C9 CD is a two-byte lead followed by another lead, and B0 or
  // 82 is a continuation byte with no lead before it.
  const std::string art[] = {
      "\xC9\xCD\xCD\xCD\xBB\r\n\xBA Hi \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n",
      "\xDA\xC4\xC4\xBF \xC0\xC4\xC4\xD9",
      "\xB0\xB1\xB2\xDB\xDB\xB2\xB1\xB0",
      "\x1b[1;33mCaf\x82 \x85 la cr\x8Ame\x1b[0m",
      "\x1b[0;37;44m\xCD\xCD\xB5 Headline \xC6\xCD\xCD\xB5POSTED: 01/02/03 at 04:05\xC6\xCD\xCD",
  };
  for (const std::string& text : art) EXPECT_FALSE(is_multibyte_utf8(text)) << text;
}

TEST(Utf8Of, EncodesEveryLengthAndReplacesNonCharacters) {
  // The values pair the last of one length with the first of the next: 7F and 80, 7FF and 800,
  // FFFF and 10000. Both ends of the surrogate range and the first value past 10FFFF must give EF
  // BF BD, which is U+FFFD.
  const std::pair<char32_t, std::string> cases[] = {
      {U'\0', std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2014, "\xE2\x80\x94"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& [code_point, bytes] : cases) {
    // The cast prints the code point as a number; C++20 deletes output of char32_t to a narrow
    // stream.
    EXPECT_EQ(utf8_of(code_point), bytes) << std::hex << static_cast<unsigned>(code_point);
  }
}

}  // namespace
}  // namespace kovran
