#include "tools/gaugehost/worker_links.h"

#include "host/session/process_link.h"
#include "support/program_beside.h"

namespace gaugehost {

support::Result<std::filesystem::path> WorkerProgram() { return support::ProgramBeside("gaugehost-worker"); }

host::LinkStarter WorkerLinks() {
  auto program = WorkerProgram();
  if (program) return host::WorkerProgramLinks(*program);
  return [missing = program.error()](const host::WorkerLimits&) -> host::Result<std::unique_ptr<host::WorkerLink>> {
    return host::Error{"cannot start a worker: " + missing.message};
  };
}

}  // namespace gaugehost
