// A gauge ticked for as long as a pilot flies: a million updates and draws
// leave the host's memory where it was after the first few thousand.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/in_process_session.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/resident_memory.h"

namespace gauge_tests {
namespace {

TEST(LongRun, AMillionTicksKeepMemoryFlat) {
  constexpr uint64_t kAllowedGrowth = 4 << 20;
  constexpr int kWarmUp = 10'000;
  constexpr int kTicks = 1'000'000;
  // The RPM needle swings between two readings, so every tick turns it.
  auto run = OpenInProcess(ModulePath("rpm"), {{170, 0}}, {.ticks = kWarmUp},
                           {.max_blocks = UINT64_MAX, .time = std::chrono::hours(1)});
  ASSERT_TRUE(run) << run.error().message;
  const uint64_t before = Resident();
  for (int swing = 0; swing < kTicks / kWarmUp; ++swing) {
    const host::Reading reading{170, swing % 2 ? 0.0 : 17750.0};
    ASSERT_TRUE(run->Tick({&reading, 1}, {.ticks = kWarmUp}));
  }
  const uint64_t after = Resident();
  const int64_t growth = static_cast<int64_t>(after) - static_cast<int64_t>(before);
  std::cout << "[ figures  ] a million ticks: resident " << before / 1024 << " KiB after the first " << kWarmUp << ", "
            << after / 1024 << " KiB after the last (" << growth / 1024 << " KiB)\n";
  EXPECT_LE(after, before + kAllowedGrowth) << "grew by " << growth / 1024 << " KiB";
}

}  // namespace
}  // namespace gauge_tests
