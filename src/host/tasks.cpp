/*
 * Runs work on threads in two ways. TaskRuntime is a fixed pool: spawn queues a packaged task and
 * wakes one worker. Each worker pops a task under the mutex and counts it as running while it
 * executes outside the lock. The destructor sets stopping_ and joins the workers, and they exit
 * only once the queue is empty. wait_idle blocks until no task is queued or running. OsThread
 * starts a pthread with an optional stack size, hands the thread ownership of its body, and
 * detaches when dropped instead of joining.
 */
#include "host/tasks.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace zun::host {

TaskRuntime::TaskRuntime(std::size_t workers) {
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

// stopping_ is set under the mutex so that a worker between its predicate check and its wait
// cannot miss the notification.
TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// A packaged_task stores any exception the task throws in the shared future instead of letting it
// escape the worker.
JoinHandle TaskRuntime::spawn(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  JoinHandle handle(packaged.get_future().share());
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(packaged));
  }
  wake_.notify_one();
  return handle;
}

void TaskRuntime::work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // A worker exits only when the queue is empty, so tasks queued before destruction still run.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      // running_ is raised under the same lock as the pop, so wait_idle never sees an empty queue
      // while a task is taken but not yet counted.
      ++running_;
    }
    task();
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (running_ == 0 && queue_.empty()) idle_.notify_all();
    }
  }
}

// Tasks spawned after this returns are not waited for.
void TaskRuntime::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
}

namespace {
void* run_body(void* raw) {
  // The body is deleted when run_body returns.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}
}  // namespace

Result<OsThread> OsThread::spawn(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A stack size of 0 keeps the default stack.
  if (stack_bytes != 0 && pthread_attr_setstacksize(&attributes, stack_bytes) != 0) {
    pthread_attr_destroy(&attributes);
    return fail("failed to spawn thread: cannot use a stack of " + std::to_string(stack_bytes) + " bytes");
  }
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t handle;
  int error = pthread_create(&handle, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(std::string("failed to spawn thread: ") + std::strerror(error));
  // The body is released only after pthread_create succeeds; on failure owned still deletes it.
  owned.release();  // the thread owns its body now
  OsThread thread;
  thread.handle_ = handle;
  thread.joinable_ = true;
  return thread;
}

// Clearing other's joinable_ keeps its destructor from detaching the thread that now belongs to
// this object.
OsThread::OsThread(OsThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

// Any thread held before the assignment is detached, not joined.
OsThread& OsThread::operator=(OsThread&& other) noexcept {
  if (this != &other) {
    detach();
    handle_ = other.handle_;
    joinable_ = std::exchange(other.joinable_, false);
  }
  return *this;
}

OsThread::~OsThread() { detach(); }

Status OsThread::join() {
  if (!joinable_) return fail("thread is not joinable");
  // joinable_ is cleared before pthread_join, so a second join reports "not joinable" even when
  // this one failed.
  joinable_ = false;
  if (int error = pthread_join(handle_, nullptr); error != 0)
    return fail(std::string("failed to join thread: ") + std::strerror(error));
  return success();
}

void OsThread::detach() {
  if (std::exchange(joinable_, false)) pthread_detach(handle_);
}

}  // namespace zun::host
