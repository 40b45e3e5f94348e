#include "host/emu/call_convention.h"

#include <algorithm>

#include "support/text.h"

namespace host {

using support::Joined;

std::vector<ConventionFault> ConventionFaults(const CallResult& result, uint32_t argument_bytes, int x87_results) {
  std::vector<ConventionFault> faults;
  const std::string own = std::to_string(argument_bytes) + " bytes of arguments";
  if (result.arguments_left > 0) {
    faults.push_back({"stack", "left " + std::to_string(result.arguments_left) +
                                   " bytes of arguments on the stack, expected it to remove its own " + own});
  } else if (result.arguments_left < 0) {
    faults.push_back({"stack", "removed " + std::to_string(-result.arguments_left) + " bytes more than its " + own});
  }
  if (!result.clobbered_registers.empty()) {
    faults.push_back({"registers", "did not restore " + Joined(result.clobbered_registers) +
                                       ", which the caller keeps across calls"});
  }
  if (result.fpu_depth != x87_results) {
    faults.push_back({"x87", "left " + std::to_string(result.fpu_depth) + " values on the x87 stack, expected " +
                                 std::to_string(x87_results)});
  }
  return faults;
}

const ConventionFault* StackFault(const std::vector<ConventionFault>& faults) {
  auto found = std::find_if(faults.begin(), faults.end(), [](const ConventionFault& f) { return f.kind == "stack"; });
  return found == faults.end() ? nullptr : &*found;
}

}  // namespace host
