#include "platform/dos_text.h"

#include <algorithm>
#include <cstring>

namespace kovran {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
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

}  // namespace

Status ChunkReader::fill() {
  buffer_.resize(kBufferSize);
  position_ = 0;
  Result<std::size_t> got = file_.read(buffer_.data(), buffer_.size());
  if (!got.ok()) {
    buffer_.clear();
    return got.status();
  }
  buffer_.resize(got.value());
  if (got.value() == 0) ended_ = true;
  return Status();
}

Status ChunkReader::next(std::size_t limit, std::string& chunk) {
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
      break;
    }
    chunk.push_back('\n');
    break;
  }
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
  if (buffer_.size() >= kBufferSize) (void)flush();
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
