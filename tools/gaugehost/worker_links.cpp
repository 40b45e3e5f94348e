#include "tools/gaugehost/worker_links.h"

#include <mutex>
#include <optional>

#include "host/isolation/fork_server.h"
#include "host/session/process_link.h"
#include "support/program_beside.h"

namespace gaugehost {

namespace {

using StartedLink = host::Result<std::unique_ptr<host::WorkerLink>>;

// The worker started ahead, while it is not taken, and the limits it keeps.
struct HeadStart {
  host::WorkerLimits limits;
  host::Result<host::ProcessLink::Starting> link;
};
std::mutex head_start_mutex;
std::optional<HeadStart> head_start;

// The link to the worker started ahead, once the worker says it is ready,
// or why it cannot be, when it keeps `limits`; nothing otherwise, or once
// it is taken.
std::optional<StartedLink> TakeHeadStart(const host::WorkerLimits& limits) {
  std::optional<HeadStart> taken;
  {
    std::lock_guard lock(head_start_mutex);
    if (!head_start || head_start->limits != limits) return std::nullopt;
    taken.emplace(std::move(*head_start));
    head_start.reset();
  }
  if (!taken->link) return taken->link.error();
  return std::move(*taken->link).Finish();
}

}  // namespace

support::Result<std::filesystem::path> WorkerProgram() { return support::ProgramBeside("gaugehost-worker"); }

const support::Result<host::WorkerSpawner>& Workers(host::WorkerSharing sharing) {
  // Never destroyed: the fork server ends when this process does, as its
  // socket closes, and no one waits for it on the way out.
  static const auto* const workers =
      new support::Result<host::WorkerSpawner>([sharing]() -> support::Result<host::WorkerSpawner> {
        auto program = WorkerProgram();
        if (!program) return program.error();
        auto server = host::ForkServer::Start(*program, sharing);
        if (!server) return server.error();
        return host::ForkedWorkers(std::move(*server));
      }());
  return *workers;
}

host::WorkerSpawner LoneWorkers(const std::filesystem::path& program) {
  return host::ProgramSpawner(program, {host::kLoneWorkerOption});
}

void StartWorkersAhead(const host::WorkerLimits& limits, bool several) {
  if (several) {
    (void)Workers();
    return;
  }
  auto program = WorkerProgram();
  if (!program) return;
  // Started here rather than on a thread of its own: on a virtual machine a
  // new thread takes about a millisecond to make and as long again to run,
  // longer than the worker's start takes this thread.
  auto link = host::ProcessLink::Begin(LoneWorkers(*program), limits);
  std::lock_guard lock(head_start_mutex);
  head_start.emplace(HeadStart{limits, std::move(link)});
}

host::LinkStarter WorkerLinks() {
  return [](const host::WorkerLimits& limits) -> StartedLink {
    if (auto ahead = TakeHeadStart(limits)) return std::move(*ahead);
    const auto& workers = Workers();
    if (!workers) return host::Error{"cannot start a worker: " + workers.error().message};
    return host::ProcessLink::Start(*workers, limits);
  };
}

}  // namespace gaugehost
