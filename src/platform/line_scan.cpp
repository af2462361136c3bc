#include "platform/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/build_config.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#define KOVRAN_NEON 1
#endif

namespace kovran {
namespace {

constexpr char kCtrlZ = '\x1a';

// What a byte is to the plain-line scan, as bits.
constexpr unsigned char kIsCr = 1;
constexpr unsigned char kIsLf = 2;
constexpr unsigned char kIsStop = 4;  // Ctrl-Z or a watched byte

// Where a 64-byte block holds CRs, LFs and stops, bit i for byte i.
struct BlockMasks {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t stop = 0;
};

// The bit-per-byte masks through a table, on any machine.
class PortableBlocks {
 public:
  explicit PortableBlocks(const std::array<unsigned char, 256>& kinds) : kinds_(kinds) {}
  BlockMasks operator()(const char* block) const {
    BlockMasks masks;
    for (unsigned i = 0; i < 64; ++i) {
      const unsigned kind = kinds_[static_cast<unsigned char>(block[i])];
      masks.cr |= std::uint64_t{(kind & kIsCr) != 0} << i;
      masks.lf |= std::uint64_t{(kind & kIsLf) != 0} << i;
      masks.stop |= std::uint64_t{(kind & kIsStop) != 0} << i;
    }
    return masks;
  }
  std::uint64_t stops(const char* block) const { return (*this)(block).stop; }

 private:
  const std::array<unsigned char, 256>& kinds_;
};

#if defined(__SSE2__)
class Sse2Blocks {
 public:
  explicit Sse2Blocks(const std::array<char, 3>& stops)
      : cr_(_mm_set1_epi8('\r')),
        lf_(_mm_set1_epi8('\n')),
        stop0_(_mm_set1_epi8(stops[0])),
        stop1_(_mm_set1_epi8(stops[1])),
        stop2_(_mm_set1_epi8(stops[2])) {}
  BlockMasks operator()(const char* block) const {
    BlockMasks masks;
    for (std::size_t part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      masks.cr |= bits(_mm_cmpeq_epi8(bytes, cr_)) << (16 * part);
      masks.lf |= bits(_mm_cmpeq_epi8(bytes, lf_)) << (16 * part);
      masks.stop |= bits(stop(bytes)) << (16 * part);
    }
    return masks;
  }
  std::uint64_t stops(const char* block) const {
    __m128i found[4];
    for (std::size_t part = 0; part < 4; ++part) {
      found[part] = stop(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part)));
    }
    // Most blocks hold none: one test for all four parts.
    const __m128i any =
        _mm_or_si128(_mm_or_si128(found[0], found[1]), _mm_or_si128(found[2], found[3]));
    if (_mm_movemask_epi8(any) == 0) return 0;
    return bits(found[0]) | bits(found[1]) << 16 | bits(found[2]) << 32 | bits(found[3]) << 48;
  }

 private:
  static std::uint64_t bits(__m128i found) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
  }
  __m128i stop(__m128i bytes) const {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, stop0_), _mm_cmpeq_epi8(bytes, stop1_)),
                        _mm_cmpeq_epi8(bytes, stop2_));
  }

  __m128i cr_, lf_, stop0_, stop1_, stop2_;
};
#endif

#if defined(KOVRAN_NEON)
class NeonBlocks {
 public:
  explicit NeonBlocks(const std::array<char, 3>& stops)
      : cr_(vdupq_n_u8('\r')),
        lf_(vdupq_n_u8('\n')),
        stop0_(vdupq_n_u8(static_cast<std::uint8_t>(stops[0]))),
        stop1_(vdupq_n_u8(static_cast<std::uint8_t>(stops[1]))),
        stop2_(vdupq_n_u8(static_cast<std::uint8_t>(stops[2]))) {}
  BlockMasks operator()(const char* block) const {
    uint8x16_t bytes[4];
    for (std::size_t part = 0; part < 4; ++part) {
      bytes[part] = vld1q_u8(reinterpret_cast<const std::uint8_t*>(block + 16 * part));
    }
    BlockMasks masks;
    masks.cr = bits(bytes, [&](uint8x16_t b) { return vceqq_u8(b, cr_); });
    masks.lf = bits(bytes, [&](uint8x16_t b) { return vceqq_u8(b, lf_); });
    masks.stop = bits(bytes, [&](uint8x16_t b) { return stop(b); });
    return masks;
  }
  std::uint64_t stops(const char* block) const {
    uint8x16_t found[4];
    for (std::size_t part = 0; part < 4; ++part) {
      found[part] = stop(vld1q_u8(reinterpret_cast<const std::uint8_t*>(block + 16 * part)));
    }
    // Most blocks hold none: one test for all four parts.
    if (vmaxvq_u8(vorrq_u8(vorrq_u8(found[0], found[1]), vorrq_u8(found[2], found[3]))) == 0) {
      return 0;
    }
    return bits(found, [](uint8x16_t found_here) { return found_here; });
  }

