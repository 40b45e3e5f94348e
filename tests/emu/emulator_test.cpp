// The emulator's call helper on small hand-assembled routines.
#include "host/emu/emulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint32_t kCode = 0x00400000;
constexpr uint32_t kData = 0x00500000;

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Emulator::Create();
    ASSERT_TRUE(created) << created.error().message;
    emulator_ = std::move(*created);
    ASSERT_TRUE(emulator_->Map(kCode, 0x1000, {.read = true, .execute = true}, "code"));
    ASSERT_TRUE(emulator_->Map(kData, 0x1000, {.read = true, .write = true}, "data"));
  }

  Result<CallResult> Run(std::vector<uint8_t> code, std::vector<uint32_t> arguments = {},
                         CallOptions options = {.routine = "Routine"}) {
    EXPECT_TRUE(emulator_->Write(kCode, code));
    return emulator_->Call(kCode, arguments, options);
  }

  std::unique_ptr<Emulator> emulator_;
};

// mov eax,[esp+4]; add eax,[esp+8]
const std::vector<uint8_t> kAddArguments = {0x8B, 0x44, 0x24, 0x04, 0x03, 0x44, 0x24, 0x08};

std::vector<uint8_t> Then(std::vector<uint8_t> code, std::initializer_list<uint8_t> more) {
  code.insert(code.end(), more);
  return code;
}

TEST_F(EmulatorTest, ReportsResultAndWhetherTheCalleeRemovedItsArguments) {
  auto stdcall = Run(Then(kAddArguments, {0xC2, 0x08, 0x00}), {40, 2});
  ASSERT_TRUE(stdcall) << stdcall.error().message;
  EXPECT_EQ(stdcall->eax, 42u);
  EXPECT_EQ(stdcall->arguments_left, 0);

  auto cdecl_call = Run(Then(kAddArguments, {0xC3}), {40, 2});
  ASSERT_TRUE(cdecl_call) << cdecl_call.error().message;
  EXPECT_EQ(cdecl_call->arguments_left, 8);
}

TEST_F(EmulatorTest, NamesCalleeSavedRegistersThatWereNotRestored) {
  auto result = Run({0x31, 0xDB, 0x31, 0xF6, 0xC3});  // xor ebx,ebx; xor esi,esi; ret
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_THAT(result->clobbered_registers, ElementsAre("EBX", "ESI"));
}

TEST_F(EmulatorTest, ReturnsSt0UnderTheCallersPrecisionControl) {
  // fld1; fdiv qword [esp+4]; ret 8: one divided by the argument.
  const std::vector<uint8_t> divide = {0xD9, 0xE8, 0xDC, 0x74, 0x24, 0x04, 0xC2, 0x08, 0x00};
  uint32_t three[2];
  const double value = 3.0;
  std::memcpy(three, &value, 8);
  auto rounded = Run(divide, {three[0], three[1]}, {.routine = "Divide", .fpu_control_word = kControlWord53Bit});
  auto extended = Run(divide, {three[0], three[1]}, {.routine = "Divide", .fpu_control_word = kControlWord64Bit});
  ASSERT_TRUE(rounded && extended);
  EXPECT_EQ(rounded->fpu_depth, 1);
  EXPECT_EQ(rounded->st0_double, 1.0 / 3.0);
  // Under 53-bit precision the low 11 bits of the significand are zero.
  EXPECT_EQ(rounded->st0[0] & 0xFF, 0);
  EXPECT_NE(rounded->st0, extended->st0);
}

TEST_F(EmulatorTest, TrapsRunTheirHandlerWithTheArgumentsAndRemoveThem) {
  std::vector<uint32_t> seen;
  const uint32_t trap = emulator_->AddTrap("Service", 2, [&](TrapFrame& frame) {
    seen = {frame.Argument(0), frame.Argument(1)};
    frame.SetResult(7);
  });
  // push 2; push 1; mov eax, trap; call eax; ret
  std::vector<uint8_t> code = {0x6A, 0x02, 0x6A, 0x01, 0xB8};
  for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(trap >> (8 * i)));
  code.insert(code.end(), {0xFF, 0xD0, 0xC3});
  auto result = Run(code);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_THAT(seen, ElementsAre(1u, 2u));
  EXPECT_EQ(result->eax, 7u);
  EXPECT_EQ(result->arguments_left, 0);
}

