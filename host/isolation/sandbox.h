// What a worker does to itself before it reads a module: it gives up every
// file but its pipes, root, and every system call but those the emulator
// needs, and takes on limits of processor time and address space, so that
// module code that breaks out of the emulator finds nothing to reach.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/common.h"

namespace host {

// The address space a worker may reserve: the emulator reserves a large
// translation buffer per engine up front, and a check keeps two engines.
inline constexpr uint64_t kWorkerAddressSpace = uint64_t{6} << 30;

// Closes every file but standard input and output (the pipes) and error;
// limits processor time to `cpu` when given, the address space, core dumps
// and file writes; gives up root, when it runs as root, for user nobody and
// group nogroup without supplementary groups; and installs the system-call
// filter. Afterwards a forbidden call kills the process by SIGSYS, after it
// wrote which call it was on its error output.
Status EnterSandbox(std::optional<std::chrono::seconds> cpu);

// Asks the kernel once what of the system-call filter it supports, which
// entering the sandbox asks otherwise: the workers a fork server forks after
// find it known.
void LearnSandboxSupport();

// The system call a worker its sandbox killed said it made, from the last
// line of its error output.
std::optional<long> ForbiddenCallIn(std::string_view said);
// "socket", or "unknown".
std::string SystemCallName(long call);

}  // namespace host
