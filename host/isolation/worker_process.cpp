#include "host/isolation/worker_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/isolation/process_end.h"

namespace host {

namespace {

// The request pipe's size: a request of the 4,096 readings a message holds
// at most is about 110 KiB.
constexpr int kRequestPipeBytes = 256 << 10;

std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Resident bytes of a process, or nothing once it is gone.
std::optional<uint64_t> ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return std::nullopt;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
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

Status NonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    return Error{std::string("cannot set up a pipe to the worker: ") + std::strerror(errno)};
  }
  return Ok();
}

}  // namespace

Result<pid_t> SpawnWithFiles(const std::filesystem::path& program, std::span<const std::string> arguments,
                             std::span<const int> files, const std::string& what) {
  const auto failed = [&](int error) {
    return Error{"cannot start " + what + " " + program.string() + ": " + std::strerror(error)};
  };
  posix_spawn_file_actions_t actions;
  if (int error = posix_spawn_file_actions_init(&actions); error != 0) return failed(error);
  posix_spawnattr_t attributes;
  if (int error = posix_spawnattr_init(&attributes); error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return failed(error);
  }
  int error = 0;
  for (int target = 0; target < static_cast<int>(files.size()) && error == 0; ++target) {
    error = posix_spawn_file_actions_adddup2(&actions, files[static_cast<size_t>(target)], target);
  }
  // It starts with a broken pipe's signal as a program started from a shell
  // does, not ignored as this process ignores it.
  sigset_t defaulted;
  sigemptyset(&defaulted);
  sigaddset(&defaulted, SIGPIPE);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &defaulted);
  if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char* no_environment[] = {nullptr};
  pid_t pid = -1;
  if (error == 0) error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), no_environment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return failed(error);
  return pid;
}

WorkerSpawner ProgramSpawner(std::filesystem::path program, std::vector<std::string> arguments) {
  return [program = std::move(program), arguments = std::move(arguments)](const WorkerFiles& files,
                                                                          const WorkerLimits& limits) {
    std::vector<std::string> all = arguments;
    if (limits.max_cpu) all.push_back(std::string(kCpuSecondsOption) + std::to_string(limits.max_cpu->count()));
    return SpawnWithFiles(program, all, files, "the worker");
  };
}

Result<WorkerProcess> WorkerProcess::Start(const WorkerSpawner& spawn, const WorkerLimits& limits) {
  // A worker that dies while the host writes to it must not take the host
  // with it: a write to its pipe then fails instead.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe to_worker, from_worker, errors;
  for (Pipe* pipe : {&to_worker, &from_worker, &errors}) {
    if (auto made = MakePipe(*pipe); !made) return made.error();
  }
  auto board = RunningBoard::Create();
  if (!board) return board.error();
  auto pid = spawn({to_worker.read, from_worker.write, errors.write, board->fd()}, limits);
  if (!pid) return pid.error();
  // The worker's ends are the worker's alone: with the host's copies closed,
  // the pipes end when the worker does.
  for (int end : {to_worker.TakeRead(), from_worker.TakeWrite(), errors.TakeWrite()}) close(end);
  board->CloseFile();
  WorkerProcess worker(*pid, to_worker.TakeWrite(), from_worker.TakeRead(), errors.TakeRead(), std::move(*board),
                       limits);
  worker.stopper_.handle_ = std::make_shared<WorkerStopper::Handle>();
  worker.stopper_.handle_->pidfd = static_cast<int>(syscall(SYS_pidfd_open, *pid, 0));
  if (worker.stopper_.handle_->pidfd < 0) {
    return Error{std::string("cannot keep hold of the worker: ") + std::strerror(errno)};
  }
  // The host's ends never block: every wait on them has a deadline.
  for (int end : {worker.to_worker_, worker.from_worker_, worker.errors_}) {
    if (auto set = NonBlocking(end); !set) return set.error();
  }
  // Room for a request of every reading a panel holds, twice over, so that
  // sending one to a worker that has taken the one before never waits on
  // it: a worker stopped meanwhile is then found out by its answer's
  // deadline alone. A kernel that refuses the size (a user's allowance of
  // pipe memory spent) leaves the pipe at its own, where a large request
  // waits for the worker within the sender's deadline instead: slower to
  // find out, never wrong, so the refusal is not an error.
  (void)fcntl(worker.to_worker_, F_SETPIPE_SZ, kRequestPipeBytes);
  return worker;
}

