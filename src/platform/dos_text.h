// DOS text files: on disk every line ends in CR LF and a Ctrl-Z byte may
// mark the end. Reading drops every CR and stops at Ctrl-Z; writing turns
// each LF into CR LF. Every other byte, NUL included, passes unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kovran {

// Reads a DOS text file chunk by chunk through a fixed-size buffer, so
// memory stays the same whatever the file's size.
class ChunkReader {
 public:
  explicit ChunkReader(ReadableFile& file) : file_(file) {}

  // Reads the next chunk into `chunk`: the bytes of a line up to and
  // including its LF, cut short after `limit` bytes or at end of file.
  // An empty chunk means end of file.
  Status next(std::size_t limit, std::string& chunk);

 private:
  Status fill();

  ReadableFile& file_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

// Writes DOS text through a buffer. The first failure sticks: later writes
// are dropped and close() reports it.
class DosTextWriter {
 public:
  explicit DosTextWriter(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {}
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  void write(std::string_view text);
  // Writes out what is buffered; gives the first failure so far.
  Status flush();
  // The file itself, for what comes after the last write.
  WritableFile& file() { return *file_; }
  // Writes out what is buffered and closes the file.
  Status close();

 private:
  std::unique_ptr<WritableFile> file_;
  std::string buffer_;
  Status status_;
};

}  // namespace kovran
