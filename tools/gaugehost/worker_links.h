// Where the tools run a module's code: in a worker process of its own,
// forked from the one fork server of the program gaugehost-worker that this
// process starts (host/isolation/fork_server.h).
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

// Starts one of those workers now, within `limits`, for the first link
// started within the same limits to take: it forks and sets itself up while
// the caller reads its files. One that no link takes ends with this process.
void StartWorkerAhead(const host::WorkerLimits& limits);

// Links to those workers; when there can be none, every link fails with
// the reason.
host::LinkStarter WorkerLinks();

}  // namespace gaugehost
