// gaugehost-worker: runs one module's code for gaugehost, in a sandbox, and
// answers over its standard input and output. gaugehost starts it; it is no
// tool of its own.
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "host/isolation/sandbox.h"
#include "host/worker/pipe_service.h"

int main(int argc, char** argv) {
  // The emulator asks for huge pages for its code buffer: each worker would
  // hold a whole 2 MiB page for the few kB of code it translates.
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  std::optional<std::chrono::seconds> cpu;
  constexpr std::string_view kCpuOption = "--cpu-seconds=";
  if (argc == 2 && std::string_view(argv[1]).starts_with(kCpuOption)) {
    const std::string_view value = std::string_view(argv[1]).substr(kCpuOption.size());
    long seconds = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc() && seconds > 0) {
      cpu = std::chrono::seconds(seconds);
    }
  }
  if (auto sandboxed = host::EnterSandbox(cpu); !sandboxed) {
    std::fprintf(stderr, "%s\n", sandboxed.error().message.c_str());
    return 3;
  }
  return host::ServeOverPipes(STDIN_FILENO, STDOUT_FILENO);
}
