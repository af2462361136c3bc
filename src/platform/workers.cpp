/*
 * Runs queued tasks on a fixed set of threads. run() puts a packaged task at the back of tasks_
 * and wakes one thread; serve(), the loop of each thread, takes from the front. mutex_ guards
 * tasks_ and ending_, which the destructor sets before it joins.
 */
#include "platform/workers.h"

#include <system_error>
#include <utility>

namespace kovran {

Workers::Workers(int count) {
  for (int i = 0; i < count; ++i) {
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started will do
    }
  }
}

Workers::~Workers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  waiting_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> Workers::run(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> done = packaged.get_future();
  if (threads_.empty()) {
    packaged();
    return done;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(packaged));
  }
  waiting_.notify_one();
  return done;
}

void Workers::serve() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      waiting_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // ending, and nothing left to do
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Outside the lock, so that other threads can take tasks meanwhile; what the task throws goes
    // into its future, not out of this loop.
    task();
  }
}

}  // namespace kovran
