#include "web/page_blocks.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bulletin/format.h"
#include "bulletin/layout.h"
#include "platform/workers.h"
#include "web/article_anchors.h"
#include "web/screen.h"

namespace kovran {
namespace {

// A block's writer hands on to the block's own markup: a small buffer does.
constexpr std::size_t kBlockHandOn = std::size_t{8} << 10;

// Gives the page the lines that `scanner` reads, opening an element for
// each article they start. `first`, when given, gets the anchor of the
// first article before its repeat is counted.
// `text` without the more-prompt code `code`, which the page shows as nothing.
void write_without_code(WebPageWriter& page, std::string_view text, std::string_view code) {
  for (std::size_t at; !code.empty() && (at = text.find(code)) != std::string_view::npos;) {
    page.write(text.substr(0, at));
    text.remove_prefix(at + code.size());
  }
  page.write(text);
}

Status write_lines(ArticleScanner& scanner, const LocalTime& today, std::string_view code,
                   WebPageWriter& page, ArticleAnchors& anchors, std::string* first = nullptr) {
  using Event = ArticleScanner::Event;
  for (;;) {
    if (Status read = scanner.next(ArticleScanner::Lines::runs); !read.ok()) return read;
    const TextChunk& chunk = scanner.chunk();
    switch (scanner.event()) {
      case Event::end:
        return Status();
      case Event::plain_lines:
        page.write(scanner.plain());
        continue;
      case Event::article: {
        const ArticleId id = article_id(scanner.line(), scanner.marker().at);
        const std::string& anchor = anchors.next(id, posted_at(id, scanner.marker().age, today));
        if (first != nullptr && first->empty()) *first = anchors.last();
        page.open_article(anchor, id.headline);
        break;
      }
      case Event::text:
      case Event::more_prompt:
        break;
    }
    // The scanner has looked for the code already.
    if (scanner.has_code()) {
      write_without_code(page, chunk.text, code);
    } else {
      page.write(chunk.text);
    }
    if (chunk.line_end) page.write("\r\n");
  }
}

// A block of whole lines of a bulletin, and the markup made of it. Kept
// from block to block, so that their buffers are not allocated anew.
struct Block {
  std::string buffer;     // holds a block's bytes and more: never made smaller
  std::string_view text;  // the block's bytes, in buffer
  PageState start;        // what the markup was made from
  std::string markup;
  PageState end;
  ArticleAnchors anchors;  // as they stand after the block
  std::string first;       // its first article's anchor before a repeat is counted
  // The bulletin's last: its markup ends the page, and its last line need
  // not have ended.
  bool last = false;
  std::future<void> made;
};

// Room for the markup of `bytes` of a bulletin: half as much again, where
// the frames' glyphs and the bar lines' tags make it about a third more.
std::size_t markup_room(std::size_t bytes) { return bytes + bytes / 2; }

void make_block(Block& block, const PageState& start, const ArticleAnchors& anchors,
                const LocalTime& today, std::string_view code) {
  block.start = start;
  block.anchors = anchors;
  block.first.clear();
  block.markup.clear();
  block.markup.reserve(markup_room(block.text.size()));
  WebPageWriter page([&block](std::string_view made) { block.markup += made; }, start,
                     kBlockHandOn);
  ArticleScanner scanner(block.text, Kind::ansi, today, code);
  // Text in memory: no read fails.
  (void)write_lines(scanner, today, code, page, block.anchors, &block.first);
  block.end = page.state();
  if (block.last) {
    page.finish();
  } else {
    page.flush();
  }
}

// Where to end a block of `text`, all of a bulletin's bytes from a line
// start on but not its end: after the line end before the last bar line
// (between articles the state is the same one nearly everywhere), else
// after the last line end. 0 when it holds no line end at all.
std::size_t block_end(std::string_view text) {
  const std::size_t last_lf = text.rfind('\n');
  if (last_lf == std::string_view::npos) return 0;
  constexpr std::size_t kLookBack = 8192;
  const std::size_t from = last_lf > kLookBack ? last_lf - kLookBack : 0;
  const std::size_t stamp = text.substr(from, last_lf - from).rfind(kMarker);
  if (stamp != std::string_view::npos) {
    const std::size_t line_start = text.rfind('\n', from + stamp);
    if (line_start != std::string_view::npos) return line_start + 1;
  }
  return last_lf + 1;
}

// Writes the lines of a bulletin after the page's head, in blocks made on
// worker threads (see PageWork), and the page's end with the last block.
class BlockedPage {
 public:
  BlockedPage(ReadableFile& bulletin, const LocalTime& today, std::string_view code,
              const TextSink& sink, const PageWork& work)
      : bulletin_(bulletin),
        today_(today),
        code_(code),
        sink_(sink),
        work_(work),
        workers_(work.workers) {}

