// What a module's calls may spend: all of them together, the host's bound on
// a module however many calls it makes, so that a slow routine called many
// times cannot hold the host for hours; and, for a gauge ticked live, each
// call alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace host {

struct BudgetLimits {
  uint64_t max_blocks = 50'000'000;
  std::chrono::milliseconds time{30'000};
  std::string hint;  // how a user changes them, for messages: "--block-budget, --time-budget"
};

// Tighter bounds on each call of a gauge that a panel ticks live: a host
// cannot wait on one gauge for more than a fraction of its tick.
struct CallBounds {
  uint64_t max_blocks = 100'000;
  std::chrono::milliseconds time{50};
};

}  // namespace host
