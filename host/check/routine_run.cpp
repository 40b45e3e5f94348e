/*
 * Runs one module routine in the emulator under fixed block and time bounds, and returns what that
 * single call did: the result, its writes into the image, and the panel-service calls it made.
 * RunRoutine first drains the emulator's write log and clears the services' call record, so the
 * returned run holds only this call's effects. The remaining functions turn a run's parts into
 * finding text, naming each address through module.At.
 */
#include "host/check/routine_run.h"

#include "host/common.h"
#include "support/text.h"

namespace host {

namespace {

// A gauge routine runs a few dozen instructions; these bounds end an
// endless loop at once and still leave a slow routine ample room.
constexpr uint64_t kMaxBlocks = 100'000;
// One second of wall time per call, alongside the block bound.
constexpr uint64_t kTimeoutMicroseconds = 1'000'000;

}  // namespace

using support::Joined;

Result<RoutineRun> RunRoutine(const ModuleUnderCheck& module, ModuleHost& host, uint32_t address,
                              std::span<const uint32_t> arguments, const std::string& name, uint16_t fpu_control_word) {
  // The drained writes are discarded. Without this step, writes left by an earlier routine would
  // be blamed on this one.
  host.emulator().TakeWrites();
  host.services().ClearCalls();
  const CallOptions options = {.routine = name,
                               .fpu_control_word = fpu_control_word,
                               .max_blocks = kMaxBlocks,
                               .timeout_us = kTimeoutMicroseconds,
                               .budget = &module.budget()};
  auto result = host.emulator().Call(address, arguments, options);
  // On a fault, a loop or a timeout the emulator's error is returned as is, and no writes or calls
  // are collected.
  if (!result) return result.error();
  return RoutineRun{*result, host.emulator().TakeWrites(), host.services().calls(), host.services().unrecorded_calls()};
}

std::optional<std::string> TooSlow(const CallResult& result) {
  // A call of exactly kAffordableBlocks blocks passes; 10001 is reported.
  if (result.blocks <= kAffordableBlocks) return std::nullopt;
  return "ran " + std::to_string(result.blocks) + " basic blocks in one call, more than the " +
         std::to_string(kAffordableBlocks) + " a host can afford in one tick";
}

std::string WriteText(const ModuleUnderCheck& module, const MemoryWrite& write) {
  return "wrote " + std::to_string(write.size) + " bytes at " + module.At(write.address) + " (instruction at " +
         module.At(write.instruction) + ")";
}

std::string CallText(const ModuleUnderCheck& module, const ServiceCall& call) {
  std::vector<std::string> arguments;
  for (uint32_t argument : call.arguments) arguments.push_back(module.At(argument));
  return ServiceName(call.service) + "(" + Joined(arguments) + ")";
}

std::string CallsText(const ModuleUnderCheck& module, const std::vector<ServiceCall>& calls,
                      uint64_t unrecorded_calls) {
  constexpr size_t kShownCalls = 8;
  if (calls.empty()) return "no service";
  std::vector<std::string> texts;
  for (size_t i = 0; i < calls.size() && i < kShownCalls; ++i) texts.push_back(CallText(module, calls[i]));
  // The count covers recorded calls not shown plus calls the host never recorded. For example, 12
  // recorded and 5 unrecorded show 8 calls and then "and 9 calls more".
  const uint64_t more = calls.size() - texts.size() + unrecorded_calls;
  return Joined(texts) + (more ? " and " + std::to_string(more) + " calls more" : "");
}

}  // namespace host