TEST_F(EmulatorTest, RecordsWatchedWritesWithTheWritingInstruction) {
  ASSERT_TRUE(emulator_->WatchWrites(kData, kData + 0x1000));
  // mov dword [kData+8], 0x11223344; ret
  auto result = Run({0xC7, 0x05, 0x08, 0x00, 0x50, 0x00, 0x44, 0x33, 0x22, 0x11, 0xC3});
  ASSERT_TRUE(result) << result.error().message;
  auto writes = emulator_->TakeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, kData + 8);
  EXPECT_EQ(writes[0].size, 4u);
  EXPECT_EQ(writes[0].value, 0x11223344u);
  EXPECT_EQ(writes[0].instruction, kCode);
}

TEST_F(EmulatorTest, CountsInstructionsWhenAsked) {
  auto result = Run(Then(kAddArguments, {0xC2, 0x08, 0x00}), {1, 2}, {.routine = "Add", .count_instructions = true});
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->instructions, 3u);
}

struct BadRoutine {
  const char* what;
  std::vector<uint8_t> code;
  const char* message;
};

TEST_F(EmulatorTest, EndsBadRoutinesWithAMessageNamingRoutineAndAddress) {
  const BadRoutine cases[] = {
      {"endless loop", {0xEB, 0xFE}, "still running after"},
      {"write to unmapped memory", {0xA3, 0x10, 0x00, 0x00, 0x00, 0xC3}, "write to unmapped memory at 0x00000010"},
      {"write to code", {0xA3, 0x00, 0x00, 0x40, 0x00, 0xC3}, "write to read-only memory at 0x00400000"},
      {"read after two instructions",
       {0x90, 0x40, 0xA1, 0x00, 0x00, 0x60, 0x00, 0xC3},
       "read from unmapped memory at 0x00600000 (4 bytes, no mapped region) by the instruction at 0x00400002"},
      {"jump outside", {0xB8, 0x00, 0x00, 0x00, 0x60, 0xFF, 0xE0}, "jump to unmapped memory at 0x60000000"},
      {"jump into data", {0xB8, 0x00, 0x00, 0x50, 0x00, 0xFF, 0xE0}, "jump to non-executable memory at 0x00500000"},
      {"stack overflow", {0x50, 0xEB, 0xFD}, "below the stack (stack overflow)"},
      {"invalid instruction", {0x0F, 0x0B}, "0x00400000"},
      {"interrupt", {0xCD, 0x80}, "interrupt 128"},
      {"division by zero", {0x31, 0xC9, 0xF7, 0xF1, 0xC3}, "division by zero or quotient overflow at 0x00400002"},
      // Module code runs at privilege level 3 with I/O privilege level 0.
      {"hlt", {0xF4, 0xC3}, "privileged instruction at 0x00400000"},
      {"cli", {0xFA, 0xC3}, "privileged instruction at 0x00400000"},
      {"sti after a nop", {0x90, 0xFB, 0xC3}, "privileged instruction at 0x00400001"},
      {"in al, dx", {0xEC, 0xC3}, "port input (in) at 0x00400000, an instruction a module may not run"},
      {"out 0x80, al", {0xE6, 0x80, 0xC3}, "port output (out) at 0x00400000, an instruction a module may not run"},
      {"syscall", {0x90, 0x0F, 0x05, 0xC3}, "system call (syscall) at 0x00400001, an instruction a module may not run"},
      {"sysenter", {0x0F, 0x34, 0xC3}, "system call (sysenter) at 0x00400000, an instruction a module may not run"},
      {"mov cr0, eax", {0x0F, 0x22, 0xC0, 0xC3}, "privileged instruction at 0x00400000"},
      {"mov eax, cr3", {0x0F, 0x20, 0xD8, 0xC3}, "privileged instruction at 0x00400000"},
      {"lgdt [eax]", {0x0F, 0x01, 0x10, 0xC3}, "privileged instruction at 0x00400000"},
      {"wrmsr", {0x0F, 0x30, 0xC3}, "privileged instruction at 0x00400000"},
      {"invd", {0x0F, 0x08, 0xC3}, "privileged instruction at 0x00400000"},
      {"far jump to level 0", {0xEA, 0x00, 0x00, 0x40, 0x00, 0x08, 0x00}, "general-protection fault at 0x00400000"},
      {"level-0 data in DS", {0x66, 0xB8, 0x10, 0x00, 0x8E, 0xD8, 0xC3}, "general-protection fault at 0x00400004"},
  };
  for (const BadRoutine& bad : cases) {
    auto result = Run(bad.code, {}, {.routine = "Hostile"});
    ASSERT_FALSE(result) << bad.what;
    EXPECT_THAT(result.error().message, HasSubstr("Hostile (0x00400000)")) << bad.what;
    EXPECT_THAT(result.error().message, HasSubstr(bad.message)) << bad.what;
  }
}

