// gaugehost serve started as a user starts it, as a process of its own, its
// standard output on a pipe; killed at the end of the test if still running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace gauge_tests {

class ServedTool {
 public:
  // Starts the tool (the program `binary`) with `arguments` and reads the
  // first line it prints.
  explicit ServedTool(const std::vector<std::string>& arguments, const std::string& binary = GAUGEHOST_BINARY);
  ~ServedTool();
  ServedTool(const ServedTool&) = delete;
  ServedTool& operator=(const ServedTool&) = delete;

  const std::string& first_line() const { return first_line_; }
  // The port of the address it printed, 0 if it printed none.
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Sends `signal` and waits for the tool to end; its wait status.
  int Signal(int signal);
  // The same, waiting `within` at most: none when it had not ended by then
  // (it is then killed).
  std::optional<int> SignalWithin(int signal, std::chrono::seconds within);
  // What it printed after its first line, once it has ended.
  std::string RestOfOutput();

 private:
  pid_t pid_ = 0;
  FILE* out_ = nullptr;
  std::string first_line_;
  int port_ = 0;
  bool ended_ = false;
};

// The workers of `parent`, a served tool: its children but their fork server.
std::vector<pid_t> WorkersOf(pid_t parent);

}  // namespace gauge_tests
