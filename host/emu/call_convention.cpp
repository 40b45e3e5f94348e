/*
 * Turns one call's CallResult into the __stdcall faults it shows: arguments not removed or removed
 * twice, a write into the caller's frame, clobbered callee-kept registers, a wrong x87 stack depth
 * or underflow, a changed x87 control word, and a set direction flag. Each fault carries a kind,
 * so a caller can group faults or, through StackFault, pick out the one that leaves a real host's
 * stack broken. Addresses are named by the emulator.
 */
#include "host/emu/call_convention.h"

#include <algorithm>

#include "host/common.h"
#include "support/text.h"

namespace host {

using support::Joined;

namespace {

std::string Count(int count, const char* noun, const char* nouns) {
  // For example, Count(1, "place", "places") gives "1 place" and Count(2, ...) gives "2 places".
  return std::to_string(count) + " " + (count == 1 ? noun : nouns);
}

}  // namespace

std::vector<ConventionFault> ConventionFaults(const Emulator& emulator, const CallResult& result,
                                              uint32_t argument_bytes, int x87_results) {
  std::vector<ConventionFault> faults;
  const std::string own = std::to_string(argument_bytes) + " bytes of arguments";
  // A positive arguments_left means bytes left on the stack; a negative one means bytes removed
  // beyond the caller's. With 8 argument bytes and -4, the text reads "removed 4 bytes more than
  // its 8 bytes of arguments".
  if (result.arguments_left > 0) {
    faults.push_back({"stack", "left " + std::to_string(result.arguments_left) +
                                   " bytes of arguments on the stack, expected it to remove its own " + own});
  } else if (result.arguments_left < 0) {
    faults.push_back({"stack", "removed " + std::to_string(-result.arguments_left) + " bytes more than its " + own});
  }
  if (const std::optional<MemoryWrite>& write = result.caller_frame_write) {
    faults.push_back({"stack frame", "wrote " + std::to_string(write->size) +
                                         " bytes into its caller's stack frame at " +
                                         emulator.AddressText(write->address) + " (instruction at " +
                                         emulator.AddressText(write->instruction) + ")"});
  }
  if (!result.clobbered_registers.empty()) {
    faults.push_back({"registers", "did not restore " + Joined(result.clobbered_registers) +
                                       ", which the caller keeps across calls"});
  }
  // The expected depth is x87_results: 1 for a value callback and 0 otherwise, so a callback that
  // leaves nothing is reported too.
  if (result.fpu_depth != x87_results) {
    faults.push_back({"x87", "left " + std::to_string(result.fpu_depth) + " values on the x87 stack, expected " +
                                 std::to_string(x87_results)});
  }
  // If the stack top moved a different number of places than the values left behind, the routine
  // popped below empty.
  if (result.fpu_stack_moved != result.fpu_depth) {
    faults.push_back({"x87 underflow", "popped the empty x87 stack: its top moved " +
                                           Count(result.fpu_stack_moved, "place", "places") + " for the " +
                                           Count(result.fpu_depth, "value", "values") + " it left"});
  }
  if (result.fpu_control_word != result.fpu_control_word_given) {
    faults.push_back({"x87 control", "returned with the x87 control word " + Hex(result.fpu_control_word) +
                                         " where its caller had set " + Hex(result.fpu_control_word_given) +
                                         ", expected it unchanged"});
  }
  if (result.direction_flag) {
    faults.push_back({"flags", "returned with the direction flag set, expected it clear"});
  }
  return faults;
}

const ConventionFault* StackFault(const std::vector<ConventionFault>& faults) {
  // Faults keep the order ConventionFaults pushed them, so when both are present "stack" is
  // returned ahead of "stack frame". The returned pointer is valid only while `faults` lives.
  auto found = std::find_if(faults.begin(), faults.end(), [](const ConventionFault& fault) {
    return fault.kind == "stack" || fault.kind == "stack frame";
  });
  return found == faults.end() ? nullptr : &*found;
}

}  // namespace host
