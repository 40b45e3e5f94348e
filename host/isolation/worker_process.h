// A worker: a process of its own in which a host runs one module's code, so
// that nothing the module does (a fault, a loop, an exploit of the emulator,
// memory without end) reaches the host. The host starts the worker program,
// talks to it over two pipes, watches its memory while it waits, and tells
// in one line what became of a worker that does not answer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/common.h"
#include "host/isolation/messages.h"

namespace host {

struct WorkerLimits {
  // Resident memory; the worker is stopped when it holds more.
  uint64_t max_resident_bytes = uint64_t{1} << 30;
  // Processor time in all, or none for a worker that runs for as long as the
  // host does (its requests are bounded in time instead).
  std::optional<std::chrono::seconds> max_cpu;
};

class WorkerProcess {
 public:
  // Starts `program` with the limits; the processor time limit goes to it as
  // its one argument, "--cpu-seconds=N", which it applies to itself before it
  // reads anything. The worker says {"ready": true} once it has set itself
  // up; one that does not is an error: the machine cannot run workers.
  static Result<WorkerProcess> Start(const std::filesystem::path& program, const WorkerLimits& limits);
  WorkerProcess(WorkerProcess&& other) noexcept;
  WorkerProcess& operator=(WorkerProcess&&) = delete;
  ~WorkerProcess();

  Status Send(const Message& message);
  // The worker's next answer. The worker reports each routine it starts to
  // run ({"running": "GaugeUpdate (0x10001020)"}); those reports are taken
  // here and not returned. When no answer comes in `timeout`, or the worker
  // dies, runs out of memory or sends what is no message, the worker is
  // stopped and the error tells what happened and what it was running.
  Result<Message> Receive(std::chrono::milliseconds timeout);

  pid_t pid() const { return pid_; }
  // What the worker last said it runs; empty while it has run no routine.
  const std::string& running() const { return running_; }

 private:
  WorkerProcess(pid_t pid, int to_worker, int from_worker, int errors, WorkerLimits limits)
      : pid_(pid), to_worker_(to_worker), from_worker_(from_worker), errors_(errors), limits_(limits) {}
  Status WatchMemory();
  // Stops the worker if it still runs, and says what became of it.
  Error Ended(const std::string& cause);

  pid_t pid_ = -1;
  int to_worker_ = -1;
  int from_worker_ = -1;
  int errors_ = -1;  // the worker's error output: read once it has ended
  WorkerLimits limits_;
  bool ready_ = false;                      // the worker has set itself up and takes modules
  std::string running_;                     // the routine the worker last said it runs
  std::optional<std::string> stopped_for_;  // why the host stopped it, when it did
};

}  // namespace host
