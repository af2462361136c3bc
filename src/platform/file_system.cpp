/*
 * Copies what is left of one open file into another in pieces of up to 64 KiB.
 */
#include "platform/file_system.h"

#include <string>

namespace kovran {

Status copy_by_reading(ReadableFile& from, WritableFile& to) {
  std::string buffer(std::size_t{64} * 1024, '\0');
  for (;;) {
    Result<std::size_t> got = from.read(buffer.data(), buffer.size());
    if (!got.ok()) return got.status();
    if (got.value() == 0) return Status();
    // A failure here leaves the earlier pieces in `to`.
    if (Status put = to.append(std::string_view(buffer.data(), got.value())); !put.ok()) {
      return put;
    }
  }
}

}  // namespace kovran
