#include "tests/serve/served_tool.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gauge_tests {

ServedTool::ServedTool(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> argv = {const_cast<char*>(GAUGEHOST_BINARY)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, GAUGEHOST_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  out_ = fdopen(pipe_ends[0], "r");
  char line[256] = {};
  if (pid_ != 0 && fgets(line, sizeof line, out_)) first_line_ = line;
  if (sscanf(line, "http://127.0.0.1:%d/\n", &port_) != 1) port_ = 0;
}

ServedTool::~ServedTool() {
  if (pid_ != 0 && !ended_) Signal(SIGKILL);
  if (out_) fclose(out_);
}

int ServedTool::Signal(int signal) {
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  return status;
}

std::string ServedTool::RestOfOutput() {
  std::string rest;
  for (int c = fgetc(out_); c != EOF; c = fgetc(out_)) rest += static_cast<char>(c);
  return rest;
}

}  // namespace gauge_tests
