#include "support/spare_threads.h"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace support {

namespace {

// Work, and what a thread started for it would have inherited from the
// thread that gave it: the processors it may run on and the signals it
// blocks (a server blocks its stop signals in every thread but the one that
// waits for them).
struct Errand {
  std::function<void()> work;
  cpu_set_t processors;
  bool affine = false;
  sigset_t blocked;
};

Errand ErrandOf(std::function<void()> work) {
  Errand errand{.work = std::move(work)};
  CPU_ZERO(&errand.processors);
  errand.affine = sched_getaffinity(0, sizeof errand.processors, &errand.processors) == 0;
  pthread_sigmask(SIG_BLOCK, nullptr, &errand.blocked);
  return errand;
}

// Between errands a kept thread takes no signal meant for the process.
void BlockEverySignal() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
}

void Carry(Errand& errand) {
  if (errand.affine) sched_setaffinity(0, sizeof errand.processors, &errand.processors);
  pthread_sigmask(SIG_SETMASK, &errand.blocked, nullptr);
  errand.work();
  errand.work = nullptr;  // what it holds goes now, not at the next errand
  BlockEverySignal();
}

class SpareThreads {
 public:
  // A child forked from this process has none of its kept threads: it
  // starts threads of its own, and the list of idle ones is whole at the
  // fork, held still while it is made.
  SpareThreads() {
    pthread_atfork([] { Threads().mutex_.lock(); }, [] { Threads().mutex_.unlock(); },
                   [] {
                     Threads().idle_.clear();
                     Threads().mutex_.unlock();
                   });
  }

  static SpareThreads& Threads() {
    // Never destroyed: its threads outlive every static destructor.
    static auto* const threads = new SpareThreads;
    return *threads;
  }

  void Run(std::function<void()> work) {
    Errand errand = ErrandOf(std::move(work));
    std::unique_lock lock(mutex_);
    if (idle_.empty()) {
      lock.unlock();
      std::thread([this, errand = std::move(errand)]() mutable { Serve(std::move(errand)); }).detach();
      return;
    }
    Spare* spare = idle_.back();
    idle_.pop_back();
    spare->errand = std::move(errand);
    spare->given = true;
    lock.unlock();
    spare->wake.notify_one();
  }

 private:
  struct Spare {
    std::condition_variable wake;
    Errand errand;
    bool given = false;
  };

  [[noreturn]] void Serve(Errand first) {
    Carry(first);
    Spare spare;
    for (;;) {
      std::unique_lock lock(mutex_);
      idle_.push_back(&spare);
      spare.wake.wait(lock, [&] { return spare.given; });
      spare.given = false;
      Errand errand = std::move(spare.errand);
      lock.unlock();
      Carry(errand);
    }
  }

  std::mutex mutex_;
  std::vector<Spare*> idle_;
};

}  // namespace

void RunOnSpareThread(std::function<void()> work) { SpareThreads::Threads().Run(std::move(work)); }

void RunInShares(size_t helpers, const std::function<void(size_t share)>& work) {
  std::mutex mutex;
  std::condition_variable finished;
  size_t running = helpers;
  const auto done = [&] {
    std::lock_guard lock(mutex);
    if (--running == 0) finished.notify_one();
  };
  for (size_t share = 1; share <= helpers; ++share) {
    try {
      RunOnSpareThread([&, share] {
        work(share);
        done();
      });
    } catch (const std::system_error&) {
      work(share);  // no thread to spare: this one takes the share
      done();
    }
  }
  work(0);
  std::unique_lock lock(mutex);
  finished.wait(lock, [&] { return running == 0; });
}

}  // namespace support
