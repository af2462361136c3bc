// A few threads that take tasks in turn, for work that can go on beside
// the caller's: started once, so that a task costs no new thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kovran {

class Workers {
 public:
  // Starts up to `count` threads, fewer where the system gives no more.
  explicit Workers(int count);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // Lets the tasks handed over end, then ends the threads.
  ~Workers();

  // The threads that run, 0 where none could be started.
  int count() const { return static_cast<int>(threads_.size()); }

  // Hands `task` to the first thread free; where there is none at all, runs
  // it here and now. The future is ready when the task has ended, and gives
  // what it threw.
  std::future<void> run(std::function<void()> task);

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable waiting_;
  std::deque<std::packaged_task<void()>> tasks_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kovran
