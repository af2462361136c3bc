// The web page of an arbitrary ANSI bulletin, made in blocks on worker
// threads, must be the page one thread makes, byte for byte, wherever the
// blocks end. The input's first byte chooses the blocks' size (16 to 1036
// bytes, so that even a short input is cut many times) and the number of
// workers (1 to 3); the rest is the bulletin.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "web/web_page.h"

namespace kovran::fuzz {
namespace {

std::string page_of(const std::string& bulletin, const PageWork& work) {
  MemoryFileSystem files;
  files.add_file("NEWS.ANS", bulletin);
  Result<std::unique_ptr<ReadableFile>> file = files.open_for_reading("NEWS.ANS");
  check(file.ok(), "the bulletin opens");
  std::string page;
  const Status made = write_web_page(
      *file.value(), kToday, PageHead("Board"), [&](std::string_view text) { page += text; }, work);
  check(made.ok(), "a bulletin in memory is read without failure");
  return page;
}

}  // namespace
}  // namespace kovran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovran::fuzz;  // the fuzz entry point lives outside the namespace
  if (size == 0) return 0;
  const std::size_t block_size = 16 + std::size_t{data[0]} * 4;
  const int workers = 1 + data[0] % 3;
  const std::string bulletin(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string one_thread = page_of(bulletin, kovran::PageWork{0, 0});
  const std::string in_blocks = page_of(bulletin, kovran::PageWork{block_size, workers});
  check(in_blocks == one_thread, "the page made in blocks is the page made on one thread",
        expected_and_got(one_thread, in_blocks));
  return 0;
}
