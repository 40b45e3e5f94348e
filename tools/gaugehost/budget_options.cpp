/*
 * Reads the two budget options into host::BudgetLimits, checking each value against its range and
 * leaving a field as it was made when its option is absent; the first bad value ends the read with
 * an error from BadValue.
 */
#include "tools/gaugehost/budget_options.h"

#include <cmath>

#include "tools/gaugehost/option_values.h"

namespace gaugehost {

namespace {

// The largest block budget ParseCount accepts; zero passes ParseCount and is refused separately
// below.
constexpr uint64_t kMaxBlockBudget = 100'000'000'000;
constexpr double kMaxTimeBudget = 86'400;  // a day

}  // namespace

support::Result<host::BudgetLimits> ReadBudgetOptions(const Invocation& invocation) {
  host::BudgetLimits limits{.hint = std::string(kBlockBudgetOption.name) + ", " + std::string(kTimeBudgetOption.name)};
  if (invocation.Has(kBlockBudgetOption.name)) {
    const std::string text = invocation.Value(kBlockBudgetOption.name);
    const auto blocks = ParseCount(text, kMaxBlockBudget);
    if (!blocks || *blocks == 0) {
      return BadValue(kBlockBudgetOption.name, text,
                      "expected a whole number from 1 to " + std::to_string(kMaxBlockBudget));
    }
    limits.max_blocks = *blocks;
  }
  if (invocation.Has(kTimeBudgetOption.name)) {
    const std::string text = invocation.Value(kTimeBudgetOption.name);
    const auto seconds = ParseNumber(text);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused along
    // with out-of-range values.
    if (!seconds || !(*seconds > 0 && *seconds <= kMaxTimeBudget)) {
      return BadValue(kTimeBudgetOption.name, text, "expected a number of seconds above 0, at most a day");
    }
    // Seconds become whole milliseconds, rounded to the nearest: 2.5 gives 2500 ms, 0.0015 gives 2
    // ms.
    limits.time = std::chrono::milliseconds(std::llround(*seconds * 1000));
  }
  return limits;
}

}  // namespace gaugehost
