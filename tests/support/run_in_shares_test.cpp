// Work in shares: each round runs every share once, the first on the
// caller's thread, and ends only when all its shares are done.
#include "support/spare_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace support {
namespace {

TEST(RunInShares, EachRoundRunsEveryShareOnceAndWaitsForThemAll) {
  for (size_t helpers : {0u, 1u, 3u}) {
    SCOPED_TRACE(std::to_string(helpers) + " helpers");
    for (int round = 0; round < 100; ++round) {
      std::vector<std::atomic<int>> runs(helpers + 1);
      std::atomic<bool> first_on_caller = false;
      const std::thread::id caller = std::this_thread::get_id();
      RunInShares(helpers, [&](size_t share) {
        if (share == 0) first_on_caller = std::this_thread::get_id() == caller;
        // A late share: the round must still wait for it.
        if (share == helpers && round % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++runs[share];
      });
      for (size_t share = 0; share <= helpers; ++share) ASSERT_EQ(runs[share], 1) << "share " << share;
      ASSERT_TRUE(first_on_caller);
    }
  }
}

}  // namespace
}  // namespace support
