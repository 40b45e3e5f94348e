// A worker program whose every worker says it is ready and then reads
// nothing, as a worker taken over by its module could: its fork server is
// the worker program's own.
#include <unistd.h>

#include "host/isolation/frames.h"
#include "host/protocol/codec.h"
#include "host/worker/fork_service.h"

int main() {
  return host::ServeForks(
      STDIN_FILENO,
      [](std::optional<std::chrono::seconds>) {
        if (!host::WriteFrame(STDOUT_FILENO, host::protocol::Encode(host::protocol::Ready{}), host::kNoDeadline))
          return 1;
        for (;;) pause();
      },
      [] {});
}
