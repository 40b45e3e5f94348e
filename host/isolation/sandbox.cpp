#include "host/isolation/sandbox.h"

#include <grp.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace host {

namespace {

// What the worker's own code, the C and C++ libraries and the emulator use
// once the module is read: the pipes, memory, time, and ending. None of
// these reaches beyond the process; the calls that could, signals and
// limits, are allowed below only on the worker itself.
constexpr int kAllowedCalls[] = {
    SCMP_SYS(read),         SCMP_SYS(write),        SCMP_SYS(readv),           SCMP_SYS(writev),
    SCMP_SYS(poll),         SCMP_SYS(ppoll),        SCMP_SYS(getrlimit),       SCMP_SYS(close),
    SCMP_SYS(brk),          SCMP_SYS(mmap),         SCMP_SYS(munmap),          SCMP_SYS(mremap),
    SCMP_SYS(mprotect),     SCMP_SYS(madvise),      SCMP_SYS(futex),           SCMP_SYS(clock_gettime),
    SCMP_SYS(gettimeofday), SCMP_SYS(nanosleep),    SCMP_SYS(clock_nanosleep), SCMP_SYS(getpid),
    SCMP_SYS(gettid),       SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask),  SCMP_SYS(sched_yield),
    SCMP_SYS(exit),         SCMP_SYS(exit_group),
};

Status Failed(const std::string& what, int error) { return Error{what + ": " + std::strerror(error)}; }

Status Limit(int resource, rlim_t soft, rlim_t hard, const char* what) {
  const rlimit limit = {soft, hard};
  if (setrlimit(resource, &limit) != 0) return Failed(std::string("cannot limit ") + what, errno);
  return Ok();
}

Status CloseOtherFiles() {
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return Ok();
  // Kernels before 5.9: close what a process is likely to hold.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  return Ok();
}

// Whom a worker started as root runs as: nobody and nogroup, the user and
// group that own no file and no process of their own.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// A worker started as root gives root up, groups first: once it is nobody,
// it could no longer change them.
Status GiveUpRoot() {
  uid_t real = 0, effective = 0, saved = 0;
  if (getresuid(&real, &effective, &saved) != 0) return Failed("cannot read the user", errno);
  if (real != 0 && effective != 0 && saved != 0) return Ok();
  if (setgroups(0, nullptr) != 0) return Failed("cannot give up the supplementary groups", errno);
  if (setresgid(kNoGroup, kNoGroup, kNoGroup) != 0) return Failed("cannot run as group nogroup", errno);
  if (setresuid(kNobody, kNobody, kNobody) != 0) return Failed("cannot run as user nobody", errno);
  return Ok();
}

constexpr std::string_view kForbiddenNote = "forbidden system call ";

// A system call the filter forbids traps here: the worker says which call
// it was, on its error output where the host reads its last words, and
// dies of the signal. Only what is safe in a signal handler and allowed by
// the filter: write, and raising the signal again, which the handler gave
// back to its default (termination) on entry.
void OnForbiddenCall(int, siginfo_t* info, void*) {
  char note[64];
  size_t size = kForbiddenNote.copy(note, kForbiddenNote.size());
  char digits[24];
  size_t count = 0;
  for (unsigned long call = static_cast<unsigned int>(info->si_syscall); count == 0 || call > 0; call /= 10) {
    digits[count++] = static_cast<char>('0' + call % 10);
  }
  while (count > 0) note[size++] = digits[--count];
  note[size++] = '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, note, size);
  raise(SIGSYS);
}

Status ReportForbiddenCalls() {
  struct sigaction action {};
  action.sa_sigaction = OnForbiddenCall;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSYS, &action, nullptr) != 0) return Failed("cannot watch for forbidden system calls", errno);
  return Ok();
}

// A call, or a call whose first argument is `first`, allowed.
Status Allow(scmp_filter_ctx filter, int call, std::optional<scmp_datum_t> first = std::nullopt) {
  const int error = first ? seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, *first))
                          : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
  if (error != 0) return Failed("cannot allow a system call", -error);
  return Ok();
}

Status InstallFilter() {
  std::unique_ptr<void, void (*)(scmp_filter_ctx)> filter(seccomp_init(SCMP_ACT_TRAP), seccomp_release);
  if (!filter) return Error{"cannot start the system-call filter"};
  for (int call : kAllowedCalls) {
    if (auto status = Allow(filter.get(), call); !status) return status;
  }
  // Signals and limits on the worker alone: raise() names the process by
  // its id (the handler of forbidden calls raises SIGSYS so), and the C
  // library reads and sets its own limits by the id 0. The worker starts no
  // process, so its id stays its own.
  const auto self = static_cast<scmp_datum_t>(getpid());
  for (auto status : {Allow(filter.get(), SCMP_SYS(tgkill), self), Allow(filter.get(), SCMP_SYS(prlimit64), self),
                      Allow(filter.get(), SCMP_SYS(prlimit64), 0)}) {
    if (!status) return status;
  }
  if (int error = seccomp_load(filter.get()); error != 0) return Failed("cannot load the system-call filter", -error);
  return Ok();
}

}  // namespace

Status EnterSandbox(std::optional<std::chrono::seconds> cpu) {
  if (auto status = CloseOtherFiles(); !status) return status;
  if (cpu) {
    const auto seconds = static_cast<rlim_t>(cpu->count());
    if (auto status = Limit(RLIMIT_CPU, seconds, seconds + 1, "processor time"); !status) return status;
  }
  // Never above what the worker was given: a limit can only be lowered.
  rlimit given{};
  if (getrlimit(RLIMIT_AS, &given) != 0) return Failed("cannot read the address space limit", errno);
  const rlim_t address_space = std::min<rlim_t>(kWorkerAddressSpace, given.rlim_max);
  for (auto status : {
           Limit(RLIMIT_AS, address_space, address_space, "the address space"),
           Limit(RLIMIT_CORE, 0, 0, "core dumps"),
           Limit(RLIMIT_FSIZE, 0, 0, "file sizes"),
       }) {
    if (!status) return status;
  }
  if (auto status = GiveUpRoot(); !status) return status;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Failed("cannot give up privileges", errno);
  if (auto status = ReportForbiddenCalls(); !status) return status;
  return InstallFilter();
}

void LearnSandboxSupport() { (void)seccomp_api_get(); }

std::optional<long> ForbiddenCallIn(std::string_view said) {
  if (!said.starts_with(kForbiddenNote)) return std::nullopt;
  const std::string_view digits = said.substr(kForbiddenNote.size());
  if (digits.empty()) return std::nullopt;
  long call = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), call);
  if (!std::isdigit(static_cast<unsigned char>(digits.front())) || error != std::errc() ||
      end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return call;
}

std::string SystemCallName(long call) {
  if (call < 0 || call > INT_MAX) return "unknown";
  std::unique_ptr<char, void (*)(void*)> name(
      seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, static_cast<int>(call)), std::free);
  return name ? name.get() : "unknown";
}

}  // namespace host
