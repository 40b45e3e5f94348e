// Inside the sandbox a worker keeps its pipes and its memory, and nothing
// else: a program that opens a file, runs a program, makes a connection,
// starts a process or reaches for another process is killed on the spot,
// after it said which system call it made, whatever code asks.
#include "host/isolation/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace host {
namespace {

struct Outcome {
  int status = 0;
  std::string said;  // on its error output
};

// Runs `attempt` in a child inside the sandbox: it exits 0 when the attempt
// says it went as a worker needs, 1 when not.
Outcome InTheSandbox(const std::function<bool()>& attempt) {
  int errors[2];
  EXPECT_EQ(pipe(errors), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(errors[1], STDERR_FILENO);
    if (!EnterSandbox(std::chrono::seconds(5))) _exit(2);
    _exit(attempt() ? 0 : 1);
  }
  close(errors[1]);
  Outcome outcome;
  char buffer[256];
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) outcome.said.append(buffer, got);
  close(errors[0]);
  waitpid(child, &outcome.status, 0);
  return outcome;
}

// It was killed by the sandbox after it said it made `call`.
void ExpectKilledFor(const Outcome& outcome, long call) {
  EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGSYS) << outcome.status;
  std::string said = outcome.said;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  EXPECT_EQ(ForbiddenCallIn(said), call) << outcome.said;
}

TEST(Sandbox, KillsWhatAModuleBreakingOutWouldReachForAndSaysWhichCall) {
  struct Case {
    const char* what;
    bool (*attempt)();
    long call;
    const char* name;
  };
  const Case cases[] = {
      {"open a file", [] { return open("/etc/passwd", O_RDONLY) >= 0; }, SYS_openat, "openat"},
      {"make a connection", [] { return socket(AF_INET, SOCK_STREAM, 0) >= 0; }, SYS_socket, "socket"},
      {"run a program",
       [] {
         char* arguments[] = {const_cast<char*>("/bin/true"), nullptr};
         return execv("/bin/true", arguments) == 0;
       },
       SYS_execve, "execve"},
      {"start a process", [] { return syscall(SYS_fork) >= 0; }, SYS_fork, "fork"},
  };
  for (const Case& forbidden : cases) {
    SCOPED_TRACE(forbidden.what);
    ExpectKilledFor(InTheSandbox(forbidden.attempt), forbidden.call);
    EXPECT_EQ(SystemCallName(forbidden.call), forbidden.name);
  }
}

TEST(Sandbox, KillsAWorkerThatReachesForAnotherProcess) {
  const pid_t victim = fork();
  if (victim == 0) {
    pause();
    _exit(0);
  }
  const pid_t parent = getpid();
  rlimit core_before{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core_before), 0);
  struct Case {
    const char* what;
    std::function<bool()> attempt;
    long call;
  };
  const Case cases[] = {
      {"kill an unrelated process", [victim] { return syscall(SYS_tgkill, victim, victim, SIGKILL) == 0; }, SYS_tgkill},
      {"signal its parent", [parent] { return syscall(SYS_tgkill, parent, parent, SIGWINCH) == 0; }, SYS_tgkill},
      {"change its parent's core-file limit",
       [parent, core_before] {
         const rlimit other = {core_before.rlim_cur == 0 ? rlim_t{1} : rlim_t{0},
                               std::max<rlim_t>(core_before.rlim_max, 1)};
         return prlimit(parent, RLIMIT_CORE, &other, nullptr) == 0;
       },
       SYS_prlimit64},
      {"read another process's limits",
       [victim] {
         rlimit limit{};
         return prlimit(victim, RLIMIT_CORE, nullptr, &limit) == 0;
       },
       SYS_prlimit64},
  };
  for (const Case& reach : cases) {
    SCOPED_TRACE(reach.what);
    ExpectKilledFor(InTheSandbox(reach.attempt), reach.call);
  }
  int status = 0;
  EXPECT_EQ(waitpid(victim, &status, WNOHANG), 0) << "the unrelated process was killed";
  kill(victim, SIGKILL);
  waitpid(victim, &status, 0);
  rlimit core_after{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core_after), 0);
  EXPECT_EQ(core_after.rlim_cur, core_before.rlim_cur) << "the parent's core-file limit was changed";
  EXPECT_EQ(core_after.rlim_max, core_before.rlim_max) << "the parent's core-file limit was changed";
  setrlimit(RLIMIT_CORE, &core_before);
}

TEST(Sandbox, LetsAWorkerSignalAndLimitItself) {
  const Outcome outcome = InTheSandbox([] {
    rlimit own{};
    // SIGWINCH is ignored unless handled: the worker signals itself and lives.
    return raise(SIGWINCH) == 0 && syscall(SYS_tgkill, getpid(), gettid(), SIGWINCH) == 0 &&
           prlimit(0, RLIMIT_CORE, nullptr, &own) == 0 && prlimit(getpid(), RLIMIT_CORE, nullptr, &own) == 0;
  });
  EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0) << outcome.status << outcome.said;
}

TEST(Sandbox, LeavesAWorkerItsMemoryAndTakesOnItsLimits) {
  // Memory is what the emulator needs; the worker keeps it.
  const Outcome memory = InTheSandbox([] {
    void* block = std::malloc(64 << 20);
    const bool allocated = block != nullptr;
    std::free(block);
    return allocated;
  });
  EXPECT_TRUE(WIFEXITED(memory.status) && WEXITSTATUS(memory.status) == 0) << memory.said;
  const Outcome limits = InTheSandbox([] {
    rlimit cpu{}, core{}, address_space{};
    getrlimit(RLIMIT_CPU, &cpu);
    getrlimit(RLIMIT_CORE, &core);
    getrlimit(RLIMIT_AS, &address_space);
    return cpu.rlim_cur == 5 && core.rlim_max == 0 && address_space.rlim_max <= kWorkerAddressSpace;
  });
  EXPECT_TRUE(WIFEXITED(limits.status) && WEXITSTATUS(limits.status) == 0) << limits.said;
}

TEST(Sandbox, ANoteOfAForbiddenCallIsReadOnlyWhole) {
  EXPECT_EQ(ForbiddenCallIn("forbidden system call 41"), 41);
  for (const char* said : {"", "forbidden system call ", "forbidden system call 41x", "said: forbidden system call 1",
                           "forbidden system call -1"}) {
    EXPECT_EQ(ForbiddenCallIn(said), std::nullopt) << said;
  }
}

}  // namespace
}  // namespace host
