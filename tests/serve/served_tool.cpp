#include "tests/serve/served_tool.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "host/isolation/fork_server.h"

namespace gauge_tests {

ServedTool::ServedTool(const std::vector<std::string>& arguments, const std::string& binary) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end, and the read end is closed in the child so
  // that only the parent holds it.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its own write end so that reads reach EOF once the child exits; otherwise
  // RestOfOutput would block forever.
  close(pipe_ends[1]);
  out_ = fdopen(pipe_ends[0], "r");
  char line[256] = {};
  if (pid_ != 0 && fgets(line, sizeof line, out_)) first_line_ = line;
  // line starts zeroed, so when nothing was read the parse fails and port_ is 0.
  if (sscanf(line, "http://127.0.0.1:%d/\n", &port_) != 1) port_ = 0;
}

ServedTool::~ServedTool() {
  if (pid_ != 0 && !ended_) Signal(SIGKILL);
  if (out_) fclose(out_);
}

// Blocks in waitpid until the child ends and returns the raw status for WIFEXITED and WEXITSTATUS.
int ServedTool::Signal(int signal) {
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  return status;
}

// Polls every 20 ms until the deadline; on timeout the child is killed and reaped, and nullopt is
// returned.
std::optional<int> ServedTool::SignalWithin(int signal, std::chrono::seconds within) {
  kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + within;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Signal(SIGKILL);
  return std::nullopt;
}

std::string ServedTool::RestOfOutput() {
  std::string rest;
  // Reads up to EOF, which comes only once the child's stdout is closed, typically when it has
  // ended.
  for (int c = fgetc(out_); c != EOF; c = fgetc(out_)) rest += static_cast<char>(c);
  return rest;
}

std::vector<pid_t> WorkersOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (command) state ppid ...: the command may hold spaces and brackets.
    const size_t close = line.rfind(')');
    char state = 0;
    int ppid = 0;
    // After the last ')' the fields read are the state and then the parent pid.
    if (close != std::string::npos && sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
        ppid == parent && !host::IsForkServer(std::stoi(name))) {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

}  // namespace gauge_tests
