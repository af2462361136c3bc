#include "platform/dos_text.h"

#include <algorithm>
#include <cstring>

#include "platform/line_scan.h"

namespace kovran {
namespace {

// Reads and writes this large cost about the bytes alone; smaller ones
// cost a system call more per few lines.
constexpr std::size_t kBufferSize = std::size_t{1024} * 1024;
constexpr std::size_t kWriteSize = std::size_t{512} * 1024;
constexpr char kCtrlZ = '\x1a';

}  // namespace

ChunkReader::ChunkReader(ReadableFile& file, std::string_view watched)
    : file_(&file), plain_(watched) {}

ChunkReader::ChunkReader(std::string_view text, std::string_view watched)
    : file_(nullptr), buffer_(text), plain_(watched) {}

Status ChunkReader::fill() {
  position_ = 0;
  stop_ = kUnknown;
  buffer_ = {};
  if (file_ == nullptr) {
    ended_ = true;
    return Status();
  }
  storage_.resize(kBufferSize);
  Result<std::size_t> got = file_->read(storage_.data(), storage_.size());
  if (!got.ok()) return got.status();
  buffer_ = std::string_view(storage_.data(), got.value());
  if (got.value() == 0) ended_ = true;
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
    const char* special = first_special(begin, end, buffer_.data() + buffer_.size());
    chunk.append(begin, special);
    position_ += static_cast<std::size_t>(special - begin);
    if (special == end) continue;
    const char c = *special;
    ++position_;
    if (c == '\r') continue;
    if (c == kCtrlZ) {
      ended_ = true;
      buffer_ = {};
      position_ = 0;
      stop_ = kUnknown;
      break;
    }
    chunk.push_back('\n');
    break;
  }
  return Status();
}

bool ChunkReader::next_in_buffer(std::size_t limit, TextChunk& chunk) {
  chunk = TextChunk();
  // Nearly every chunk of a long text is a plain line ending in CR LF that
  // lies whole in the buffer: hand it out where it is. Anything else (a
  // CR elsewhere, a Ctrl-Z, a buffer boundary) is put together byte by
  // byte.
  if (position_ >= buffer_.size() || limit == 0) return false;
  const char* begin = buffer_.data() + position_;
  const char* buffer_end = buffer_.data() + buffer_.size();
  const std::size_t window = std::min(limit, buffer_.size() - position_);
  const char* special = first_special(begin, begin + window, buffer_end);
  const auto before = static_cast<std::size_t>(special - begin);
  if (before == window) {
    if (window < limit) return false;
    chunk.text = std::string_view(begin, limit);
    chunk.on_disk = chunk.text;
    position_ += limit;
    return true;
  }
  if (*special == '\n') {
    // A line end without CR: the chunk is right, its DOS form is not on disk.
    chunk.text = std::string_view(begin, before);
    chunk.line_end = true;
    position_ += before + 1;
    return true;
  }
  if (*special == '\r' && special + 1 < buffer_end && special[1] == '\n') {
    chunk.text = std::string_view(begin, before);
    chunk.line_end = true;
    chunk.on_disk = std::string_view(begin, before + 2);
    position_ += before + 2;
    return true;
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

bool ChunkReader::skip_unwatched_lines() {
  const char* base = buffer_.data();
  // Looked for again only once the reader has passed the stop found last,
  // so that a long line read chunk by chunk is not searched again for each.
  if (stop_ == kUnknown || position_ > stop_) {
    const char* begin = base + position_;
    const char* stop = plain_.first_stop(begin, base + buffer_.size());
    const char* lf = last_lf(begin, stop);
    stop_ = static_cast<std::size_t>(stop - base);
    lf_before_stop_ = lf != nullptr ? static_cast<std::size_t>(lf - base) : kUnknown;
  }
  // Chunks start afresh after each LF: the next one to read starts the line
  // that holds the stop, or the line the buffer ends within.
  if (lf_before_stop_ == kUnknown || lf_before_stop_ < position_) return false;
  position_ = lf_before_stop_ + 1;
  return true;
}

std::string_view ChunkReader::plain_lines(std::size_t limit) {
  if (limit == 0) return {};
  const char* begin = buffer_.data() + position_;
  // A line of one chunk takes limit + 1 bytes at most, with its CR and LF.
  const char* end = plain_.end_of_lines(begin, buffer_.data() + buffer_.size(), limit + 1);
  position_ += static_cast<std::size_t>(end - begin);
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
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
  // Written out before it would outgrow kWriteSize; bytes larger than that
  // alone, such as plain_lines() handing over most of a read buffer, are
  // held whole for once.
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
