// The scans that find where DOS text needs a closer look: line ends, CRs,
// Ctrl-Z and a few watched bytes, looked for many bytes at a time. Each
// has a portable way, which is the reference, and where the compiler
// targets SSE2 (x86-64) or NEON (64-bit ARM) a vector way that must give
// the same.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kovran {

// The first LF, CR or Ctrl-Z in [begin, end), or end. Reads no byte at or
// after `readable`, which is not before end.
const char* first_special(const char* begin, const char* end, const char* readable);

// The last LF in [begin, end), or nullptr.
const char* last_lf(const char* begin, const char* end);

// Judges how far a run of bytes holds plain lines (whole lines that end in
// CR LF, hold no other CR, no Ctrl-Z and no watched byte, and take at most
// `longest` bytes with their CR LF), and where the next Ctrl-Z or watched
// byte lies. Looks at 64 bytes at a time, with SSE2 or NEON where the
// compiler targets it (AVX2 was measured and gained nothing: the scan waits
// on memory); every way gives the same.
class PlainLineScan {
 public:
  enum class Way { portable, sse2, neon };
  // The ways this machine runs, the portable one first and the best last.
  static std::vector<Way> ways();

  // The best way. The vector ways look for up to two watched bytes; with
  // more, the portable way is taken.
  explicit PlainLineScan(std::string_view watched);
  PlainLineScan(std::string_view watched, Way way);

  Way way() const { return way_; }
  // The end of the last whole plain line from `line` on; no byte at or
  // after `end` is read.
  const char* end_of_lines(const char* line, const char* end, std::size_t longest) const;
  // The first Ctrl-Z or watched byte in [begin, end), or end.
  const char* first_stop(const char* begin, const char* end) const;

 private:
  Way way_;
  std::array<char, 3> stops_{};             // Ctrl-Z and the watched bytes, repeated to fill
  std::array<unsigned char, 256> kinds_{};  // for the portable way: what each byte is
};

}  // namespace kovran
