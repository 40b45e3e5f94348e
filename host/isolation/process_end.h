// How a process the host started ended, as a message tells it: its wait
// status, and the last line it wrote on its error output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "host/isolation/worker_process.h"

namespace host {

// What an ended process's wait status says ("ended with exit status 1",
// "died by signal SIGSEGV (Segmentation fault)"), for a worker within
// `limits`, with `said`, the last line it wrote; a worker its sandbox killed
// said which system call it made, which the text then names instead, and
// `said` is emptied.
std::string EndText(int status, const WorkerLimits& limits, std::string& said);

// The last line a process wrote on its error output, `fd`, if any: what the
// emulator says when it gives up. Short, and shown as printable text.
std::string LastWords(int fd);

// Whether the process, a child of this one, ends by itself within `wait`,
// and how.
bool ExitedWithin(pid_t pid, std::chrono::milliseconds wait, int& status);

}  // namespace host
