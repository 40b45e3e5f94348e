// The calling convention at the host boundary, __stdcall: a routine removes
// its own arguments, gives back the registers the caller keeps, and leaves on
// the x87 stack nothing but its result. One rule for the host that drives a
// module and for the checker that judges it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/emu/emulator.h"

namespace host {

// How a routine broke the convention, each fault with a short kind
// ("stack", "stack frame", "registers", "x87", "x87 control", "flags") so
// a caller can report each kind once.
struct ConventionFault {
  std::string kind;
  std::string text;  // "left 4 bytes of arguments on the stack, expected it to remove its own 4 bytes of arguments"
};

// `argument_bytes` the caller pushed; `x87_results` values the routine
// returns on the x87 stack (1 for a value callback, 0 otherwise). The
// emulator names the addresses.
std::vector<ConventionFault> ConventionFaults(const Emulator& emulator, const CallResult& result,
                                              uint32_t argument_bytes, int x87_results);

// The first fault that leaves a real host's stack broken, which no host can
// carry on after: arguments left or removed twice, or the caller's own frame
// written over.
const ConventionFault* StackFault(const std::vector<ConventionFault>& faults);

}  // namespace host
