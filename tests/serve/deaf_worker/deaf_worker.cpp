// A worker program whose every worker says it is ready and then reads
// nothing, as a worker taken over by its module could: started as a fork
// server, its fork server is the worker program's own.
#include <unistd.h>

#include <string_view>

#include "host/isolation/fork_server.h"
#include "host/isolation/frames.h"
#include "host/protocol/codec.h"
#include "host/worker/fork_service.h"

namespace {

int DeafWorker(std::optional<std::chrono::seconds>) {
  if (!host::WriteFrame(STDOUT_FILENO, host::protocol::Encode(host::protocol::Ready{}), host::kNoDeadline)) return 1;
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == host::kLoneWorkerOption) return DeafWorker(std::nullopt);
  return host::ServeForks(STDIN_FILENO, DeafWorker, [] {});
}