  Status write() {
    for (bool ended = false; !ended;) {
      std::unique_ptr<Block> block = spare_block();
      Result<bool> read = read_block(*block);
      if (!read.ok()) return read.status();
      ended = read.value();
      block->last = ended;
      if (!ended && block->text.empty()) {
        // A line longer than a block: the rest is made here, in order.
        while (!pending_.empty()) hand_on_oldest();
        ContinuedFile rest(ahead_, bulletin_);
        return write_rest(rest);
      }
      Block& started = *block;
      const PageState guess = state_;
      started.made = workers_.run(
          [&started, guess, this] { make_block(started, guess, ArticleAnchors(), today_, code_); });
      pending_.push_back(std::move(block));
      // The first block is made from the state the page starts in, and the
      // state it leaves is the best guess for the next ones: it is handed
      // on before any other is started.
      const std::size_t under_way = handed_on_ ? static_cast<std::size_t>(work_.workers) : 0;
      while (pending_.size() > under_way) hand_on_oldest();
      handed_on_ = true;
    }
    while (!pending_.empty()) hand_on_oldest();
    return Status();
  }

  // Writes the lines that `rest` reads, and the page's end, on this thread.
  Status write_rest(ReadableFile& rest) {
    WebPageWriter page(sink_, state_);
    ArticleScanner scanner(rest, Kind::ansi, today_, code_);
    if (Status read = write_lines(scanner, today_, code_, page, anchors_); !read.ok()) return read;
    page.finish();
    return Status();
  }

 private:
  std::unique_ptr<Block> spare_block() {
    if (spare_.empty()) {
      // Its buffers are taken here, where the memory the run's earlier
      // passes gave back lies, rather than by a worker thread, which would
      // take new memory of its own.
      auto block = std::make_unique<Block>();
      block->buffer.resize(work_.block_size);
      block->markup.reserve(markup_room(work_.block_size));
      return block;
    }
    std::unique_ptr<Block> block = std::move(spare_.back());
    spare_.pop_back();
    return block;
  }

  // Reads the next block: the bytes left over from the last one, and more,
  // up to the last line end (before a bar line where it can) of a block's
  // size. Gives whether the bulletin ends with it, at its end or a Ctrl-Z.
  // A block without a line end is empty, and all that was read is left
  // over.
  Result<bool> read_block(Block& block) {
    const std::size_t wanted = work_.block_size;
    std::string& buffer = block.buffer;
    if (buffer.size() < wanted) buffer.resize(wanted);
    std::size_t length = ahead_.copy(buffer.data(), ahead_.size());
    bool ended = false;
    while (!ended && length < wanted) {
      Result<std::size_t> got = bulletin_.read(buffer.data() + length, wanted - length);
      if (!got.ok()) return got.status();
      const std::size_t had = length;
      length += got.value();
      ended = got.value() == 0;
      // Nothing after a Ctrl-Z is read.
      if (const void* ctrl_z = std::memchr(buffer.data() + had, '\x1a', length - had)) {
        length = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - buffer.data()) + 1;
        ended = true;
      }
    }
    const std::string_view text(buffer.data(), length);
    const std::size_t end = ended ? length : block_end(text);
    block.text = text.substr(0, end);
    ahead_.assign(text.substr(end));
    return ended;
  }

  // Hands on the oldest block, made again where it met another state than
  // it was made from, or followed an article of the same anchor.
  void hand_on_oldest() {
    std::unique_ptr<Block> block = std::move(pending_.front());
    pending_.pop_front();
    block->made.get();
    if (block->start != state_ || (!block->first.empty() && block->first == anchors_.last())) {
      make_block(*block, state_, anchors_, today_, code_);
    }
    // In pieces no larger than the writer's own.
    for (std::size_t at = 0; at < block->markup.size(); at += kPageHandOn) {
      sink_(std::string_view(block->markup).substr(at, kPageHandOn));
    }
    state_ = block->end;
    if (!block->first.empty()) std::swap(anchors_, block->anchors);
    spare_.push_back(std::move(block));
  }

  ReadableFile& bulletin_;
  const LocalTime& today_;
  std::string_view code_;  // the host's more-prompt code
  const TextSink& sink_;
  PageWork work_;
  PageState state_;         // where the page stands after the blocks handed on
  ArticleAnchors anchors_;  // as they stand there
  std::string ahead_;       // read past the end of the last block
  bool handed_on_ = false;
  std::deque<std::unique_ptr<Block>> pending_;  // being made, oldest first
  std::vector<std::unique_ptr<Block>> spare_;
  // Ends before the blocks: no block being made is freed under it.
  Workers workers_;
};

}  // namespace

Result<std::size_t> ContinuedFile::read(char* buffer, std::size_t size) {
  if (first_.empty()) return rest_.read(buffer, size);
  const std::size_t given = std::min(size, first_.size());
  std::copy_n(first_.data(), given, buffer);
  first_.remove_prefix(given);
  return given;
}

PageWork default_page_work() {
  const unsigned processors = std::thread::hardware_concurrency();
  PageWork work;
  work.workers = processors > 1 ? static_cast<int>(std::min(processors - 1, 3U)) : 0;
  return work;
}

Status write_page_rows(ReadableFile& bulletin, const LocalTime& today,
                       std::string_view more_prompt_code, const TextSink& sink,
                       const PageWork& work) {
  BlockedPage page(bulletin, today, more_prompt_code, sink, work);
  return work.workers > 0 && work.block_size > 0 ? page.write() : page.write_rest(bulletin);
}

}  // namespace kovran
