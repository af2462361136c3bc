#include "platform/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kovran {
namespace {

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// How far `bytes` holds plain lines, by their definition, one at a time.
std::size_t plain_by_definition(std::string_view bytes, std::size_t longest,
                                std::string_view watched) {
  std::size_t end = 0;
  for (;;) {
    const std::size_t lf = bytes.find('\n', end);
    if (lf == std::string_view::npos) return end;
    const std::string_view line = bytes.substr(end, lf + 1 - end);
    if (line.size() > longest || line.size() < 2 || line.find('\r') != line.size() - 2 ||
        line.find_first_of(std::string(watched) + '\x1a') != std::string_view::npos) {
      return end;
    }
    end = lf + 1;
  }
}

// On `bytes` whole and cut short at `ends`: where the plain lines end and
// where the first stop lies. The portable way must find what the
// definition finds, and every other way of this machine what the portable
// way finds.
void expect_every_way_as_defined(std::string_view bytes, std::string_view watched,
                                 const std::vector<std::size_t>& ends) {
  const PlainLineScan reference(watched, PlainLineScan::Way::portable);
  for (const PlainLineScan::Way way : PlainLineScan::ways()) {
    const PlainLineScan scan(watched, way);
    SCOPED_TRACE(::testing::Message() << "way " << static_cast<int>(scan.way()));
    for (const std::size_t end : ends) {
      const std::string_view part = bytes.substr(0, end);
      // A copy of its own, so that a read past its end is one the
      // sanitizers see.
      const std::vector<char> copy(part.begin(), part.end());
      const char* begin = copy.data();
      const char* stop = begin + copy.size();
      for (const std::size_t longest : {1, 8, 63, 64, 65, 160}) {
        const std::size_t expected =
            way == PlainLineScan::Way::portable
                ? plain_by_definition(part, longest, watched)
                : static_cast<std::size_t>(reference.end_of_lines(begin, stop, longest) - begin);
        ASSERT_EQ(scan.end_of_lines(begin, stop, longest) - begin, expected)
            << "longest " << longest << ", " << end << " bytes";
      }
      const std::size_t first = part.find_first_of(std::string(watched) + '\x1a');
      const std::size_t expected =
          way == PlainLineScan::Way::portable
              ? (first == std::string_view::npos ? part.size() : first)
              : static_cast<std::size_t>(reference.first_stop(begin, stop) - begin);
      ASSERT_EQ(scan.first_stop(begin, stop) - begin, expected) << end << " bytes";
    }
  }
}

TEST(PlainLineScan, EveryWayFindsWhatTheDefinitionFinds) {
  std::string plain;
  for (std::size_t i = 0; plain.size() < 260; ++i) plain += std::string(i * 13 % 67, 'p') + "\r\n";
  std::vector<std::size_t> every_end;
  for (std::size_t end = 0; end <= plain.size(); ++end) every_end.push_back(end);
  expect_every_way_as_defined(plain, "W\x05", every_end);
  for (const char special : {'\x1a', 'W', '\x05', '\r', '\n', '\0'}) {
    for (std::size_t at = 0; at < plain.size(); ++at) {
      SCOPED_TRACE(::testing::Message() << "byte " << int{special} << " at " << at);
      std::string bytes = plain;
      bytes[at] = special;
      expect_every_way_as_defined(bytes, "W\x05", {at, at + 1, bytes.size()});
    }
  }
}

TEST(PlainLineScan, EveryWayFindsWhatTheDefinitionFindsInRandomBytes) {
  std::mt19937 random(20261222);
  // Mostly text, with line ends, the bytes watched below, and Ctrl-Z.
  const std::string alphabet =
      bytes("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n\r\n\r\nWP\x05\x1a\x10\xff");
  for (const std::string_view watched :
       {std::string_view(), std::string_view("W"), std::string_view("W\x05"),
        std::string_view("W\x05P"), std::string_view("W\x05P\xff")}) {
    SCOPED_TRACE(::testing::Message() << watched.size() << " watched");
    for (int round = 0; round < 300; ++round) {
      std::string text(random() % 300, ' ');
      for (char& c : text) c = alphabet[random() % alphabet.size()];
      // Plain lines more often than chance gives them.
      for (std::size_t at = 2; at < text.size(); at += 1 + random() % 40) {
        text[at - 1] = '\r';
        text[at] = '\n';
      }
      expect_every_way_as_defined(text, watched, {text.size(), text.size() / 2});
    }
  }
}

TEST(PlainLineScan, TakesThePortableWayForManyWatchedBytes) {
  EXPECT_EQ(PlainLineScan("W\x05P").way(), PlainLineScan::Way::portable);
  EXPECT_EQ(PlainLineScan("W\x05", PlainLineScan::ways().back()).way(),
            PlainLineScan::ways().back());
}

TEST(LineSearches, FindWhatTheirDefinitionsFindInRandomBytes) {
  std::mt19937 random(20261225);
  const std::string alphabet = bytes("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\x1a\x05");
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 100, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    // A copy of its own, so that a read past `readable` is one the
    // sanitizers see.
    const std::vector<char> copy(text.begin(), text.end());
    const char* begin = copy.data();
    const char* readable = begin + copy.size();
    const std::size_t from = copy.empty() ? 0 : random() % (copy.size() + 1);
    const std::size_t to = from + (copy.size() == from ? 0 : random() % (copy.size() - from + 1));
    const std::string_view part(begin + from, to - from);
    const std::size_t special = part.find_first_of(bytes("\r\n\x1a"));
    ASSERT_EQ(first_special(begin + from, begin + to, readable) - begin,
              from + (special == std::string_view::npos ? part.size() : special))
        << '"' << text << "\" from " << from << " to " << to;
    const std::size_t lf = part.rfind('\n');
    const char* last = last_lf(begin + from, begin + to);
    if (lf == std::string_view::npos) {
      ASSERT_EQ(last, nullptr) << '"' << text << '"';
    } else {
      ASSERT_EQ(last - begin, from + lf) << '"' << text << '"';
    }
  }
}

}  // namespace
}  // namespace kovran