// What a routine leaves behind that its caller relies on: the direction
// flag clear, the x87 control word it was given, an x87 stack whose top
// moved only by what it left there, and its caller's stack frame untouched.
TEST_F(EmulatorTest, ReportsTheStateARoutineLeavesItsCallerIn) {
  auto clean = Run({0xD9, 0xE8, 0xC3});  // fld1
  ASSERT_TRUE(clean) << clean.error().message;
  EXPECT_FALSE(clean->direction_flag);
  EXPECT_EQ(clean->fpu_control_word, kControlWord53Bit);
  EXPECT_EQ(clean->fpu_control_word_given, kControlWord53Bit);
  EXPECT_EQ(clean->fpu_stack_moved, 1);
  EXPECT_FALSE(clean->caller_frame_write);

  auto direction = Run({0xFD, 0xC3});  // std
  ASSERT_TRUE(direction);
  EXPECT_TRUE(direction->direction_flag);
  // sub esp,4; fnstcw [esp]; or word [esp],0xc00; fldcw [esp]; add esp,4
  auto control = Run({0x83, 0xEC, 0x04, 0xD9, 0x3C, 0x24, 0x66, 0x81, 0x0C, 0x24, 0x00, 0x0C, 0xD9, 0x2C, 0x24, 0x83,
                      0xC4, 0x04, 0xC3});
  ASSERT_TRUE(control) << control.error().message;
  EXPECT_EQ(control->fpu_control_word, kControlWord53Bit | 0x0C00);
  auto underflow = Run({0xDD, 0xD8, 0xD9, 0xE8, 0xC3});  // fstp st(0) on the empty stack; fld1
  ASSERT_TRUE(underflow);
  EXPECT_EQ(underflow->fpu_depth, 1);
  EXPECT_EQ(underflow->fpu_stack_moved, 0);
  // mov dword [esp+8], 7: past the return address and the one argument.
  auto frame = Run({0xC7, 0x44, 0x24, 0x08, 0x07, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00}, {1});
  ASSERT_TRUE(frame) << frame.error().message;
  ASSERT_TRUE(frame->caller_frame_write);
  EXPECT_EQ(frame->caller_frame_write->size, 4u);
  EXPECT_EQ(frame->caller_frame_write->instruction, kCode);
  // Writing its own argument is the routine's business.
  auto argument = Run({0xC7, 0x44, 0x24, 0x04, 0x07, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00}, {1});
  ASSERT_TRUE(argument);
  EXPECT_FALSE(argument->caller_frame_write);
}

// Calls into one module share its budget: once it is spent, the call that
// spends it ends, and so does every call after it.
TEST_F(EmulatorTest, CallsEndOnceTheModulesBudgetIsSpent) {
  ModuleBudget budget({.max_blocks = 2500, .time = std::chrono::hours(1), .hint = "--blocks"});
  // mov ecx, 1000; loop: dec ecx; jnz loop; ret
  const std::vector<uint8_t> thousand_blocks = {0xB9, 0xE8, 0x03, 0x00, 0x00, 0x49, 0x75, 0xFD, 0xC3};
  const CallOptions options = {.routine = "Slow", .budget = &budget};
  ASSERT_TRUE(Run(thousand_blocks, {}, options));
  ASSERT_TRUE(Run(thousand_blocks, {}, options));
  for (int call = 0; call < 2; ++call) {
    auto spent = Run(thousand_blocks, {}, options);
    ASSERT_FALSE(spent);
    EXPECT_EQ(spent.error().message,
              "Slow (0x00400000): the module has run out of its budget of 2500 emulated blocks in all (--blocks)");
  }
  ModuleBudget late({.max_blocks = 1'000'000, .time = std::chrono::milliseconds(0), .hint = "--seconds"});
  auto timed_out = Run(thousand_blocks, {}, {.routine = "Slow", .budget = &late});
  ASSERT_FALSE(timed_out);
  EXPECT_THAT(timed_out.error().message, HasSubstr("has run out of its budget of 0 seconds (--seconds)"));
}

