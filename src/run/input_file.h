// The files a run reads that the sysop gives it: KOVRAN.CFG, XTRAINFO.TXT
// and the article. Each is read only when it is a file or a pipe, never a
// device, a folder or a socket, and that is told from the opened file
// itself, so that it holds whatever the name is made to lead to meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace kovran {

// The longest article a run posts.
inline constexpr std::size_t kLongestArticle = std::size_t{1} << 20;
// The longest KOVRAN.CFG a run reads: nineteen lines are a few hundred
// bytes, and a longer file, or a pipe that never ends, is no configuration.
inline constexpr std::size_t kLongestConfig = std::size_t{64} * 1024;
// The most of XTRAINFO.TXT that is read, for its four lines and the count
// of the rest.
inline constexpr std::size_t kLongestExtraInfo = std::size_t{1} << 20;

// The article name that stands for standard input.
inline constexpr std::string_view kStandardInputName = "-";

// How messages name the input `path`: "standard input" for "-".
inline std::string input_name(const std::string& path) {
  return path == kStandardInputName ? "standard input" : path;
}

// What a file that a run does not read or put in place is, for the line
// under its failure: "is a folder, not a file".
std::string not_a_file_reason(FileType type);

// Fails, as an "open" file error for `name` whose reason says what the
// file is, unless `file` is a file, or a pipe where `pipes` allows one.
Status check_input(ReadableFile& file, const std::string& name, bool pipes = true);

// For a `path` that could not be opened: the same failure when it is
// something other than a file, such as a socket; else success.
Status check_unopened(FileSystem& files, const std::string& path);

// Opens `path` for reading and checks it with check_input(); the article
// name "-" opens standard input. Opening never waits: a named pipe that
// nothing writes into yet is waited for only when it is read. A failure is
// an "open" file error, not_found when nothing has the name.
Result<std::unique_ptr<ReadableFile>> open_input(FileSystem& files, const std::string& path,
                                                 bool pipes = true);

// Reads the whole of `file`, named `name` in a read failure, or gives
// `too_long` for one longer than `limit` bytes, having read one byte past
// `limit` and no more.
Result<std::string> read_limited(ReadableFile& file, const std::string& name, std::size_t limit,
                                 const Status& too_long);

// Reads the whole article `file`, named `name`, refusing one longer than
// kLongestArticle as an "open" file error, before a byte of it is used.
Result<std::string> read_article(ReadableFile& file, const std::string& name);

// No more than `limit` bytes of `file`: after them it reads as ended,
// however much more the file holds, so that neither a huge file nor a
// pipe that never ends holds a run that needs only its beginning.
class LimitedFile final : public ReadableFile {
 public:
  LimitedFile(ReadableFile& file, std::size_t limit) : file_(file), left_(limit) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override;

 private:
  ReadableFile& file_;
  std::size_t left_;
};

// An article read in full, to be read again.
class HeldText : public ReadableFile {
 public:
  explicit HeldText(std::string bytes) : bytes_(std::move(bytes)) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace kovran
