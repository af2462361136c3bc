/*
 * Portable fallbacks built only on the interface's own virtual calls: a copy through a 64 KiB
 * buffer, and a link read held between two look() calls that must agree.
 */
#include "platform/file_system.h"

#include <string>
#include <utility>

namespace kovran {

Status copy_by_reading(ReadableFile& from, WritableFile& to) {
  std::string buffer(std::size_t{64} * 1024, '\0');
  for (;;) {
    Result<std::size_t> got = from.read(buffer.data(), buffer.size());
    if (!got.ok()) return got.status();
    // An empty read ends the copy; a failure on either side leaves in `to` what was appended
    // before it.
    if (got.value() == 0) return Status();
    if (Status put = to.append(std::string_view(buffer.data(), got.value())); !put.ok()) {
      return put;
    }
  }
}

Result<LinkRead> Folder::read_owned_link(const std::string& name) {
  Result<FileInfo> before = look(name);
  if (!before.ok()) return before.status();
  Result<std::string> target = read_link(name);
  if (!target.ok()) return target.status();
  Result<FileInfo> after = look(name);
  if (!after.ok()) return after.status();
  // A changed owner alone counts too, since the owner returned must go with the text read.
  if (!before.value().is_link || !after.value().is_link ||
      before.value().device != after.value().device ||
      before.value().inode != after.value().inode || before.value().owner != after.value().owner) {
    return Status::error("a link swapped while it was read", "Resource temporarily unavailable");
  }
  return LinkRead{std::move(target.value()), after.value().owner};
}

}  // namespace kovran
