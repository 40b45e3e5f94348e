#include "tools/gaugehost/worker_links.h"

#include "host/session/process_link.h"
#include "support/program_beside.h"

namespace gaugehost {

std::filesystem::path WorkerProgram() { return support::ProgramBeside("gaugehost-worker", GAUGEHOST_WORKER_PATH); }

host::LinkStarter WorkerLinks() { return host::WorkerProgramLinks(WorkerProgram()); }

}  // namespace gaugehost
