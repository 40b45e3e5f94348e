// Inside the sandbox a worker keeps its pipes and its memory, and nothing
// else: no file can be opened, no program run, no connection made, no
// process started, whatever code asks.
#include "host/isolation/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host {
namespace {

// Runs `attempt` in a child inside the sandbox; true when it was refused with
// EPERM and the child could still write to its standard output.
bool RefusedInTheSandbox(bool (*attempt)()) {
  int output[2];
  EXPECT_EQ(pipe(output), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    if (!EnterSandbox(std::chrono::seconds(5))) _exit(2);
    const bool refused = attempt();
    const char answer = refused ? 'y' : 'n';
    _exit(write(STDOUT_FILENO, &answer, 1) == 1 ? 0 : 3);
  }
  close(output[1]);
  char answer = 0;
  const bool read_one = read(output[0], &answer, 1) == 1;
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return read_one && answer == 'y' && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Sandbox, RefusesWhatAModuleBreakingOutWouldReachFor) {
  EXPECT_TRUE(RefusedInTheSandbox([] { return open("/etc/passwd", O_RDONLY) < 0 && errno == EPERM; }));
  EXPECT_TRUE(RefusedInTheSandbox([] { return socket(AF_INET, SOCK_STREAM, 0) < 0 && errno == EPERM; }));
  EXPECT_TRUE(RefusedInTheSandbox([] {
    char* arguments[] = {const_cast<char*>("/bin/true"), nullptr};
    return execv("/bin/true", arguments) < 0 && errno == EPERM;
  }));
  EXPECT_TRUE(RefusedInTheSandbox([] { return fork() < 0 && errno == EPERM; }));
  // Memory is what the emulator needs; the worker keeps it.
  EXPECT_TRUE(RefusedInTheSandbox([] {
    void* memory = std::malloc(64 << 20);
    const bool allocated = memory != nullptr;
    std::free(memory);
    return allocated;
  }));
}

TEST(Sandbox, TakesOnItsLimits) {
  EXPECT_TRUE(RefusedInTheSandbox([] {
    rlimit cpu{}, core{}, address_space{};
    getrlimit(RLIMIT_CPU, &cpu);
    getrlimit(RLIMIT_CORE, &core);
    getrlimit(RLIMIT_AS, &address_space);
    return cpu.rlim_cur == 5 && core.rlim_max == 0 && address_space.rlim_max <= kWorkerAddressSpace;
  }));
}

}  // namespace
}  // namespace host