TEST_F(EmulatorTest, StartsEveryCallFromTheSameCpuStateWhateverTheLastCallDid) {
  // Two faults in a row: the second must not turn into a double fault.
  for (int i = 0; i < 2; ++i) {
    auto fault = Run({0xF4});
    ASSERT_FALSE(fault);
    EXPECT_THAT(fault.error().message, HasSubstr("privileged instruction at 0x00400000"));
  }
  // A routine that clears DS and sets the direction flag; the next one reads
  // through DS and copies forwards.
  auto spoiler = Run({0x31, 0xC0, 0x8E, 0xD8, 0xFD, 0xC3});  // xor eax,eax; mov ds,ax; std; ret
  ASSERT_TRUE(spoiler) << spoiler.error().message;
  ASSERT_TRUE(emulator_->WriteWord(kData, 0x12345678));
  // mov esi, kData; lodsd; lodsd leaves ESI 8 further on only when copying forwards;
  // mov eax, esi; ret. Keep ESI as the caller expects: push esi first, pop after.
  auto reader = Run({0x56, 0xBE, 0x00, 0x00, 0x50, 0x00, 0xAD, 0xAD, 0x89, 0xF0, 0x5E, 0xC3});
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->eax, kData + 8);
}

TEST_F(EmulatorTest, RefusesATrapCallWhoseArgumentsLieOutsideMemory) {
  bool handled = false;
  const uint32_t trap = emulator_->AddTrap("Service", 2, [&](TrapFrame&) { handled = true; });
  // mov esp, top of the stack; mov eax, trap; call eax
  std::vector<uint8_t> code = {0xBC};
  for (uint32_t word : {kStackBase + kStackSize}) {
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  code.push_back(0xB8);
  for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(trap >> (8 * i)));
  code.insert(code.end(), {0xFF, 0xD0});
  auto result = Run(code);
  ASSERT_FALSE(result);
  EXPECT_FALSE(handled);
  EXPECT_THAT(result.error().message, HasSubstr("Routine (0x00400000): called Service with its arguments outside "
                                                "memory, at 0x001ffffc"));
}

std::vector<uint8_t> Word(uint32_t word) {
  return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
          static_cast<uint8_t>(word >> 24)};
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

TEST_F(EmulatorTest, RewindPutsBackWhatRunsAndTheHostWroteSinceTheCheckpoint) {
  // Dirty: mov dword [kData+8], 0xAABBCCDD; push 0xDEADBEEF; pop eax; ret.
  // Peek: mov eax, [esp-4]; ret, which reads what the last routine left
  // just below its return address.
  const auto dirty = Joined({{0xC7, 0x05}, Word(kData + 8), Word(0xAABBCCDD), {0x68}, Word(0xDEADBEEF), {0x58, 0xC3}});
  const std::vector<uint8_t> peek = {0x8B, 0x44, 0x24, 0xFC, 0xC3};
  constexpr uint32_t kPeek = kCode + 0x100;
  ASSERT_TRUE(emulator_->Write(kCode, dirty));
  ASSERT_TRUE(emulator_->Write(kPeek, peek));
  ASSERT_TRUE(emulator_->WriteWord(kData + 0x10, 0x01020304));
  ASSERT_TRUE(emulator_->WatchWrites(kData, kData + 0x1000));
  ASSERT_TRUE(emulator_->Checkpoint());
  const CallOptions options = {.routine = "Routine"};
  auto below_at_checkpoint = emulator_->Call(kPeek, {}, options);
  ASSERT_TRUE(below_at_checkpoint) << below_at_checkpoint.error().message;

  ASSERT_TRUE(emulator_->Call(kCode, {}, options));
  ASSERT_TRUE(emulator_->WriteWord(kData + 0x10, 0x55));
  auto left_behind = emulator_->Call(kPeek, {}, options);
  ASSERT_TRUE(left_behind);
  ASSERT_EQ(left_behind->eax, 0xDEADBEEF);

  ASSERT_TRUE(emulator_->Rewind());
  EXPECT_THAT(emulator_->TakeWrites(), ::testing::IsEmpty());
  EXPECT_EQ(emulator_->ReadWord(kData + 8).value(), 0u);
  EXPECT_EQ(emulator_->ReadWord(kData + 0x10).value(), 0x01020304u);
  auto below_after_rewind = emulator_->Call(kPeek, {}, options);
  ASSERT_TRUE(below_after_rewind);
  EXPECT_EQ(below_after_rewind->eax, below_at_checkpoint->eax);
}

