#include "platform/flush_behind.h"

#include <chrono>
#include <system_error>

namespace kovran {

void FlushBehind::written(std::size_t total) {
  if (under_way_.valid()) {
    if (under_way_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    take(under_way_.get());
  }
  if (total - started_at_ < every_) return;
  try {
    under_way_ = std::async(std::launch::async, [this] { return flush_(); });
    started_at_ = total;
  } catch (const std::system_error&) {
    // No thread to be had: the final flush does it all, as it would anyway.
  }
}

int FlushBehind::finish() {
  if (under_way_.valid()) take(under_way_.get());
  return failure_;
}

void FlushBehind::take(int failure) {
  if (failure_ == 0) failure_ = failure;
}

}  // namespace kovran
