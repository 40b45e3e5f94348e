// gaugehost-worker: runs modules' code for gaugehost, each in a worker of
// its own, in a sandbox, answering over the worker's standard input and
// output. gaugehost starts it as a fork server, which forks every worker,
// or as one worker of its own; it is no tool of its own.
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <span>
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

// The processor time limit of a lone worker, from its arguments after the
// option: none, or "--cpu-seconds=N".
std::optional<std::optional<std::chrono::seconds>> CpuLimit(std::span<char*> arguments) {
  if (arguments.empty()) return std::optional<std::chrono::seconds>();
  const std::string_view option = arguments[0];
  if (arguments.size() > 1 || !option.starts_with(host::kCpuSecondsOption)) return std::nullopt;
  const std::string_view number = option.substr(host::kCpuSecondsOption.size());
  unsigned seconds = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
  if (error != std::errc() || end != number.data() + number.size() || seconds == 0) return std::nullopt;
  return std::chrono::seconds(seconds);
}

// Set up for every worker, however started.
void PrepareForWorkers() {
  // The emulator asks for huge pages for its code buffer: each worker would
  // hold a whole 2 MiB page for the few kB of code it translates.
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  host::LearnSandboxSupport();
}

int Unusable() {
  std::fprintf(stderr, "gaugehost-worker is started by gaugehost, not by hand\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv + 1, argc > 1 ? argc - 1 : 0);
  if (arguments.empty()) return Unusable();
  if (std::string_view(arguments[0]) == host::kLoneWorkerOption) {
    const auto cpu = CpuLimit(arguments.subspan(1));
    if (!cpu) return Unusable();
    prctl(PR_SET_NAME, host::kWorkerName, 0, 0, 0);
    PrepareForWorkers();
    return RunWorker(*cpu);
  }
  const bool share_emulator = arguments.size() == 2 && std::string_view(arguments[1]) == host::kShareEmulatorOption;
  if (std::string_view(arguments[0]) != host::kForkServerOption || arguments.size() > 1u + share_emulator) {
    return Unusable();
  }
  PrepareForWorkers();
  // An emulator each later worker takes its first module into, shared by
  // them all until each writes to it. One that cannot be made leaves each
  // worker to make its own and say why it cannot; an emulator that gives up
  // the process ends the fork server, and every later worker says so.
  return host::ServeForks(STDIN_FILENO, RunWorker, [share_emulator] {
    if (share_emulator) (void)host::Emulator::MakeSpare();
  });
}
