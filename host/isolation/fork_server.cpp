#include "host/isolation/fork_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/isolation/process_end.h"

namespace host {

namespace {

// How long a fork server may take to set itself up and fork a worker.
constexpr std::chrono::seconds kForkTime{10};

std::string ErrorText(int error) { return std::strerror(error); }

// None of the host's files: its workers get files of their own, and what it
// says when it cannot go on (on either output) is read once it has ended.
Result<pid_t> SpawnServer(const std::filesystem::path& program, WorkerSharing sharing, int socket, int errors) {
  std::vector<std::string> arguments = {kForkServerOption};
  if (sharing == WorkerSharing::kEmulator) arguments.push_back(kShareEmulatorOption);
  const int files[] = {socket, errors, errors};
  return SpawnWithFiles(program, arguments, files, "the worker program");
}

// Whether the reply has come (or its pipe closed) by the deadline, and not
// the end of the fork server's socket first: a server gone leaves the
// orders it had not taken waiting in the socket, their pipes open.
bool ReplyCame(int reply, int socket, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watched[] = {{.fd = reply, .events = POLLIN, .revents = 0}, {.fd = socket, .events = 0, .revents = 0}};
    const int ready = poll(watched, 2, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready > 0) return watched[0].revents != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// An order and room for its worker's files, as a message on the socket.
struct OrderMessage {
  ForkOrder order{};
  iovec data{.iov_base = &order, .iov_len = sizeof order};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kOrderFiles)] = {};
  msghdr header{.msg_name = nullptr,
                .msg_namelen = 0,
                .msg_iov = &data,
                .msg_iovlen = 1,
                .msg_control = control,
                .msg_controllen = sizeof control,
                .msg_flags = 0};
};

constexpr size_t kFilesBytes = sizeof(int) * kOrderFiles;

}  // namespace

bool SendOrder(int socket, const ForkOrder& order, const OrderFiles& files) {
  OrderMessage message;
  message.order = order;
  cmsghdr* files_header = CMSG_FIRSTHDR(&message.header);
  files_header->cmsg_level = SOL_SOCKET;
  files_header->cmsg_type = SCM_RIGHTS;
  files_header->cmsg_len = CMSG_LEN(kFilesBytes);
  std::memcpy(CMSG_DATA(files_header), files.data(), kFilesBytes);
  return sendmsg(socket, &message.header, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof order);
}

std::optional<std::pair<ForkOrder, OrderFiles>> ReceiveOrder(int socket) {
  OrderMessage message;
  ssize_t got = -1;
  do {
    got = recvmsg(socket, &message.header, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  const cmsghdr* files_header =
      got == static_cast<ssize_t>(sizeof message.order) ? CMSG_FIRSTHDR(&message.header) : nullptr;
  if (!files_header || (message.header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
      files_header->cmsg_level != SOL_SOCKET || files_header->cmsg_type != SCM_RIGHTS ||
      files_header->cmsg_len != CMSG_LEN(kFilesBytes)) {
    return std::nullopt;
  }
  OrderFiles files;
  std::memcpy(files.data(), CMSG_DATA(files_header), kFilesBytes);
  return std::pair{message.order, files};
}

Result<std::unique_ptr<ForkServer>> ForkServer::Start(const std::filesystem::path& program, WorkerSharing sharing) {
  int ends[2], errors[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    return Error{"cannot make a socket for the worker program: " + ErrorText(errno)};
  }
  if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    for (int end : ends) close(end);
    return Error{"cannot make a pipe for the worker program: " + ErrorText(error)};
  }
  auto pid = SpawnServer(program, sharing, ends[1], errors[1]);
  for (int end : {ends[1], errors[1]}) close(end);
  if (!pid) {
    for (int end : {ends[0], errors[0]}) close(end);
    return pid.error();
  }
  return std::unique_ptr<ForkServer>(new ForkServer(*pid, ends[0], errors[0]));
}

ForkServer::~ForkServer() {
  for (int fd : {socket_, errors_}) close(fd);  // which ends it
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

Result<pid_t> ForkServer::Fork(const WorkerFiles& files, const WorkerLimits& limits) {
  {
    std::lock_guard lock(mutex_);
    if (lost_) return *lost_;
  }
  int reply[2];
  if (pipe2(reply, O_CLOEXEC) != 0) return Error{"cannot start a worker: cannot make a pipe: " + ErrorText(errno)};
  const ForkOrder order{.cpu_seconds = limits.max_cpu ? static_cast<uint32_t>(limits.max_cpu->count()) : 0};
  const bool sent = SendOrder(socket_, order, {files[0], files[1], files[2], files[3], reply[1]});
  const int send_error = errno;
  close(reply[1]);
  ForkReply answer;
  Result<pid_t> forked = Error{""};
  if (!sent) {
    forked = Lost("took no order (" + ErrorText(send_error) + ")");
  } else if (!ReplyCame(reply[0], socket_, Clock::now() + kForkTime)) {
    forked = Lost("did not fork a worker within " + std::to_string(kForkTime.count()) + " s");
  } else if (read(reply[0], &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) {
    forked = Lost("forked no worker");
  } else if (answer.pid_or_error < 0) {
    forked = Error{"cannot start a worker: the worker program cannot fork: " + ErrorText(-answer.pid_or_error)};
  } else {
    forked = static_cast<pid_t>(answer.pid_or_error);
  }
  close(reply[0]);
  return forked;
}

bool IsForkServer(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  return std::getline(comm, name) && name == kForkServerName;
}

WorkerSpawner ForkedWorkers(std::shared_ptr<ForkServer> server) {
  return [server = std::move(server)](const WorkerFiles& files, const WorkerLimits& limits) {
    return server->Fork(files, limits);
  };
}

Error ForkServer::Lost(const std::string& what) {
  std::lock_guard lock(mutex_);
  if (lost_) return *lost_;  // told by the thread that found it first
  // One that closed its socket is on its way out: its own end says most.
  int status = 0;
  const bool exited = ExitedWithin(pid_, std::chrono::seconds(1), status);
  if (!exited) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  std::string said = LastWords(errors_);
  lost_ = Error{"cannot start a worker: the worker program " + (exited ? EndText(status, {}, said) : what) +
                (said.empty() ? "" : " (it said: " + said + ")")};
  return *lost_;
}

}  // namespace host
