// Flushing a file to the disk in the background while it is being written.
//
// Some disks take written data in at once and spend their time at the
// flush, in proportion to the data (a virtual disk whose host caches it,
// say). Flushing what is written so far on another thread, as the file
// grows, lets that time pass while the run goes on, so that the flush
// before publishing waits only for the last part. The final flush is still
// the caller's; these flushes only bring it forward.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <utility>

namespace kovran {

class FlushBehind {
 public:
  // Flushes the file; gives 0, or the errno of a failure.
  using Flush = std::function<int()>;

  // `flush` runs on another thread, never two at once; a flush is started
  // each time `every` more bytes have been written since the last one began.
  FlushBehind(Flush flush, std::size_t every) : flush_(std::move(flush)), every_(every) {}
  FlushBehind(const FlushBehind&) = delete;
  FlushBehind& operator=(const FlushBehind&) = delete;
  // Waits for a flush under way, so that the file may then be closed.
  ~FlushBehind() { finish(); }

  // Tells how many bytes have been written in all; may start a flush.
  // Never waits: while one is under way, none is started.
  void written(std::size_t total);

  // Waits for a flush under way. Gives the first failure any flush met, or
  // 0. The system reports a failed flush once only, to the flush that meets
  // it, so the caller's final flush may not see it again: report this too.
  int finish();

 private:
  void take(int failure);

  Flush flush_;
  std::size_t every_;
  std::size_t started_at_ = 0;  // bytes written when the last flush began
  int failure_ = 0;
  std::future<int> under_way_;
};

}  // namespace kovran
