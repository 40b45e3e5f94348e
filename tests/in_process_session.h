// A module's gauge opened in this process, as the tools open one in a
// worker: for the tests that look inside a run, or run one long.
#pragma once

#include <string>
#include <vector>

#include "host/session/gauge_session.h"
#include "host/worker/in_process_link.h"

namespace gauge_tests {

// Installed and initialized, the readings set, then run as asked.
inline support::Result<host::GaugeSession> OpenInProcess(const std::string& module, std::vector<host::Reading> readings,
                                                         host::protocol::Run run, host::BudgetLimits budget = {}) {
  auto file = host::ReadModuleFile(module);
  if (!file) return file.error();
  return host::GaugeSession::Open(host::InProcessLinks(), {.module = std::move(*file),
                                                           .budget = std::move(budget),
                                                           .readings = std::move(readings),
                                                           .initialize = true,
                                                           .run = run});
}

inline constexpr host::protocol::Run kUntilSettled = {.until = host::protocol::Run::Until::kSettled,
                                                      .ticks = host::kMaxSettleTicks};

}  // namespace gauge_tests