WorkerProcess::WorkerProcess(WorkerProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      to_worker_(std::exchange(other.to_worker_, -1)),
      from_worker_(std::exchange(other.from_worker_, -1)),
      errors_(std::exchange(other.errors_, -1)),
      board_(std::move(other.board_)),
      limits_(other.limits_),
      ready_(other.ready_),
      stopped_for_(std::move(other.stopped_for_)),
      answers_(std::move(other.answers_)),
      memory_watched_(other.memory_watched_),
      stopper_(std::move(other.stopper_)) {}

WorkerProcess::~WorkerProcess() {
  for (int fd : {to_worker_, from_worker_, errors_}) {
    if (fd >= 0) close(fd);
  }
  if (pid_ > 0) Reap();
}

int WorkerProcess::Reap() {
  int status = 0;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  Forget();
  return status;
}

void WorkerProcess::Forget() {
  pid_ = -1;
  if (stopper_.handle_) {
    std::lock_guard lock(stopper_.handle_->mutex);
    close(stopper_.handle_->pidfd);
    stopper_.handle_->pidfd = -1;
  }
}

void WorkerStopper::Stop() const {
  if (!handle_) return;
  std::lock_guard lock(handle_->mutex);
  if (handle_->pidfd >= 0) syscall(SYS_pidfd_send_signal, handle_->pidfd, SIGKILL, nullptr, 0);
}

Status WorkerProcess::Send(std::span<const uint8_t> frame, std::chrono::milliseconds patience) {
  if (pid_ <= 0) return Error{"the worker has ended"};
  board_.Clear();  // nothing of this request runs until the worker says so
  memory_watched_ = Clock::now();
  auto sent = WriteFrame(to_worker_, frame, memory_watched_ + patience);
  if (sent) return Ok();
  if (sent.error().kind == FrameFailure::kTimedOut) {
    stopped_for_ = "took no request within " + std::to_string(patience.count()) + " ms";
  }
  return Ended(sent.error());
}

Status WorkerProcess::WatchMemory() {
  memory_watched_ = Clock::now();
  const std::optional<uint64_t> resident = ResidentBytes(pid_);
  if (!resident || *resident <= limits_.max_resident_bytes) return Ok();
  stopped_for_ = "ran out of memory (" + MiB(*resident) + " resident, more than the " +
                 MiB(limits_.max_resident_bytes) + " a worker may hold)";
  return Error{*stopped_for_};
}

Error WorkerProcess::TimedOut(const FrameError& cause, std::chrono::milliseconds patience) {
  // A request still in the pipe was never read: the worker took none, which
  // tells a deaf worker from one busy with the request.
  int unread = 0;
  const bool untaken = ioctl(to_worker_, FIONREAD, &unread) == 0 && unread > 0;
  stopped_for_ =
      (untaken ? "took no request within " : "did not answer within ") + std::to_string(patience.count()) + " ms";
  return Ended(cause);
}

Result<std::vector<uint8_t>> WorkerProcess::Receive(uint32_t max_bytes, std::chrono::milliseconds patience,
                                                    Clock::time_point deadline) {
  if (pid_ <= 0) return Error{"the worker has ended"};
  auto frame = answers_.Read(from_worker_, max_bytes, deadline, {.check = [this] { return WatchMemory(); }});
  if (frame) return std::move(*frame);
  if (frame.error().kind == FrameFailure::kTimedOut) return TimedOut(frame.error(), patience);
  return Ended(frame.error());
}

Result<std::optional<std::vector<uint8_t>>> WorkerProcess::ReceiveIfWhole(uint32_t max_bytes,
                                                                          std::chrono::milliseconds patience,
                                                                          Clock::time_point deadline) {
  if (pid_ <= 0) return Error{"the worker has ended"};
  // As a read that waits, before every frame: a worker that sends frame
  // after frame is held to its deadline and its memory all the same.
  if (Clock::now() >= deadline) return TimedOut({FrameFailure::kTimedOut, "no answer in time"}, patience);
  if (Clock::now() - memory_watched_ >= Waiting{}.interval) {
    if (auto watched = WatchMemory(); !watched) return Ended({FrameFailure::kGaveUp, watched.error().message});
  }
  auto frame = answers_.ReadIfWhole(from_worker_, max_bytes);
  if (!frame) return Ended(frame.error());
  return std::move(*frame);
}

Error WorkerProcess::BrokeProtocol(const std::string& what) { return Ended({FrameFailure::kMalformed, what}); }

Error WorkerProcess::Ended(const FrameError& cause) {
  if (pid_ <= 0) return Error{"the worker has ended"};
  // A worker that closed its pipe is on its way out: its own end says most.
  const bool leaving = !stopped_for_ && (cause.kind == FrameFailure::kClosed || cause.kind == FrameFailure::kBroken);
  int status = 0;
  const bool exited = leaving && ExitedWithin(pid_, std::chrono::seconds(1), status);
  if (exited) {
    Forget();
  } else {
    status = Reap();
  }
  std::string said = LastWords(errors_);
  const std::string running = board_.Read();
  const std::string what = stopped_for_ ? *stopped_for_
                           : exited     ? EndText(status, limits_, said)
                                        : "broke the protocol (" + cause.message + ")";
  return Error{std::string(ready_ ? "the module's worker " : "the worker ") + what +
               (said.empty() ? "" : " (it said: " + said + ")") + (running.empty() ? "" : " while running " + running)};
}

}  // namespace host