 private:
  uint8x16_t stop(uint8x16_t bytes) const {
    return vorrq_u8(vorrq_u8(vceqq_u8(bytes, stop0_), vceqq_u8(bytes, stop1_)),
                    vceqq_u8(bytes, stop2_));
  }
  // NEON has no movemask: each byte keeps its own bit of a byte, and
  // pairwise sums pack the 64 of them into one word.
  template <typename Found>
  static std::uint64_t bits(const uint8x16_t (&bytes)[4], Found found) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t low =
        vpaddq_u8(vandq_u8(found(bytes[0]), weights), vandq_u8(found(bytes[1]), weights));
    const uint8x16_t high =
        vpaddq_u8(vandq_u8(found(bytes[2]), weights), vandq_u8(found(bytes[3]), weights));
    const uint8x16_t both = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(both, both)), 0);
  }

  uint8x16_t cr_, lf_, stop0_, stop1_, stop2_;
};
#endif

// How far [line, end) holds whole plain lines, judged 64 bytes at a time:
// each CR right before an LF, each LF right after a CR, no stop, no line
// longer than `longest` bytes. A block's first stop ends the lines before
// the line that holds it. The last block, shorter, is looked at through a
// copy, so that no byte at or after `end` is read.
template <typename Blocks>
[[gnu::always_inline]] inline const char* plain_end(const Blocks& blocks, const char* line,
                                                    const char* end, std::size_t longest) {
  std::uint64_t carry = 0;  // the block before ended in a CR
  for (const char* block = line; block < end; block += 64) {
    const auto size = static_cast<unsigned>(std::min<std::ptrdiff_t>(end - block, 64));
    BlockMasks masks;
    std::uint64_t inside = ~std::uint64_t{0};
    if (size == 64) {
      masks = blocks(block);
    } else {
      char rest[64] = {};
      std::memcpy(rest, block, size);
      masks = blocks(rest);
      inside = (std::uint64_t{1} << size) - 1;
    }
    const std::uint64_t stops = ((((masks.cr << 1) | carry) ^ masks.lf) | masks.stop) & inside;
    if (stops == 0 && size == 64 && longest >= 64) {
      // Only a block's first line may be too long.
      carry = masks.cr >> 63;
      if (masks.lf == 0) {
        if (static_cast<std::size_t>(block + 64 - line) > longest) break;
        continue;
      }
      if (static_cast<std::size_t>(block + std::countr_zero(masks.lf) + 1 - line) > longest) break;
      line = block + std::bit_width(masks.lf);
      continue;
    }
    // Line by line up to the first stop.
    std::uint64_t lfs =
        masks.lf & inside & (stops == 0 ? ~std::uint64_t{0} : (stops & (0 - stops)) - 1);
    for (; lfs != 0; lfs &= lfs - 1) {
      const char* next = block + std::countr_zero(lfs) + 1;
      if (static_cast<std::size_t>(next - line) > longest) return line;
      line = next;
    }
    if (stops != 0 || size < 64) break;
    carry = masks.cr >> 63;
  }
  return line;
}

