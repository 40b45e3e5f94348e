#include "tools/gaugehost/worker_links.h"

#include <future>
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
  std::future<StartedLink> link;
};
std::mutex head_start_mutex;
std::optional<HeadStart> head_start;

// The worker started ahead, when it keeps `limits`; nothing otherwise, or
// once it is taken.
std::optional<std::future<StartedLink>> TakeHeadStart(const host::WorkerLimits& limits) {
  std::lock_guard lock(head_start_mutex);
  if (!head_start || head_start->limits != limits) return std::nullopt;
  std::future<StartedLink> link = std::move(head_start->link);
  head_start.reset();
  return link;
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

void StartWorkerAhead(const host::WorkerLimits& limits) {
  const auto& workers = Workers();
  if (!workers) return;
  std::lock_guard lock(head_start_mutex);
  head_start = HeadStart{limits, std::async(std::launch::async, [spawn = *workers, limits] {
                           return host::ProcessLink::Start(spawn, limits);
                         })};
}

host::LinkStarter WorkerLinks() {
  const auto& workers = Workers();
  if (!workers) {
    return [missing = workers.error()](const host::WorkerLimits&) -> StartedLink {
      return host::Error{"cannot start a worker: " + missing.message};
    };
  }
  return [spawn = *workers](const host::WorkerLimits& limits) -> StartedLink {
    if (auto ahead = TakeHeadStart(limits)) return ahead->get();
    return host::ProcessLink::Start(spawn, limits);
  };
}

}  // namespace gaugehost
