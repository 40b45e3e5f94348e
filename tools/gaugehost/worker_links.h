// Where the tools run a module's code: in a worker process of its own, of
// the program gaugehost-worker.
#pragma once

#include <filesystem>

#include "host/session/worker_link.h"

namespace gaugehost {

// The worker program: gaugehost-worker beside the running program, or an
// error naming where it was looked for.
support::Result<std::filesystem::path> WorkerProgram();

// Links to workers of that program; when there is none, every link fails
// with that error.
host::LinkStarter WorkerLinks();

}  // namespace gaugehost