// The first stop in [begin, end), or end. The last block, shorter, is
// looked at through a copy, so that no byte at or after `end` is read.
template <typename Blocks>
[[gnu::always_inline]] inline const char* first_stop(const Blocks& blocks, const char* begin,
                                                     const char* end) {
  for (; end - begin >= 64; begin += 64) {
    if (const std::uint64_t stops = blocks.stops(begin); stops != 0) {
      return begin + std::countr_zero(stops);
    }
  }
  if (begin == end) return end;
  const auto size = static_cast<std::size_t>(end - begin);
  char rest[64] = {};
  std::memcpy(rest, begin, size);
  const std::uint64_t stops = blocks.stops(rest) & ((std::uint64_t{1} << size) - 1);
  return stops != 0 ? begin + std::countr_zero(stops) : end;
}

}  // namespace

const char* first_special(const char* begin, const char* end, const char* readable) {
#if defined(__SSE2__)
  // Most lines are short: 16 bytes at a time finds the CR of a DOS line end
  // without a call per byte looked for.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (; begin < end && readable - begin >= 16; begin += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_cmpeq_epi8(bytes, ctrl_z));
    if (const int mask = _mm_movemask_epi8(found); mask != 0) {
      return std::min(end, begin + std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
  if (begin >= end) return end;
#else
  static_cast<void>(readable);
#endif
  // Each search narrows the next; the CR of a DOS line end is usually found
  // first.
  for (const char c : {'\r', '\n', kCtrlZ}) {
    if (begin == end) break;
    if (const void* found = std::memchr(begin, c, static_cast<std::size_t>(end - begin))) {
      end = static_cast<const char*>(found);
    }
  }
  return end;
}

const char* last_lf(const char* begin, const char* end) {
  // SSE2 here gained nothing over the C library's memrchr (bench/run).
#if defined(KOVRAN_HAVE_MEMRCHR)
  // An empty range may have no buffer behind it, which memrchr() must not get.
  if (begin == end) return nullptr;
  return static_cast<const char*>(memrchr(begin, '\n', static_cast<std::size_t>(end - begin)));
#else
  while (end != begin) {
    if (*--end == '\n') return end;
  }
  return nullptr;
#endif
}

std::vector<PlainLineScan::Way> PlainLineScan::ways() {
  std::vector<Way> ways{Way::portable};
#if defined(__SSE2__)
  ways.push_back(Way::sse2);
#endif
#if defined(KOVRAN_NEON)
  ways.push_back(Way::neon);
#endif
  return ways;
}

PlainLineScan::PlainLineScan(std::string_view watched) : PlainLineScan(watched, ways().back()) {}

PlainLineScan::PlainLineScan(std::string_view watched, Way way) : way_(way) {
  const std::vector<Way> here = ways();
  if (std::find(here.begin(), here.end(), way) == here.end()) way_ = Way::portable;
  stops_.fill(kCtrlZ);
  if (watched.size() > stops_.size() - 1) way_ = Way::portable;
  for (std::size_t i = 0; i < watched.size() && i + 1 < stops_.size(); ++i) {
    stops_[i + 1] = watched[i];
  }
  kinds_[static_cast<unsigned char>('\r')] |= kIsCr;
  kinds_[static_cast<unsigned char>('\n')] |= kIsLf;
  kinds_[static_cast<unsigned char>(kCtrlZ)] |= kIsStop;
  for (const char c : watched) kinds_[static_cast<unsigned char>(c)] |= kIsStop;
}

const char* PlainLineScan::end_of_lines(const char* line, const char* end,
                                        std::size_t longest) const {
  switch (way_) {
#if defined(__SSE2__)
    case Way::sse2:
      return plain_end(Sse2Blocks(stops_), line, end, longest);
#endif
#if defined(KOVRAN_NEON)
    case Way::neon:
      return plain_end(NeonBlocks(stops_), line, end, longest);
#endif
    default:
      return plain_end(PortableBlocks(kinds_), line, end, longest);
  }
}

const char* PlainLineScan::first_stop(const char* begin, const char* end) const {
  switch (way_) {
#if defined(__SSE2__)
    case Way::sse2:
      return kovran::first_stop(Sse2Blocks(stops_), begin, end);
#endif
#if defined(KOVRAN_NEON)
    case Way::neon:
      return kovran::first_stop(NeonBlocks(stops_), begin, end);
#endif
    default:
      return kovran::first_stop(PortableBlocks(kinds_), begin, end);
  }
}

}  // namespace kovran
