// Runs one routine of a module as the host calls it, and tells what the run
// did that a routine at the host boundary must not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/check/module_under_check.h"
#include "host/common.h"
#include "host/emu/call_convention.h"
#include "host/emu/emulator.h"
#include "host/module/module_host.h"
#include "host/panel/panel_services.h"

namespace host {

struct RoutineRun {
  CallResult result;
  std::vector<MemoryWrite> writes;  // into the module's image, where the host watches
  std::vector<ServiceCall> calls;   // panel services, in order, as many as the host records
  uint64_t unrecorded_calls = 0;    // made beyond those
};

// Calls the routine at `address` with __stdcall arguments, bounded to far
// more work than any routine of a gauge needs. The error names the routine
// and the address where it faulted, looped or ran out of time.
Result<RoutineRun> RunRoutine(const ModuleUnderCheck& module, ModuleHost& host, uint32_t address,
                              std::span<const uint32_t> arguments, const std::string& name,
                              uint16_t fpu_control_word = kControlWord53Bit);

// A host calls every gauge's routines many times a second: a gauge routine
// runs a few dozen blocks, and one that needs more than this in one call
// holds the whole panel up.
inline constexpr uint64_t kAffordableBlocks = 10'000;

// "ran 95003 basic blocks in one call, ...", or nothing for a call a host can afford.
std::optional<std::string> TooSlow(const CallResult& result);

// "wrote 8 bytes at 0x10002054 (instruction at 0x10001047)"
std::string WriteText(const ModuleUnderCheck& module, const MemoryWrite& write);

// "InstallElements(0x10002000, 0x00000000)"
std::string CallText(const ModuleUnderCheck& module, const ServiceCall& call);
// The calls in order, or "no service"; of a run that made more calls than
// a line can show, the first few and how many more:
// "DrawElements(0x10002000), ... and 19992 calls more".
std::string CallsText(const ModuleUnderCheck& module, const std::vector<ServiceCall>& calls,
                      uint64_t unrecorded_calls = 0);

}  // namespace host
