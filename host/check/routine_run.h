// Runs one routine of a module as the host calls it, and tells what the run
// did that a routine at the host boundary must not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/emu/emulator.h"
#include "host/module/module_host.h"
#include "host/panel/panel_services.h"
#include "host/result.h"

namespace host {

struct RoutineRun {
  CallResult result;
  std::vector<MemoryWrite> writes;  // into the module's image, where the host watches
  std::vector<ServiceCall> calls;   // panel services, in order
};

// Calls the routine at `address` with __stdcall arguments, bounded to far
// more work than any routine of a gauge needs. The error names the routine
// and the address where it faulted, looped or ran out of time.
Result<RoutineRun> RunRoutine(ModuleHost& host, uint32_t address, std::span<const uint32_t> arguments,
                              const std::string& name, uint16_t fpu_control_word = kControlWord53Bit);

// How a routine broke the calling convention, each fault with a short kind
// ("stack", "registers", "x87") so a caller can report each kind once.
struct ConventionFault {
  std::string kind;
  std::string text;
};
std::vector<ConventionFault> ConventionFaults(const CallResult& result, uint32_t argument_bytes, int x87_results);

// "GaugeInstall (0x30001080)": how findings name a routine, as the
// emulator's fault messages do.
std::string RoutineSubject(const std::string& name, uint32_t address);

// "wrote 8 bytes at 0x30002054 (instruction at 0x30001047)"
std::string WriteText(const MemoryWrite& write);

// "InstallElements(0x30002000, 0x00000000)"
std::string CallText(const ServiceCall& call);
// The calls in order, or "no service".
std::string CallsText(const std::vector<ServiceCall>& calls);

}  // namespace host
