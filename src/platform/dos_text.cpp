#include "platform/dos_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovran {
namespace {

// Reads and writes this large cost about the bytes alone; smaller ones
// cost a system call more per few lines.
constexpr std::size_t kBufferSize = std::size_t{1024} * 1024;
constexpr std::size_t kWriteSize = std::size_t{512} * 1024;
constexpr char kCtrlZ = '\x1a';

// The first line end, CR or Ctrl-Z in [begin, end), or end. Each search
// narrows the next; the CR of a DOS line end is usually found first.
const char* first_special(const char* begin, const char* end) {
  for (const char c : {'\r', '\n', kCtrlZ}) {
    if (begin == end) break;
    if (const void* found = std::memchr(begin, c, static_cast<std::size_t>(end - begin))) {
      end = static_cast<const char*>(found);
    }
  }
  return end;
}

// Where `c` lies first in buffer from `from` on, or the buffer's size.
std::size_t find_byte(const std::string& buffer, char c, std::size_t from) {
  const std::size_t at = std::string_view(buffer).find(c, from);
  return at != std::string_view::npos ? at : buffer.size();
}

// How many CRs [begin, end) holds. Counted in blocks of at most 255 bytes
// with a byte-wide count, which compilers turn into wide compares.
std::size_t count_cr(const char* begin, const char* end) {
  std::size_t total = 0;
  while (begin != end) {
    const std::size_t block = std::min<std::size_t>(static_cast<std::size_t>(end - begin), 255);
    unsigned char in_block = 0;
    for (std::size_t i = 0; i < block; ++i) in_block += begin[i] == '\r' ? 1 : 0;
    total += in_block;
    begin += block;
  }
  return total;
}

#if defined(__SSE2__)
// Bit i set where block[i] is `c`, for 64 bytes.
std::uint64_t byte_mask(const char* block, __m128i c) {
  std::uint64_t mask = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c)));
    mask |= std::uint64_t{bits} << (16 * part);
  }
  return mask;
}
#endif

// How far [line, end) holds whole plain lines, judged 64 bytes at a time
// where the machine can: each CR right before an LF, each LF right after a
// CR, no line longer than `longest` bytes. Gives the end of the last such
// line; the rest is left to the exact look, line by line.
const char* plain_prefix(const char* line, const char* end, std::size_t longest) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t carry = 0;  // the block before ended in a CR
  for (const char* block = line; end - block >= 64; block += 64) {
    const std::uint64_t crs = byte_mask(block, cr);
    const std::uint64_t lfs = byte_mask(block, lf);
    if (((crs << 1) | carry) != lfs) break;
    carry = crs >> 63;
    if (lfs == 0) {
      if (static_cast<std::size_t>(block + 64 - line) > longest) break;
      continue;
    }
    if (static_cast<std::size_t>(block + std::countr_zero(lfs) + 1 - line) > longest) break;
    line = block + std::bit_width(lfs);
  }
  return line;
#else
  static_cast<void>(end);
  static_cast<void>(longest);
  return line;
#endif
}

}  // namespace

ChunkReader::ChunkReader(ReadableFile& file, std::string_view watched)
    : file_(file), watched_(watched), watched_at_(watched.size(), 0) {}

Status ChunkReader::fill() {
  buffer_.resize(kBufferSize);
  position_ = 0;
  Result<std::size_t> got = file_.read(buffer_.data(), buffer_.size());
  if (!got.ok()) {
    buffer_.clear();
    ctrl_z_ = 0;
    return got.status();
  }
  buffer_.resize(got.value());
  if (got.value() == 0) ended_ = true;
  // Looked for once a buffer: it is rare, and no chunk may run past it.
  ctrl_z_ = find_byte(buffer_, kCtrlZ, 0);
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    watched_at_[i] = find_byte(buffer_, watched_[i], 0);
  }
  return Status();
}

Status ChunkReader::assemble(std::size_t limit, std::string& chunk) {
  chunk.clear();
  while (chunk.size() < limit) {
    if (position_ == buffer_.size()) {
      if (ended_) break;
      if (Status status = fill(); !status.ok()) return status;
      continue;
    }
    // Copy a run of plain bytes at once; stop at anything special.
    const std::size_t room = limit - chunk.size();
    const char* begin = buffer_.data() + position_;
    const char* end = begin + std::min(room, buffer_.size() - position_);
    const char* special = first_special(begin, end);
    chunk.append(begin, special);
    position_ += static_cast<std::size_t>(special - begin);
    if (special == end) continue;
    const char c = *special;
    ++position_;
    if (c == '\r') continue;
    if (c == kCtrlZ) {
      ended_ = true;
      buffer_.clear();
      position_ = 0;
      ctrl_z_ = 0;
      break;
    }
    chunk.push_back('\n');
    break;
  }
  return Status();
}

