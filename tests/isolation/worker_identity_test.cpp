// The worker program runs a module's code as nobody: a module that breaks
// out of the emulator in a worker that a user started as root holds neither
// root's user nor its groups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "host/isolation/worker_process.h"
#include "tools/gaugehost/worker_links.h"

namespace host {
namespace {

// The numbers after "Name:" in the process's status, or nothing when the
// line is missing.
std::optional<std::vector<long>> StatusNumbers(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with(name + ":")) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::vector<long> numbers;
    for (long number; fields >> number;) numbers.push_back(number);
    return numbers;
  }
  return std::nullopt;
}

TEST(WorkerIdentity, AWorkerStartedAsRootRunsAsNobodyWithNoGroups) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start a worker that must give up its user";
  const auto& workers = gaugehost::Workers();
  ASSERT_TRUE(workers) << workers.error().message;
  auto worker = WorkerProcess::Start(*workers, {});
  ASSERT_TRUE(worker) << worker.error().message;
  // It has said it is ready: its sandbox is in place.
  auto ready = worker->Receive(1024, std::chrono::seconds(10), Clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(ready) << ready.error().message;

  // Real, effective, saved and file-system user and group.
  const auto users = StatusNumbers(worker->pid(), "Uid");
  const auto groups = StatusNumbers(worker->pid(), "Gid");
  const auto supplementary = StatusNumbers(worker->pid(), "Groups");
  ASSERT_TRUE(users && groups && supplementary);
  EXPECT_THAT(*users, ::testing::AllOf(::testing::SizeIs(4), ::testing::Each(::testing::Ne(0))));
  EXPECT_THAT(*groups, ::testing::AllOf(::testing::SizeIs(4), ::testing::Each(::testing::Ne(0))));
  EXPECT_THAT(*supplementary, ::testing::IsEmpty());
}

}  // namespace
}  // namespace host
