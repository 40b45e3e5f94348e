#include "host/check/routine_run.h"

#include "host/hex.h"

namespace host {

namespace {

// A gauge routine runs a few dozen instructions; these bounds end an
// endless loop at once and still leave a slow routine ample room.
constexpr uint64_t kMaxBlocks = 100'000;
constexpr uint64_t kTimeoutMicroseconds = 1'000'000;

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

Result<RoutineRun> RunRoutine(ModuleHost& host, uint32_t address, std::span<const uint32_t> arguments,
                              const std::string& name, uint16_t fpu_control_word) {
  host.emulator().TakeWrites();
  host.services().ClearCalls();
  const CallOptions options = {.routine = name,
                               .fpu_control_word = fpu_control_word,
                               .max_blocks = kMaxBlocks,
                               .timeout_us = kTimeoutMicroseconds};
  auto result = host.emulator().Call(address, arguments, options);
  if (!result) return result.error();
  return RoutineRun{*result, host.emulator().TakeWrites(), host.services().calls()};
}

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

std::string RoutineSubject(const std::string& name, uint32_t address) { return name + " (" + HexWord(address) + ")"; }

std::string WriteText(const MemoryWrite& write) {
  return "wrote " + std::to_string(write.size) + " bytes at " + HexWord(write.address) + " (instruction at " +
         HexWord(write.instruction) + ")";
}

std::string CallText(const ServiceCall& call) {
  std::vector<std::string> arguments;
  for (uint32_t argument : call.arguments) arguments.push_back(HexWord(argument));
  return ServiceName(call.service) + "(" + Joined(arguments) + ")";
}

std::string CallsText(const std::vector<ServiceCall>& calls) {
  if (calls.empty()) return "no service";
  std::vector<std::string> texts;
  for (const ServiceCall& call : calls) texts.push_back(CallText(call));
  return Joined(texts);
}

}  // namespace host
