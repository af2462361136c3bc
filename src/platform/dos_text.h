// DOS text files: on disk every line ends in CR LF and a Ctrl-Z byte may
// mark the end. Reading drops every CR and stops at Ctrl-Z; writing turns
// each LF into CR LF. Every other byte, NUL included, passes unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/line_scan.h"

namespace kovran {

// A chunk as ChunkReader hands it out without copying. The views stay
// valid until the reader's next call.
struct TextChunk {
  std::string_view text;  // the chunk's bytes, CRs dropped, without its LF
  bool line_end = false;  // the chunk ends with its line's LF
  // The chunk exactly as the file holds it, when that is also its DOS
  // form (a plain line ending in CR LF, or a cut without CR): writing these
  // bytes as they are writes the chunk. Empty otherwise.
  std::string_view on_disk;

  bool at_end() const { return text.empty() && !line_end; }
};

// Reads a DOS text file chunk by chunk through a fixed-size buffer, so
// memory stays the same whatever the file's size.
class ChunkReader {
 public:
  // `watched`: a few bytes that plain_lines() never passes over.
  explicit ChunkReader(ReadableFile& file, std::string_view watched = {});
  // Reads `text`, a whole file's bytes or those of whole lines of one, in
  // place: `text` is its one buffer, and must outlive the reader.
  explicit ChunkReader(std::string_view text, std::string_view watched = {});

  // Reads the next chunk into `chunk`: the bytes of a line up to and
  // including its LF, cut short after `limit` bytes or at end of file.
  // An empty chunk means end of file.
  Status next(std::size_t limit, std::string& chunk);

  // The same chunk, as views into the reader's buffer where it lies there
  // whole, so that a long file is scanned without copying every line.
  Status next(std::size_t limit, TextChunk& chunk);

  // Passes over the plain lines ahead, those that need no closer look: each
  // lies whole in the buffer, ends in CR LF, holds no other CR, no Ctrl-Z
  // and no watched byte, and is one chunk of `limit`. Gives them as the
  // file holds them, which is their DOS form; empty when the next chunk is
  // not plain. The view stays valid until the next call.
  std::string_view plain_lines(std::size_t limit);

  // Passes over the lines ahead in the buffer that hold no watched byte and
  // no Ctrl-Z, whatever else they hold, for a caller that drops such lines
  // unread: up to the line that holds the next one, or the line that the
  // buffer ends within. What next() then gives is what it would have given
  // there. True when it passed over anything: the next chunk then starts
  // a line.
  bool skip_unwatched_lines();

 private:
  Status fill();
  // The chunk where it lies whole in the buffer in a common form; false
  // leaves it to assemble().
  bool next_in_buffer(std::size_t limit, TextChunk& chunk);
  Status assemble(std::size_t limit, std::string& chunk);

  static constexpr std::size_t kUnknown = std::string::npos;

  ReadableFile* file_;  // none when the text was given whole
  std::string storage_;
  std::string_view buffer_;  // what was read last: in storage_, or the text given
  std::size_t position_ = 0;
  // Where in buffer_ the next Ctrl-Z or watched byte lies, as last found,
  // or its size; and the last LF before it, or kUnknown.
  std::size_t stop_ = kUnknown;
  std::size_t lf_before_stop_ = kUnknown;
  bool ended_ = false;
  std::string assembled_;  // a chunk that does not lie whole in buffer_
  PlainLineScan plain_;
};

// Writes DOS text through a buffer. The first failure sticks: later writes
// are dropped and close() reports it.
class DosTextWriter {
 public:
  explicit DosTextWriter(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {}
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  void write(std::string_view text);
  // Writes bytes that are DOS text already, such as a chunk's on_disk.
  void write_dos(std::string_view bytes);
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