bool ChunkReader::next_in_buffer(std::size_t limit, TextChunk& chunk) {
  chunk = TextChunk();
  // Nearly every chunk of a bulletin is a plain line ending in CR LF that
  // lies whole in the buffer: hand it out where it is. Anything else (a
  // CR elsewhere, a bare LF, a Ctrl-Z, a buffer boundary) is put together
  // byte by byte.
  const std::size_t plain = std::min(ctrl_z_, buffer_.size());
  if (position_ < plain && limit > 0) {
    const char* begin = buffer_.data() + position_;
    const std::size_t window = std::min(limit, plain - position_);
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', window));
    const std::size_t before_cr = cr != nullptr ? static_cast<std::size_t>(cr - begin) : window;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', before_cr));
    if (lf != nullptr) {
      // A line end without CR: the chunk is right, its DOS form is not on disk.
      chunk.text = std::string_view(begin, static_cast<std::size_t>(lf - begin));
      chunk.line_end = true;
      position_ += chunk.text.size() + 1;
      return true;
    }
    if (cr != nullptr && position_ + before_cr + 1 < plain && cr[1] == '\n') {
      chunk.text = std::string_view(begin, before_cr);
      chunk.line_end = true;
      chunk.on_disk = std::string_view(begin, before_cr + 2);
      position_ += before_cr + 2;
      return true;
    }
    if (cr == nullptr && window == limit) {
      chunk.text = std::string_view(begin, limit);
      chunk.on_disk = chunk.text;
      position_ += limit;
      return true;
    }
  }
  return false;
}

Status ChunkReader::next(std::size_t limit, TextChunk& chunk) {
  if (next_in_buffer(limit, chunk)) return Status();
  if (Status status = assemble(limit, assembled_); !status.ok()) return status;
  chunk.text = assembled_;
  if (!chunk.text.empty() && chunk.text.back() == '\n') {
    chunk.text.remove_suffix(1);
    chunk.line_end = true;
  }
  return Status();
}

std::size_t ChunkReader::next_watched() {
  std::size_t first = buffer_.size();
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    // Each watched byte is looked for again only once the reader has
    // passed it, so that a buffer is scanned for it about once.
    if (watched_at_[i] < position_) watched_at_[i] = find_byte(buffer_, watched_[i], position_);
    first = std::min(first, watched_at_[i]);
  }
  return first;
}

std::string_view ChunkReader::plain_lines(std::size_t limit) {
  if (limit == 0) return {};
  const char* const base = buffer_.data();
  const std::size_t start = position_;
  const std::size_t stop = std::min({ctrl_z_, buffer_.size(), next_watched()});
  // A line of one chunk takes limit + 1 bytes at most, with its CR and LF.
  const std::size_t checked =
      static_cast<std::size_t>(plain_prefix(base + start, base + stop, limit + 1) - base);
  // Then line by line up to the first LF without CR before it, or a line
  // too long.
  std::size_t end = checked;
  std::size_t lines = 0;
  while (end < stop) {
    const std::size_t window = std::min(stop - end, limit + 1);
    const void* lf = std::memchr(base + end, '\n', window);
    if (lf == nullptr) break;
    const std::size_t next = static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
    if (next - end < 2 || base[next - 2] != '\r') break;
    end = next;
    ++lines;
  }
  // Each of those lines has its CR; one more CR anywhere ends the plain
  // lines before the line that holds it.
  if (count_cr(base + checked, base + end) != lines) {
    std::size_t line = checked;
    while (line < end) {
      const auto* lf = static_cast<const char*>(std::memchr(base + line, '\n', end - line));
      const std::size_t text = static_cast<std::size_t>(lf - base) - 1 - line;
      if (std::memchr(base + line, '\r', text) != nullptr) break;
      line += text + 2;
    }
    end = line;
  }
  position_ = end;
  return std::string_view(base + start, end - start);
}

Status ChunkReader::next(std::size_t limit, std::string& chunk) {
  TextChunk view;
  if (!next_in_buffer(limit, view)) return assemble(limit, chunk);
  chunk.assign(view.text);
  if (view.line_end) chunk.push_back('\n');
  return Status();
}

void DosTextWriter::write(std::string_view text) {
  if (!status_.ok()) return;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t line_end = text.find('\n', start);
    if (line_end == std::string_view::npos) {
      buffer_.append(text.substr(start));
      break;
    }
    buffer_.append(text.substr(start, line_end - start));
    buffer_.append("\r\n");
    start = line_end + 1;
  }
  if (buffer_.size() >= kWriteSize) (void)flush();
}

void DosTextWriter::write_dos(std::string_view bytes) {
  // Written out before it would outgrow kWriteSize, so that the buffer
  // never takes more.
  if (buffer_.size() + bytes.size() > kWriteSize && !flush().ok()) return;
  if (!status_.ok()) return;
  if (buffer_.capacity() < kWriteSize) buffer_.reserve(kWriteSize);
  buffer_.append(bytes);
}

Status DosTextWriter::flush() {
  if (status_.ok() && !buffer_.empty()) status_ = file_->append(buffer_);
  buffer_.clear();
  return status_;
}

Status DosTextWriter::close() {
  (void)flush();
  Status closed = file_->close();
  return status_.ok() ? closed : status_;
}

}  // namespace kovran
