/*
 * Drives FlushBehind with flushes that count, block or fail, one due every 100 bytes. Calling
 * finish() waits for the background thread, so what is checked after it is settled.
 */
#include "platform/flush_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <vector>

namespace kovran {
namespace {

TEST(FlushBehindTest, StartsAFlushEachTimeEnoughMoreIsWritten) {
  std::atomic<int> flushes = 0;
  FlushBehind behind([&] { return ++flushes, 0; }, 100);
  // At 199 only 99 bytes follow the flush at 100. The jump to 1000 starts one flush, and the next
  // is due at 1100.
  const struct {
    std::size_t total;
    int flushes;
  } steps[] = {{0, 0}, {99, 0}, {100, 1}, {150, 1}, {199, 1}, {200, 2}, {1000, 3}, {1099, 3}};
  for (const auto& step : steps) {
    behind.written(step.total);
    EXPECT_EQ(behind.finish(), 0);
    EXPECT_EQ(flushes, step.flushes) << "after " << step.total << " bytes";
  }
}

TEST(FlushBehindTest, StartsNoFlushWhileOneIsUnderWay) {
  std::promise<void> gate;
  const std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> flushes = 0;
  FlushBehind behind(
      [&] {
        ++flushes;
        open.wait();
        return 0;
      },
      100);
  behind.written(100);
  behind.written(200);  // the first still waits at the gate
  behind.written(300);
  // Must come before finish(), which would otherwise wait forever.
  gate.set_value();
  // The calls at 200 and 300 were dropped, not queued.
  EXPECT_EQ(behind.finish(), 0);
  EXPECT_EQ(flushes, 1);
  behind.written(350);  // 250 more than when the first began
  EXPECT_EQ(behind.finish(), 0);
  EXPECT_EQ(flushes, 2);
}

TEST(FlushBehindTest, KeepsTheFirstFailureForTheCaller) {
  const std::vector<int> results = {0, EIO, ENOSPC, 0};
  std::atomic<std::size_t> next = 0;
  FlushBehind behind([&] { return results[next++]; }, 100);
  // The third flush's ENOSPC does not replace EIO, nor does the fourth's success clear it.
  const int expected[] = {0, EIO, EIO, EIO};
  for (std::size_t i = 0; i < results.size(); ++i) {
    behind.written(100 * (i + 1));
    EXPECT_EQ(behind.finish(), expected[i]) << "after flush " << i + 1;
  }
}

TEST(FlushBehindTest, KeepsAFailureMetWhileWritingGoesOn) {
  std::promise<void> done;
  FlushBehind behind(
      [&] {
        done.set_value();
        return EIO;
      },
      100);
  behind.written(100);
  done.get_future().wait();
  // The failed flush is over when the next write is told; nothing new starts.
  behind.written(150);
  // The failure arrives whether written(150) already collected it or finish() does.
  EXPECT_EQ(behind.finish(), EIO);
}

}  // namespace
}  // namespace kovran
