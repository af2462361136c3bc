/*
 * Checks the pool through run(), count() and its destructor, with real threads. What a task wrote
 * is read after get() on its future or after the pool is gone, so the plain variables need no
 * lock. A pool of 0 threads has run() do the task on the caller's thread.
 */
#include "platform/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kovran {
namespace {

TEST(Workers, RunsEveryTaskAndTellsWhenEachIsDone) {
  for (const int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    Workers workers(count);
    EXPECT_EQ(workers.count(), count);
    std::vector<int> results(50, 0);
    std::vector<std::future<void>> done;
    for (int i = 0; i < 50; ++i) {
      done.push_back(workers.run([&results, i] { results[i] = i * i; }));
    }
    for (int i = 0; i < 50; ++i) {
      done[i].get();
      EXPECT_EQ(results[i], i * i);
    }
  }
}

TEST(Workers, RunsTasksBesideTheCaller) {
  Workers workers(2);
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  workers.run([&] { ran_on = std::this_thread::get_id(); }).get();
  EXPECT_NE(ran_on, caller);

  Workers none(0);
  none.run([&] { ran_on = std::this_thread::get_id(); }).get();
  EXPECT_EQ(ran_on, caller);
}

TEST(Workers, GivesWhatATaskThrewThroughItsFuture) {
  Workers workers(1);
  std::future<void> done = workers.run([] { throw std::runtime_error("no room"); });
  EXPECT_THROW(done.get(), std::runtime_error);
  // The thread goes on with the next task.
  bool ran = false;
  workers.run([&] { ran = true; }).get();
  EXPECT_TRUE(ran);
}

TEST(Workers, EndsOnlyAfterTheTasksHandedOver) {
  std::atomic<int> ran{0};
  {
    // The futures are dropped, and one from a packaged_task does not wait when destroyed: it is
    // the pool's destructor, at the end of this block, that makes the count reach 20.
    Workers workers(2);
    for (int i = 0; i < 20; ++i) {
      (void)workers.run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 20);
}

}  // namespace
}  // namespace kovran
