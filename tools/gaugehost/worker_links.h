// Where the tools run a module's code: in a worker process of its own,
// forked from the one fork server of the program gaugehost-worker that this
// process starts (host/isolation/fork_server.h), or, in a run of one
// module, that program started on its own.
#pragma once

#include <filesystem>

#include "host/isolation/fork_server.h"
#include "host/isolation/worker_process.h"
#include "host/session/worker_link.h"

namespace gaugehost {

// The worker program: gaugehost-worker beside the running program, or an
// error naming where it was looked for.
support::Result<std::filesystem::path> WorkerProgram();

// The workers of this process, forked from its fork server, which the first
// call starts, sharing what `sharing` says, and which ends with this
// process; or why there can be none.
const support::Result<host::WorkerSpawner>& Workers(host::WorkerSharing sharing = host::WorkerSharing::kProgram);

// Workers that are each the worker program started on its own, with no
// fork server: the first worker of a process is ready sooner so.
host::WorkerSpawner LoneWorkers(const std::filesystem::path& program);

// Starts now what the workers of a run need, while the caller reads its
// files: for `several` modules, the fork server; for one, its worker, on
// its own and within `limits`, which the first link started within the
// same limits takes. A worker that no link takes ends with this process.
void StartWorkersAhead(const host::WorkerLimits& limits, bool several);

// Links to those workers, the one started ahead first; when there can be
// none, every link fails with the reason.
host::LinkStarter WorkerLinks();

}  // namespace gaugehost
