#pragma once
// The async task runtime: a fixed pool of worker threads for short tasks, and
// plain threads for the few long sleepers (watchdogs) and the start-up thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/core/result.h"

namespace zun::host {

// A spawned task's handle; dropping it (or detach()) lets the task run on.
class JoinHandle {
 public:
  JoinHandle() = default;
  explicit JoinHandle(std::shared_future<void> done) : done_(std::move(done)) {}
  void join() const {
    if (done_.valid()) done_.wait();
  }
  void detach() { done_ = {}; }

 private:
  std::shared_future<void> done_;
};

class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers);
  // Runs what is queued, then ends the workers. Safe from a worker too (the
  // last application handle may be dropped by a task): that worker is let go
  // and finishes on its own.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  JoinHandle spawn(std::function<void()> task);
  // Blocks until nothing is queued or running, detached tasks included, and
  // the finished tasks have let go of what they held (for tests; never call
  // it from a worker).
  void wait_idle();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::packaged_task<void()>> queue;
    std::size_t running = 0;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

// An operating-system thread with a chosen stack size (0: the system default).
// Move-only; a thread neither joined nor detached is detached when dropped.
class OsThread {
 public:
  static Result<OsThread> spawn(std::size_t stack_bytes, std::function<void()> body);
  OsThread(OsThread&& other) noexcept;
  OsThread& operator=(OsThread&& other) noexcept;
  OsThread(const OsThread&) = delete;
  OsThread& operator=(const OsThread&) = delete;
  ~OsThread();

  Status join();
  void detach();

 private:
  OsThread() = default;
  unsigned long handle_ = 0;  // pthread_t
  bool joinable_ = false;
};

}  // namespace zun::host
