#include "tools/gaugehost/worker_links.h"

#include "host/isolation/fork_server.h"
#include "host/session/process_link.h"
#include "support/program_beside.h"

namespace gaugehost {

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

host::LinkStarter WorkerLinks() {
  const auto& workers = Workers();
  if (workers) return host::WorkerLinksOf(*workers);
  return [missing = workers.error()](const host::WorkerLimits&) -> host::Result<std::unique_ptr<host::WorkerLink>> {
    return host::Error{"cannot start a worker: " + missing.message};
  };
}

}  // namespace gaugehost
