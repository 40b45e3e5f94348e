// The options that bound what a module may spend: every call into it
// together, in emulated blocks and in seconds.
#pragma once

#include "host/model/budget.h"
#include "support/result.h"
#include "tools/gaugehost/command_line.h"

namespace gaugehost {

inline constexpr OptionSpec kBlockBudgetOption = {
    .name = "--block-budget",
    .value_name = "N",
    .help = "emulated basic blocks each module may run in all (default 50000000)"};
inline constexpr OptionSpec kTimeBudgetOption = {
    .name = "--time-budget", .value_name = "SECONDS", .help = "seconds each module may run in all (default 30)"};

// The error names the option and the value at fault.
support::Result<host::BudgetLimits> ReadBudgetOptions(const Invocation& invocation);

}  // namespace gaugehost
