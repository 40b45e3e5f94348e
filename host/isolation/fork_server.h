// Workers forked from one process of the worker program that has set itself
// up once. The program is loaded and relocated once for a run, not once for
// each worker, and what it made before it forks (its relocated tables, the
// C library's state) is shared by every worker until one writes to it: a
// worker starts in a fraction of the time and holds a fraction of the
// memory a worker started as a program of its own does.
//
// Each worker is forked as a child of the host, not of the fork server, so
// that the host waits for its end and reads how it ended, as it would of a
// worker it started itself. The workers of one run share the fork server's
// address-space layout, which is chosen afresh for each run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "host/common.h"
#include "host/isolation/worker_process.h"

namespace host {

// What the host sends the fork server for each worker, with the worker's
// files 0 to 3 (standard input, output and error, and its running board)
// and the pipe its reply goes to: a reply of its own for each order, so
// that orders from many threads are forked one after another, each thread
// waiting for its own worker alone.
struct ForkOrder {
  uint32_t cpu_seconds = 0;  // its limit of processor time; 0 for none
};
inline constexpr size_t kOrderFiles = kWorkerFiles + 1;
using OrderFiles = std::array<int, kOrderFiles>;
// What the fork server replies: the worker's process id, or the error
// number (negated) of a fork that failed.
struct ForkReply {
  int32_t pid_or_error = 0;
};
// An order and its files, as one message on the fork server's socket;
// whether it went.
bool SendOrder(int socket, const ForkOrder& order, const OrderFiles& files);
// The next order and its files; nothing once the socket has closed, or
// brought what is no order.
std::optional<std::pair<ForkOrder, OrderFiles>> ReceiveOrder(int socket);

// The option that makes the worker program a fork server, reading orders on
// its standard input, a sequenced-packet socket; and the one that has it
// share an emulator among its workers.
inline constexpr const char* kForkServerOption = "--fork-server";
inline constexpr const char* kShareEmulatorOption = "--share-emulator";
// The option that makes the worker program one worker, its files 0 to 3 in
// place, for a host that wants one before any other: started on its own, it
// is ready sooner than one forked from a fork server that must start first.
inline constexpr const char* kLoneWorkerOption = "--worker";

// What the workers of one fork server share, beyond the program.
enum class WorkerSharing {
  kProgram,
  // An emulator, made once the first worker is forked, which each later one
  // takes its first module into: for a lasting panel of many gauges, whose
  // workers so hold about 0.6 MB less each. Not for a picture: made while
  // the first worker starts, it slows that worker down.
  kEmulator,
};
// The names a fork server and its workers go by, as the system lists its
// processes: the workers' is the program's, as it was when each was a
// program of its own.
inline constexpr const char* kForkServerName = "gaugehost-fork";
inline constexpr const char* kWorkerName = "gaugehost-worke";

// Whether process `pid` is a fork server of workers, by its name: for a look
// from outside at a host's workers (its children) and their fork server.
bool IsForkServer(pid_t pid);

// Forks each worker from `server`.
class ForkServer;
WorkerSpawner ForkedWorkers(std::shared_ptr<ForkServer> server);

class ForkServer {
 public:
  // Starts `program` as a fork server: it sets itself up while the host
  // goes on, and takes its first order when it is ready.
  static Result<std::unique_ptr<ForkServer>> Start(const std::filesystem::path& program,
                                                   WorkerSharing sharing = WorkerSharing::kProgram);
  ~ForkServer();
  ForkServer(const ForkServer&) = delete;
  ForkServer& operator=(const ForkServer&) = delete;

  // A new worker with `files` as its files 0 to 3, within `limits`'s
  // processor time: a child of this process, which must wait for it. From
  // any thread.
  Result<pid_t> Fork(const WorkerFiles& files, const WorkerLimits& limits);

 private:
  ForkServer(pid_t pid, int socket, int errors) : pid_(pid), socket_(socket), errors_(errors) {}
  // Stops the fork server if it still runs, and says what became of it: an
  // error now and for every order after.
  Error Lost(const std::string& what);

  std::mutex mutex_;  // guards the end of the server: pid_ and lost_
  pid_t pid_;         // -1 once it is lost
  int socket_;
  int errors_;  // its error output: read once it has ended
  std::optional<Error> lost_;
};

}  // namespace host
