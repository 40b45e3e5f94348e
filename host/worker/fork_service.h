// The worker program as a fork server (host/isolation/fork_server.h): it
// takes orders on a socket, and for each forks a worker, a child of its own
// parent, that runs with the files that came with the order.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace host {

// What a forked worker runs, its files 0 to 3 in place, with its limit of
// processor time when it has one; its exit status.
using ForkedWorker = std::function<int(std::optional<std::chrono::seconds> cpu)>;

// Serves orders on `socket` until the host closes it; the fork server's exit
// status. In each worker it forks, `worker` runs and its status ends it.
// Once the first is forked, `prepare` makes what the workers after it
// share: not before, which would hold the first worker up.
int ServeForks(int socket, const ForkedWorker& worker, const std::function<void()>& prepare);

}  // namespace host
