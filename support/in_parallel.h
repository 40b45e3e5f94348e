// Independent pieces of work run side by side, their results taken in order.
// The tools use it for modules that each run in a worker process of their
// own: the processes run at once, and the tool prints as if they had run one
// after the other.
#pragma once

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/spare_threads.h"

namespace support {

// How many processors this thread may run on: its affinity, as taskset or a
// container's CPU set leave it, which the threads it starts inherit; the
// machine's count only when the affinity cannot be read. At least 1.
inline size_t UsableProcessors() {
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof usable, &usable) == 0) return static_cast<size_t>(std::max(1, CPU_COUNT(&usable)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(i) for every i below `count`, on up to `threads` threads at
// once, and hands each result to take(i, result) on the calling thread in the
// order of i, each as soon as it and every one before it are done. An
// exception thrown by work(i) is thrown again in its turn, after the work
// under way is done.
template <typename Work, typename Take>
void InParallelInOrder(size_t count, Work work, Take take, size_t threads = UsableProcessors()) {
  using Outcome = std::invoke_result_t<Work&, size_t>;
  std::vector<std::optional<Outcome>> outcomes(count);
  std::vector<std::exception_ptr> failures(count);
  std::vector<bool> done(count, false);
  std::mutex mutex;
  std::condition_variable finished;
  size_t next = 0;
  size_t running = 0;  // threads at this call's work, which lives on this stack

  auto run = [&] {
    for (;;) {
      size_t index;
      {
        std::lock_guard lock(mutex);
        if (next == count) break;
        index = next++;
      }
      // Slot `index` is this thread's alone until it is marked done.
      std::exception_ptr failure;
      try {
        outcomes[index].emplace(work(index));
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex);
        failures[index] = failure;
        done[index] = true;
      }
      finished.notify_all();
    }
    std::lock_guard lock(mutex);
    --running;
    finished.notify_all();
  };
  // However this call ends, no piece starts after it and none still runs.
  struct Settle {
    std::mutex& mutex;
    std::condition_variable& finished;
    size_t& next;
    const size_t& running;
    size_t count;
    ~Settle() {
      std::unique_lock lock(mutex);
      next = count;
      finished.wait(lock, [&] { return running == 0; });
    }
  } settle{mutex, finished, next, running, count};
  for (size_t i = 0; i < std::min(threads, count); ++i) {
    {
      std::lock_guard lock(mutex);
      ++running;
    }
    try {
      RunOnSpareThread(run);
    } catch (...) {
      std::lock_guard lock(mutex);
      --running;
      throw;
    }
  }

  for (size_t index = 0; index < count; ++index) {
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return done[index]; });
      if (failures[index]) std::rethrow_exception(failures[index]);
    }
    take(index, std::move(*outcomes[index]));
    outcomes[index].reset();
  }
}

// The results of work(i) for every i below `count`, run side by side.
template <typename Work>
auto InParallel(size_t count, Work work) {
  std::vector<std::invoke_result_t<Work&, size_t>> results;
  results.reserve(count);
  InParallelInOrder(count, work, [&](size_t, auto result) { results.push_back(std::move(result)); });
  return results;
}

}  // namespace support
