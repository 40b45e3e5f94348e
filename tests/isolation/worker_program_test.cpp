// The worker program runs a module's code in the same sandbox however it was
// started, forked from its fork server or on its own: as nobody (a module
// that breaks out of the emulator in a worker that a user started as root
// holds neither root's user nor its groups), under its system-call filter,
// without new privileges, within its processor time and with a broken
// pipe's signal as any program has it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>
#include <csignal>
#include <cstdint>

#include <fstream>
#include <sstream>

#include "host/isolation/fork_server.h"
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

// The processor time after which the process is told to stop (its soft
// limit), in seconds, as its limits list it.
std::string CpuTimeLimit(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max cpu time")) continue;
    std::istringstream fields(line.substr(std::string_view("Max cpu time").size()));
    std::string soft;
    fields >> soft;
    return soft;
  }
  return "not listed";
}

// The signals the process ignores, as a mask of bits from signal 1 up.
uint64_t IgnoredSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigIgn:")) return std::stoull(line.substr(std::string_view("SigIgn:").size()), nullptr, 16);
  }
  return ~uint64_t{0};
}

struct StartedAs {
  const char* how;
  std::function<WorkerSpawner()> spawner;
};

const StartedAs kWaysToStart[] = {
    {"forked by the fork server",
     [] {
       const auto& workers = gaugehost::Workers();
       return workers ? *workers : WorkerSpawner();
     }},
    {"on its own",
     [] {
       auto program = gaugehost::WorkerProgram();
       return program ? gaugehost::LoneWorkers(*program) : WorkerSpawner();
     }},
};

// A worker that has said it is ready, its sandbox so in place.
Result<WorkerProcess> ReadyWorker(const WorkerSpawner& spawn, const WorkerLimits& limits) {
  if (!spawn) return Error{"no worker program"};
  auto worker = WorkerProcess::Start(spawn, limits);
  if (!worker) return worker.error();
  auto ready = worker->Receive(1024, std::chrono::seconds(10), Clock::now() + std::chrono::seconds(10));
  if (!ready) return ready.error();
  return worker;
}

TEST(WorkerProgram, EveryWorkerIsFilteredWithoutNewPrivilegesWithinItsProcessorTime) {
  for (const StartedAs& way : kWaysToStart) {
    SCOPED_TRACE(way.how);
    auto worker = ReadyWorker(way.spawner(), {.max_cpu = std::chrono::seconds(7)});
    ASSERT_TRUE(worker) << worker.error().message;
    EXPECT_EQ(StatusNumbers(worker->pid(), "Seccomp"), std::vector<long>{2});  // a filter
    EXPECT_EQ(StatusNumbers(worker->pid(), "NoNewPrivs"), std::vector<long>{1});
    EXPECT_EQ(CpuTimeLimit(worker->pid()), "7");
    // Its host ignores a broken pipe; the worker takes it as any program.
    EXPECT_EQ(IgnoredSignals(worker->pid()) & (uint64_t{1} << (SIGPIPE - 1)), 0u);
  }
}

TEST(WorkerProgram, AWorkerStartedAsRootRunsAsNobodyWithNoGroups) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start a worker that must give up its user";
  for (const StartedAs& way : kWaysToStart) {
    SCOPED_TRACE(way.how);
    auto worker = ReadyWorker(way.spawner(), {});
    ASSERT_TRUE(worker) << worker.error().message;
    // Real, effective, saved and file-system user and group.
    const auto users = StatusNumbers(worker->pid(), "Uid");
    const auto groups = StatusNumbers(worker->pid(), "Gid");
    const auto supplementary = StatusNumbers(worker->pid(), "Groups");
    ASSERT_TRUE(users && groups && supplementary);
    EXPECT_THAT(*users, ::testing::AllOf(::testing::SizeIs(4), ::testing::Each(::testing::Ne(0))));
    EXPECT_THAT(*groups, ::testing::AllOf(::testing::SizeIs(4), ::testing::Each(::testing::Ne(0))));
    EXPECT_THAT(*supplementary, ::testing::IsEmpty());
  }
}

// Started with what gaugehost never gives it, it runs no worker and says so.
TEST(WorkerProgram, RefusesArgumentsItDoesNotKnow) {
  auto program = gaugehost::WorkerProgram();
  ASSERT_TRUE(program) << program.error().message;
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--serve"},
      {kLoneWorkerOption, "--cpu-seconds="},
      {kLoneWorkerOption, "--cpu-seconds=x"},
      {kLoneWorkerOption, "--cpu-seconds=0"},
      {kLoneWorkerOption, "--cpu-seconds=-3"},
      {kLoneWorkerOption, "--cpu-seconds=99999999999"},
      {kLoneWorkerOption, "--cpu-seconds=5", "more"},
      {kForkServerOption, kLoneWorkerOption},
  };
  for (const auto& arguments : refused) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const int files[] = {errors[0], errors[1], errors[1]};  // reads nothing, says it on the pipe
    auto pid = SpawnWithFiles(*program, arguments, files, "the worker program");
    close(errors[1]);
    ASSERT_TRUE(pid) << pid.error().message;
    int status = 0;
    waitpid(*pid, &status, 0);
    char said[200] = {};
    (void)!read(errors[0], said, sizeof said - 1);
    close(errors[0]);
    const std::string shown = ::testing::PrintToString(arguments);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << shown << ": " << status;
    EXPECT_STREQ(said, "gaugehost-worker is started by gaugehost, not by hand\n") << shown;
  }
}

}  // namespace
}  // namespace host
