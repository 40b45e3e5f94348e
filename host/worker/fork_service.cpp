#include "host/worker/fork_service.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/isolation/fork_server.h"

namespace host {

namespace {

// Forks a process whose parent is this one's parent: the host, which so
// waits for it. The C library's fork cannot make such a child; the
// library's state stays sound in it, as this process runs one thread.
pid_t ForkForParent() { return static_cast<pid_t>(syscall(SYS_clone, CLONE_PARENT | SIGCHLD, 0, 0, 0, 0)); }

[[noreturn]] void BecomeWorker(const ForkOrder& order, const OrderFiles& files, const ForkedWorker& worker) {
  prctl(PR_SET_NAME, kWorkerName, 0, 0, 0);
  std::signal(SIGPIPE, SIG_DFL);
  // The files came as numbers from 3 up, above places 0 to 2; place 3 is
  // filled last, once a file that came as number 3 is in its place.
  for (int place = 0; place < static_cast<int>(kWorkerFiles); ++place) {
    if (dup2(files[place], place) < 0) _exit(3);
  }
  std::optional<std::chrono::seconds> cpu;
  if (order.cpu_seconds > 0) cpu = std::chrono::seconds(order.cpu_seconds);
  _exit(worker(cpu));
}

}  // namespace

int ServeForks(int socket, const ForkedWorker& worker, const std::function<void()>& prepare) {
  prctl(PR_SET_NAME, kForkServerName, 0, 0, 0);
  // A reply to a host thread that gave up on it must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  for (bool prepared = false;; prepared = true) {
    auto order = ReceiveOrder(socket);
    if (!order) return 0;
    const auto& [what, files] = *order;
    const pid_t pid = ForkForParent();
    if (pid == 0) BecomeWorker(what, files, worker);
    const ForkReply reply{.pid_or_error = pid > 0 ? pid : -errno};
    // A host that no longer waits for the reply has closed its pipe.
    [[maybe_unused]] const ssize_t replied = write(files[kWorkerFiles], &reply, sizeof reply);
    for (int file : files) close(file);
    if (!prepared) prepare();
  }
}

}  // namespace host
