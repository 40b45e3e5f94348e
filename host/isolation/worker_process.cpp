#include "host/isolation/worker_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <vector>

#include "support/printable.h"

namespace host {

namespace {

// A routine's name as the worker reports it is the worker's text, and may be
// anything; a message shows this much of it.
constexpr size_t kMaxRoutineText = 200;

std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Resident bytes of a process, or nothing once it is gone.
std::optional<uint64_t> ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return std::nullopt;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string SignalText(int signal) {
  const char* name = sigabbrev_np(signal);
  const char* description = strsignal(signal);
  return "signal " + (name ? "SIG" + std::string(name) : std::to_string(signal)) +
         (description ? " (" + std::string(description) + ")" : "");
}

// What an ended worker's wait status says.
std::string EndText(int status, const WorkerLimits& limits) {
  if (WIFEXITED(status)) return "ended with exit status " + std::to_string(WEXITSTATUS(status));
  if (!WIFSIGNALED(status)) return "ended";
  const int signal = WTERMSIG(status);
  if (signal == SIGXCPU && limits.max_cpu) {
    return "ran out of processor time (" + std::to_string(limits.max_cpu->count()) + " s)";
  }
  if (signal == SIGSYS) return "was stopped for a system call the sandbox forbids";
  return "died by " + SignalText(signal);
}

// The last line a worker wrote on its error output, if any: what the
// emulator says when it gives up. Short, and shown as printable text.
std::string LastWords(int fd) {
  constexpr size_t kMost = 4096, kShown = 200;
  std::string text;
  char buffer[512];
  while (text.size() < kMost) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const size_t line = text.rfind('\n');
  if (line != std::string::npos) text.erase(0, line + 1);
  return support::Printable(text.substr(0, kShown));
}

// Whether the process ends by itself within `wait`, and how.
bool ExitedWithin(pid_t pid, std::chrono::milliseconds wait, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(1000);
  }
}

// A pipe whose two ends close themselves.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  int TakeRead() { return std::exchange(read, -1); }
  int TakeWrite() { return std::exchange(write, -1); }
};

Status MakePipe(Pipe& pipe) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return Error{std::string("cannot make a pipe: ") + std::strerror(errno)};
  pipe.read = ends[0];
  pipe.write = ends[1];
  return Ok();
}

// How long a worker may take to start and set up its sandbox.
constexpr std::chrono::seconds kStartTime{10};

}  // namespace

Result<WorkerProcess> WorkerProcess::Start(const std::filesystem::path& program, const WorkerLimits& limits) {
  // A worker that dies while the host writes to it must not take the host
  // with it: a write to its pipe then fails instead.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe to_worker, from_worker, errors;
  for (Pipe* pipe : {&to_worker, &from_worker, &errors}) {
    if (auto made = MakePipe(*pipe); !made) return made.error();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_worker.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_worker.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors.write, STDERR_FILENO);
  const std::string cpu = limits.max_cpu ? "--cpu-seconds=" + std::to_string(limits.max_cpu->count()) : "";
  std::vector<char*> arguments = {const_cast<char*>(program.c_str())};
  if (!cpu.empty()) arguments.push_back(const_cast<char*>(cpu.c_str()));
  arguments.push_back(nullptr);
  char* no_environment[] = {nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), no_environment);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return Error{"cannot start the worker " + program.string() + ": " + std::strerror(spawned)};
  // The worker's ends are the worker's alone: with the host's copies closed,
  // the pipes end when the worker does.
  for (int end : {to_worker.TakeRead(), from_worker.TakeWrite(), errors.TakeWrite()}) close(end);
  fcntl(errors.read, F_SETFL, O_NONBLOCK);
  WorkerProcess worker(pid, to_worker.TakeWrite(), from_worker.TakeRead(), errors.TakeRead(), limits);
  // A worker that cannot set itself up says so before it takes any module:
  // the fault is the machine's, not a module's.
  auto ready = worker.Receive(kStartTime);
  if (!ready || !ready->contains("ready")) {
    return Error{"cannot start a worker: " +
                 (ready ? std::string("it did not say it was ready") : ready.error().message)};
  }
  worker.ready_ = true;
  return worker;
}

WorkerProcess::WorkerProcess(WorkerProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      to_worker_(std::exchange(other.to_worker_, -1)),
      from_worker_(std::exchange(other.from_worker_, -1)),
      errors_(std::exchange(other.errors_, -1)),
      limits_(other.limits_),
      ready_(other.ready_),
      running_(std::move(other.running_)),
      stopped_for_(std::move(other.stopped_for_)) {}

WorkerProcess::~WorkerProcess() {
  for (int fd : {to_worker_, from_worker_, errors_}) {
    if (fd >= 0) close(fd);
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

Status WorkerProcess::Send(const Message& message) {
  if (pid_ <= 0) return Error{"the worker has ended"};
  if (auto sent = WriteMessage(to_worker_, message); !sent) return Ended(sent.error().message);
  return Ok();
}

Status WorkerProcess::WatchMemory() {
  const std::optional<uint64_t> resident = ResidentBytes(pid_);
  if (!resident || *resident <= limits_.max_resident_bytes) return Ok();
  stopped_for_ = "ran out of memory (" + MiB(*resident) + " resident, more than the " +
                 MiB(limits_.max_resident_bytes) + " a worker may hold)";
  return Error{*stopped_for_};
}

Result<Message> WorkerProcess::Receive(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return Error{"the worker has ended"};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto message = ReadMessage(from_worker_, std::max(left, std::chrono::milliseconds(0)),
                               {.check = [this] { return WatchMemory(); }});
    if (!message) {
      if (!stopped_for_ && message.error().message == "no answer in time") {
        stopped_for_ = "did not answer within " + std::to_string(timeout.count()) + " ms";
      }
      return Ended(message.error().message);
    }
    if (!message->is_object() || !message->contains("running")) return message;
    const Message& running = (*message)["running"];
    if (!running.is_string()) return Ended("a report of what it runs that is no text");
    running_ = support::Printable(running.get<std::string>().substr(0, kMaxRoutineText));
  }
}

Error WorkerProcess::Ended(const std::string& cause) {
  // A worker that closed its pipe is on its way out: its own end says most.
  int status = 0;
  const bool exited = !stopped_for_ && ExitedWithin(pid_, std::chrono::seconds(1), status);
  if (!exited) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  const std::string what = stopped_for_ ? *stopped_for_
                           : exited     ? EndText(status, limits_)
                                        : "broke the protocol (" + cause + ")";
  const std::string said = LastWords(errors_);
  return Error{std::string(ready_ ? "the module's worker " : "the worker ") + what +
               (said.empty() ? "" : " (it said: " + said + ")") +
               (running_.empty() ? "" : " while running " + running_)};
}

}  // namespace host
