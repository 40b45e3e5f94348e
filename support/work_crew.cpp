/*
 * Run posts the work and a new round under the mutex, takes share 0 itself, and waits until every
 * helper has counted running_ down; the destructor sets stopping_ and joins the helpers.
 */
#include "support/work_crew.h"

namespace support {

WorkCrew::WorkCrew(size_t helpers) {
  for (size_t helper = 0; helper < helpers; ++helper) threads_.emplace_back([this, helper] { Serve(helper + 1); });
}

WorkCrew::~WorkCrew() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkCrew::Run(const std::function<void(size_t share)>& work) {
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    running_ = threads_.size();
    ++round_;
  }
  started_.notify_all();
  work(0);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
}

void WorkCrew::Serve(size_t share) {
  uint64_t done = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    // A helper waits for a round other than the one it last served, so a helper that wakes late
    // still catches the round and never repeats one.
    started_.wait(lock, [&] { return stopping_ || round_ != done; });
    if (stopping_) return;
    done = round_;
    const std::function<void(size_t)>& work = *work_;
    lock.unlock();
    work(share);
    lock.lock();
    if (--running_ == 0) finished_.notify_one();
  }
}

}  // namespace support
