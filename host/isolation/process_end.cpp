/*
 * Puts the end of a child process into words for an error message. EndText reads a wait status,
 * LastWords takes the final line from an error output, and ExitedWithin polls for a child's end
 * without blocking. The line from LastWords can be passed to EndText as `said`, which it consumes
 * when that line names a forbidden system call.
 */
#include "host/isolation/process_end.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>

#include "host/isolation/sandbox.h"
#include "support/printable.h"

namespace host {

namespace {

// Uses the number when there is no abbreviation and leaves off the description when there is none.
std::string SignalText(int signal) {
  const char* name = sigabbrev_np(signal);
  const char* description = strsignal(signal);
  return "signal " + (name ? "SIG" + std::string(name) : std::to_string(signal)) +
         (description ? " (" + std::string(description) + ")" : "");
}

}  // namespace

std::string EndText(int status, const WorkerLimits& limits, std::string& said) {
  if (WIFEXITED(status)) return "ended with exit status " + std::to_string(WEXITSTATUS(status));
  if (!WIFSIGNALED(status)) return "ended";
  const int signal = WTERMSIG(status);
  // Only a set limit turns SIGXCPU into a processor-time message; otherwise it is told like any
  // other signal.
  if (signal == SIGXCPU && limits.max_cpu) {
    return "ran out of processor time (" + std::to_string(limits.max_cpu->count()) + " s)";
  }
  if (signal == SIGSYS) {
    const std::optional<long> call = ForbiddenCallIn(said);
    if (!call) return "was killed by its sandbox for a system call it forbids";
    // Cleared only when a call number was found; otherwise the line stays for the caller.
    said.clear();
    return "was killed by its sandbox for system call " + std::to_string(*call) + " (" + SystemCallName(*call) +
           "), which it forbids";
  }
  return "died by " + SignalText(signal);
}

// Reads until end of file, an error, or at least 4096 bytes, then keeps only the last line:
// "a\nb\n" gives "b".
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

bool ExitedWithin(pid_t pid, std::chrono::milliseconds wait, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // WNOHANG returns at once; polling each millisecond overshoots `wait` by about a millisecond
    // at most.
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(1000);
  }
}

}  // namespace host
