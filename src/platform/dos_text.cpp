#include "platform/dos_text.h"

#include <algorithm>

namespace kovran {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
constexpr char kCtrlZ = '\x1a';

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
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(position_);
    const auto end =
        begin + static_cast<std::ptrdiff_t>(std::min(room, buffer_.size() - position_));
    const auto special =
        std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r' || c == kCtrlZ; });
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
  if (buffer_.size() >= kBufferSize) flush();
}

void DosTextWriter::flush() {
  if (status_.ok() && !buffer_.empty()) status_ = file_->append(buffer_);
  buffer_.clear();
}

Status DosTextWriter::close() {
  flush();
  Status closed = file_->close();
  return status_.ok() ? closed : status_;
}

}  // namespace kovran
