// A worker: a process of its own in which a host runs one module's code, so
// that nothing the module does (a fault, a loop, an exploit of the emulator,
// memory without end) reaches the host. The host starts the worker program,
// exchanges frames with it over two pipes, each within a deadline, watches
// its memory while it waits, and tells in one line what became of a worker
// that does not answer.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/common.h"
#include "host/isolation/answer_signal.h"
#include "host/isolation/frames.h"
#include "host/isolation/running_board.h"

namespace host {

struct WorkerLimits {
  // Resident memory; the worker is stopped when it holds more.
  uint64_t max_resident_bytes = uint64_t{1} << 30;
  // Processor time in all, or none for a worker that runs for as long as the
  // host does (its requests are bounded in time instead).
  std::optional<std::chrono::seconds> max_cpu;

  bool operator==(const WorkerLimits&) const = default;
};

// A worker's files, 0 to 3: its standard input (requests), output
// (answers) and error, and its running board.
inline constexpr size_t kWorkerFiles = 4;
using WorkerFiles = std::array<int, kWorkerFiles>;

// Starts a worker process with `files` as its files 0 to 3, within
// `limits`'s processor time; its process id, a child of this process.
using WorkerSpawner = std::function<Result<pid_t>(const WorkerFiles& files, const WorkerLimits& limits)>;

// Starts `program` with `arguments` after its name, no environment and
// `files` as its files from 0 on; an error names it as `what`, "the worker".
Result<pid_t> SpawnWithFiles(const std::filesystem::path& program, std::span<const std::string> arguments,
                             std::span<const int> files, const std::string& what);

// How a worker program is told its processor time limit: the option and N
// seconds after it.
inline constexpr std::string_view kCpuSecondsOption = "--cpu-seconds=";

// Starts `program` itself for each worker, with no environment and
// `arguments`; the processor time limit goes to it after them, as
// "--cpu-seconds=N", which it applies to itself before it reads anything.
WorkerSpawner ProgramSpawner(std::filesystem::path program, std::vector<std::string> arguments = {});

// Stops a worker from any thread, at once: whatever its host's thread is
// waiting for then ends, as the worker's pipes close. A stopper of a worker
// that has ended, or of none, does nothing.
class WorkerStopper {
 public:
  void Stop() const;

 private:
  friend class WorkerProcess;
  struct Handle {
    std::mutex mutex;
    int pidfd = -1;  // the process, however long after it ended; -1 once reaped
  };
  std::shared_ptr<Handle> handle_;
};

class WorkerProcess {
 public:
  // Starts a worker through `spawn`, within `limits`.
  static Result<WorkerProcess> Start(const WorkerSpawner& spawn, const WorkerLimits& limits);
  WorkerProcess(WorkerProcess&& other) noexcept;
  WorkerProcess& operator=(WorkerProcess&&) = delete;
  ~WorkerProcess();

  // A frame to the worker, taken within `patience`; the next frame from it,
  // of at most `max_bytes`, by the deadline of a wait of `patience` (which
  // an error names). When the worker takes or sends nothing in time, dies,
  // runs out of memory or sends a length beyond `max_bytes`, it is stopped,
  // and the error tells what happened and what it was running.
  Status Send(std::span<const uint8_t> frame, std::chrono::milliseconds patience);
  Result<std::vector<uint8_t>> Receive(uint32_t max_bytes, std::chrono::milliseconds patience,
                                       Clock::time_point deadline);
  // The next frame if it has come whole, without waiting; nothing while it
  // has not. The worker is stopped as Receive stops it, and once the
  // deadline has passed; its memory is watched as a Receive that waited
  // would watch it.
  Result<std::optional<std::vector<uint8_t>>> ReceiveIfWhole(uint32_t max_bytes, std::chrono::milliseconds patience,
                                                             Clock::time_point deadline);
  // What tells that the worker's next frame has begun to come: at once when
  // a read before took it whole with the one before.
  AnswerSignal answer_signal() const {
    return answers_.HoldsWholeFrame() ? AnswerSignal::AtOnce() : AnswerSignal::OfPipe(from_worker_);
  }

  // Stops a worker that sent what is no message of its protocol; the error
  // says so, with `what`.
  Error BrokeProtocol(const std::string& what);

  // The worker has set itself up and takes modules: from now on an error
  // speaks of "the module's worker".
  void MarkReady() { ready_ = true; }
  // The routine the worker last said it runs for the request in hand, from
  // its running board: its own text, shown printable and cut short. Empty
  // while it has said it runs nothing.
  std::string running() const { return board_.Read(); }
  pid_t pid() const { return pid_; }
  const WorkerStopper& stopper() const { return stopper_; }

 private:
  WorkerProcess(pid_t pid, int to_worker, int from_worker, int errors, RunningBoard board, WorkerLimits limits)
      : pid_(pid),
        to_worker_(to_worker),
        from_worker_(from_worker),
        errors_(errors),
        board_(std::move(board)),
        limits_(limits) {}
  // Kills the worker if it still runs, and reaps it; its wait status.
  int Reap();
  // Lets go of a worker already reaped.
  void Forget();
  Status WatchMemory();
  // Stops the worker for a frame that did not come within `patience`.
  Error TimedOut(const FrameError& cause, std::chrono::milliseconds patience);
  // Stops the worker if it still runs, and says what became of it.
  Error Ended(const FrameError& cause);

  pid_t pid_ = -1;
  int to_worker_ = -1;
  int from_worker_ = -1;
  int errors_ = -1;  // the worker's error output: read once it has ended
  RunningBoard board_;
  WorkerLimits limits_;
  bool ready_ = false;
  std::optional<std::string> stopped_for_;  // why the host stopped it, when it did
  FrameReader answers_;                     // what has come of the next frame
  Clock::time_point memory_watched_;        // when its memory was last looked at
  WorkerStopper stopper_;
};

}  // namespace host
