// Inside the sandbox a worker keeps its pipes and its memory, and nothing
// else: a program that opens a file, runs a program, makes a connection or
// starts a process is killed on the spot, after it said which system call
// it made, whatever code asks.
#include "host/isolation/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace host {
namespace {

struct Outcome {
  int status = 0;
  std::string said;  // on its error output
};

// Runs `attempt` in a child inside the sandbox: it exits 0 when the attempt
// says it went as a worker needs, 1 when not.
Outcome InTheSandbox(bool (*attempt)()) {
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
    const Outcome outcome = InTheSandbox(forbidden.attempt);
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGSYS) << forbidden.what;
    std::string said = outcome.said;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    EXPECT_EQ(ForbiddenCallIn(said), forbidden.call) << forbidden.what << ": " << outcome.said;
    EXPECT_EQ(SystemCallName(forbidden.call), forbidden.name);
  }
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
