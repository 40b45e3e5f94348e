// Where the tools run a module's code: in a worker process of its own, of
// the program gaugehost-worker.
#pragma once

#include <filesystem>

#include "host/session/worker_link.h"

namespace gaugehost {

// The worker program: gaugehost-worker beside the running program, or where
// the build put it.
std::filesystem::path WorkerProgram();

// Links to workers of that program.
host::LinkStarter WorkerLinks();

}  // namespace gaugehost
