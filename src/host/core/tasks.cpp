/*
 * Runs short closures on a fixed pool of std::threads that share one heap-held Shared block
 * holding the queue, the running count and two condition variables. spawn queues a packaged_task
 * and returns a handle on its future. Workers pop a task, run it and count it, and signal idle
 * once nothing is queued or running. The destructor sets stopping, wakes every worker and joins
 * them. OsThread wraps a raw pthread so that a stack size can be chosen.
 */
#include "host/core/tasks.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace zun::host {

TaskRuntime::TaskRuntime(std::size_t workers) : shared_(std::make_shared<Shared>()) {
  // Each worker holds its own copy of shared_, so Shared outlives the runtime when a worker is
  // detached in the destructor.
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([shared = shared_] { work(shared); });
}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  for (std::thread& worker : workers_) {
    // A thread cannot join itself (std::thread::join throws resource_deadlock_would_occur), so the
    // worker running this destructor is detached instead.
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();
    else worker.join();
  }
}

JoinHandle TaskRuntime::spawn(std::function<void()> task) {
  // The packaged_task stores any exception the task throws in the future, so a throwing task does
  // not end its worker.
  std::packaged_task<void()> packaged(std::move(task));
  JoinHandle handle(packaged.get_future().share());
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(packaged));
  }
  shared_->wake.notify_one();
  return handle;
}

void TaskRuntime::wait_idle() {
  std::unique_lock lock(shared_->mutex);
  shared_->idle.wait(lock, [this] { return shared_->running == 0 && shared_->queue.empty(); });
}

void TaskRuntime::work(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
      // The queue can be empty here only once stopping is set, so workers drain every queued task
      // before they return.
      if (shared->queue.empty()) return;
      task = std::move(shared->queue.front());
      shared->queue.pop_front();
      // The pop and the count happen under one lock, so wait_idle never sees an empty queue with
      // zero running while a task is taken but not yet counted.
      ++shared->running;
    }
    task();
    // What the task holds (application handles above all) goes before the
    // runtime counts as idle.
    task = {};
    {
      std::lock_guard lock(shared->mutex);
      --shared->running;
      if (shared->running == 0 && shared->queue.empty()) shared->idle.notify_all();
    }
  }
}

namespace {
void* run_body(void* raw) {
  // Takes back the heap closure that spawn handed over, so it is deleted when the body returns.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}
}  // namespace

Result<OsThread> OsThread::spawn(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // A size of 0 keeps the default stack. A size that pthread_attr_setstacksize refuses fails here,
  // before any thread exists.
  if (stack_bytes != 0 && pthread_attr_setstacksize(&attributes, stack_bytes) != 0) {
    pthread_attr_destroy(&attributes);
    return fail("failed to spawn thread: cannot use a stack of " + std::to_string(stack_bytes) + " bytes");
  }
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t handle;
  int error = pthread_create(&handle, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(std::string("failed to spawn thread: ") + std::strerror(error));
  // Released only after success; on failure `owned` still deletes the body, since no thread took
  // it.
  owned.release();  // the thread owns its body now
  OsThread thread;
  thread.handle_ = handle;
  thread.joinable_ = true;
  return thread;
}

// handle_ is copied but the other object's joinable_ is cleared, so only this object will join or
// detach the thread.
OsThread::OsThread(OsThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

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
  // Cleared before pthread_join, so a failed join is not tried again by a later join or detach.
  joinable_ = false;
  if (int error = pthread_join(handle_, nullptr); error != 0)
    return fail(std::string("failed to join thread: ") + std::strerror(error));
  return success();
}

void OsThread::detach() {
  // std::exchange clears the flag and yields its old value, so pthread_detach runs at most once
  // per thread.
  if (std::exchange(joinable_, false)) pthread_detach(handle_);
}

}  // namespace zun::host
