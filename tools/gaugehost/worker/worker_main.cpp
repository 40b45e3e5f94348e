// gaugehost-worker: runs modules' code for gaugehost, each in a worker of
// its own, in a sandbox, answering over the worker's standard input and
// output. gaugehost starts it once as a fork server, which forks every
// worker; it is no tool of its own.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "host/emu/emulator.h"
#include "host/isolation/fork_server.h"
#include "host/isolation/running_board.h"
#include "host/isolation/sandbox.h"
#include "host/worker/fork_service.h"
#include "host/worker/pipe_service.h"

namespace {

// Exit status of a worker that cannot set itself up.
constexpr int kCannotStart = 3;

// A worker, its files 0 to 3 in place: the host hands its running board
// over as file 3.
int RunWorker(std::optional<std::chrono::seconds> cpu) {
  constexpr int kBoardFile = 3;
  auto board = host::RunningBoard::Adopt(kBoardFile);
  if (!board) {
    std::fprintf(stderr, "%s\n", board.error().message.c_str());
    return kCannotStart;
  }
  if (auto sandboxed = host::EnterSandbox(cpu); !sandboxed) {
    std::fprintf(stderr, "%s\n", sandboxed.error().message.c_str());
    return kCannotStart;
  }
  return host::ServeOverPipes(STDIN_FILENO, STDOUT_FILENO, *board);
}

}  // namespace

int main(int argc, char** argv) {
  const bool fork_server = argc >= 2 && std::string_view(argv[1]) == host::kForkServerOption;
  const bool share_emulator = argc == 3 && std::string_view(argv[2]) == host::kShareEmulatorOption;
  if (!fork_server || argc > 2 + share_emulator) {
    std::fprintf(stderr, "gaugehost-worker is started by gaugehost, not by hand\n");
    return 2;
  }
  // The emulator asks for huge pages for its code buffer: each worker would
  // hold a whole 2 MiB page for the few kB of code it translates.
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  host::LearnSandboxSupport();
  // An emulator each later worker takes its first module into, shared by
  // them all until each writes to it. One that cannot be made leaves each
  // worker to make its own and say why it cannot; an emulator that gives up
  // the process ends the fork server, and every later worker says so.
  return host::ServeForks(STDIN_FILENO, RunWorker, [share_emulator] {
    if (share_emulator) (void)host::Emulator::MakeSpare();
  });
}