TEST_F(EmulatorTest, RewindRunsCodeThatChangedItselfAsItWasAtTheCheckpoint) {
  constexpr uint32_t kWritableCode = 0x00600000;
  ASSERT_TRUE(emulator_->Map(kWritableCode, 0x1000, {.read = true, .write = true, .execute = true}, "writable code"));
  // mov eax, 0x11111111; mov dword [the immediate just run], 0x22222222; ret
  const auto code = Joined({{0xB8}, Word(0x11111111), {0xC7, 0x05}, Word(kWritableCode + 1), Word(0x22222222), {0xC3}});
  ASSERT_TRUE(emulator_->Write(kWritableCode, code));
  ASSERT_TRUE(emulator_->Checkpoint());
  const CallOptions options = {.routine = "Routine"};
  std::vector<uint32_t> results;
  const auto call = [&] {
    auto result = emulator_->Call(kWritableCode, {}, options);
    results.push_back(result ? result->eax : 0);
  };
  call();
  call();
  ASSERT_TRUE(emulator_->Rewind());
  call();
  EXPECT_THAT(results, ElementsAre(0x11111111u, 0x22222222u, 0x11111111u));
}

TEST_F(EmulatorTest, RewindKeepsTheTrapsAddedSinceTheCheckpoint) {
  const uint32_t first = emulator_->AddTrap("First", 0, [](TrapFrame&) {});
  const uint32_t next = first + kTrapStride;
  // mov eax, next; call eax; ret
  ASSERT_TRUE(emulator_->Write(kCode, Joined({{0xB8}, Word(next), {0xFF, 0xD0, 0xC3}})));
  ASSERT_TRUE(emulator_->Checkpoint());
  int handled = 0;
  ASSERT_EQ(emulator_->AddTrap("Next", 0, [&](TrapFrame& frame) { frame.SetResult(++handled); }), next);
  for (int run = 1; run <= 2; ++run) {
    auto result = emulator_->Call(kCode, {}, {.routine = "Routine"});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->eax, static_cast<uint32_t>(run));
    ASSERT_TRUE(emulator_->Rewind());
  }
}

TEST_F(EmulatorTest, LetsTheHostWriteOnlyWhereTheModuleMayWrite) {
  ASSERT_TRUE(emulator_->Map(kData + 0x1000, 0x1000, {.read = true, .write = true}, "more data"));
  const struct {
    const char* what;
    uint32_t address;
    uint32_t size;
    bool writable;
  } cases[] = {
      {"module data", kData + 8, 8, true},    {"across two writable regions", kData + 0xFFC, 8, true},
      {"module code", kCode, 4, false},       {"past the end of writable memory", kData + 0x1FFC, 8, false},
      {"unmapped", 0x00700000, 4, false},     {"the stack", kStackBase + 0x100, 4, false},
      {"host data", kHostDataBase, 4, false}, {"host routines", kTrapBase, 4, false},
  };
  for (const auto& c : cases) EXPECT_EQ(emulator_->ModuleMayWrite(c.address, c.size), c.writable) << c.what;
}

}  // namespace
}  // namespace host
