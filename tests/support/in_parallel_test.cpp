/*
 * Checks support::InParallelInOrder and support::InParallel. Results reach the taker in index
 * order however the pieces finish, and a failing piece's exception comes after the results of the
 * pieces before it. No more pieces run at once than the thread cap or the usable processors allow.
 * InParallel also returns results that can only be moved, reuses its threads across calls, works
 * in a forked child, and runs each piece with the caller's processor set and signal mask.
 * OnProcessors narrows a fresh thread's processors, as taskset would. Concurrency is measured with
 * a running counter and a compare-exchange maximum.
 */
#include "support/in_parallel.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(InParallelInOrder, TakesEveryResultInOrderWhateverOrderTheWorkEndsIn) {
  // The first pieces take longest, so the later ones end first.
  std::atomic<int> running = 0;
  std::atomic<int> most_running = 0;
  std::vector<size_t> taken;
  support::InParallelInOrder(
      8,
      [&](size_t i) {
        const int now = ++running;
        // This raises most_running to `now` when `now` is larger. On failure compare_exchange_weak
        // reloads `seen`, so the loop ends once the stored maximum is at least `now`.
        for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);) {
        }
        // Piece 0 sleeps 40 ms and piece 7 only 5 ms, so later pieces finish first and their
        // results must be held back.
        std::this_thread::sleep_for((8 - i) * 5ms);
        --running;
        return std::to_string(i * i);
      },
      [&](size_t i, std::string result) {
        EXPECT_EQ(result, std::to_string(i * i));
        taken.push_back(i);
      },
      4);
  EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_GT(most_running, 1) << "the pieces ran one after the other";
  // The last argument, 4, is the thread cap this bound checks.
  EXPECT_LE(most_running, 4) << "more pieces ran at once than threads were allowed";
}

TEST(InParallelInOrder, AFailingPieceThrowsInItsTurnAfterTheResultsBeforeIt) {
  std::vector<size_t> taken;
  auto run = [&] {
    support::InParallelInOrder(
        6,
        [](size_t i) {
          // Pieces 4 and 5 may already have run, but their results are never taken: the exception
          // is rethrown in piece 3's turn.
          if (i == 3) throw std::runtime_error("piece 3");
          return i;
        },
        [&](size_t i, size_t) { taken.push_back(i); });
  };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2}));
}

// Runs `body` on a thread allowed only the first `count` of the processors
// this one may use, as taskset would start it.
void OnProcessors(size_t count, const std::function<void()>& body) {
  cpu_set_t usable;
  ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  // This takes the lowest-numbered usable processors until `count` are chosen; if processors 2, 5
  // and 7 are usable and count is 2, it chooses 2 and 5.
  for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<size_t>(CPU_COUNT(&chosen)) < count; ++cpu) {
    if (CPU_ISSET(cpu, &usable)) CPU_SET(cpu, &chosen);
  }
  if (static_cast<size_t>(CPU_COUNT(&chosen)) < count) GTEST_SKIP() << "fewer than " << count << " processors";
  // The affinity is set on a new thread, so the test thread keeps its own processors for the
  // checks after this.
  std::thread([&] {
    ASSERT_EQ(sched_setaffinity(0, sizeof chosen, &chosen), 0);
    body();
  }).join();
}

TEST(InParallelInOrder, RunsNoMorePiecesAtOnceThanTheProcessorsItMayUse) {
  for (size_t processors : {1, 2}) {
    OnProcessors(processors, [&] {
      // With affinity narrowed to 1 and then 2 processors, UsableProcessors must follow the
      // thread's set, not the machine's count.
      EXPECT_EQ(support::UsableProcessors(), processors);
      std::atomic<int> running = 0;
      std::atomic<int> most_running = 0;
      support::InParallelInOrder(
          6,
          [&](size_t i) {
            const int now = ++running;
            for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(5ms);
            --running;
            return i;
          },
          [](size_t, size_t) {});
      EXPECT_LE(most_running, static_cast<int>(processors));
    });
  }
}

TEST(InParallel, ReturnsResultsThatCannotBeCopiedInOrder) {
  const auto results = support::InParallel(5, [](size_t i) { return std::make_unique<size_t>(i + 10); });
  ASSERT_EQ(results.size(), 5u);
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(*results[i], i + 10);
  // Zero pieces give an empty vector.
  EXPECT_TRUE(support::InParallel(0, [](size_t i) { return i; }).empty());
}

TEST(InParallel, KeepsItsThreadsForTheNextWork) {
  auto threads_of_a_round = [] {
    const auto ids = support::InParallel(4, [](size_t) { return gettid(); });
    return std::set<pid_t>(ids.begin(), ids.end());
  };
  const std::set<pid_t> first = threads_of_a_round();
  bool kept = false;
  // Up to 50 more rounds are run; the check passes as soon as any thread id of the first round
  // turns up again.
  for (int round = 0; round < 50 && !kept; ++round) {
    for (pid_t id : threads_of_a_round()) kept = kept || first.contains(id);
  }
  EXPECT_TRUE(kept) << "every round ran on threads of its own";
}

// A child forked while threads are kept has none of them: its own work
// runs on threads of its own, not on threads that are not there.
TEST(InParallel, RunsInAChildForkedWhileThreadsAreKept) {
  // This round leaves threads kept before the fork, so the child starts without the threads the
  // parent kept.
  support::InParallel(4, [](size_t i) { return i; });
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto results = support::InParallel(4, [](size_t i) { return i * 2; });
    _exit(results == std::vector<size_t>{0, 2, 4, 6} ? 0 : 1);
  }
  int status = -1;
  // This polls up to 500 × 10 ms, 5 s; a child whose work waits for absent threads would otherwise
  // hang the test.
  for (int waited = 0; waited < 500 && waitpid(child, &status, WNOHANG) == 0; ++waited) {
    std::this_thread::sleep_for(10ms);
  }
  // A child reaped in the loop makes this waitpid return -1, not 0, so only a child still running
  // is killed.
  if (waitpid(child, nullptr, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "the child's work waited for threads it does not have";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// What a piece of work sees of its thread: the processors it may use and
// whether it blocks SIGUSR1.
std::pair<int, bool> ThreadAsSeen() {
  // A single piece runs, and its one result is returned.
  return support::InParallel(1,
                             [](size_t) {
                               cpu_set_t usable;
                               sigset_t blocked;
                               sched_getaffinity(0, sizeof usable, &usable);
                               pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
                               return std::pair(CPU_COUNT(&usable), sigismember(&blocked, SIGUSR1) == 1);
                             })
      .front();
}

TEST(InParallel, RunsEachPieceAsAThreadOfTheCallersWouldBeWhicheverThreadWasKept) {
  cpu_set_t usable;
  ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
  // `all` is the number of processors this test thread may use, to compare with what a piece sees
  // afterwards.
  const int all = CPU_COUNT(&usable);
  OnProcessors(1, [] {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    // SIGUSR1 is blocked only on the narrowed thread. A piece started from it must see 1 processor
    // with SIGUSR1 blocked, and a later piece from this thread must see all processors unblocked,
    // even on a kept thread.
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    EXPECT_EQ(ThreadAsSeen(), std::pair(1, true));
  });
  EXPECT_EQ(ThreadAsSeen(), std::pair(all, false));
}

}  // namespace
