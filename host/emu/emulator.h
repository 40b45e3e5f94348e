// A 32-bit x86 machine in a CPU emulator, as a gauge module sees it: flat
// memory with the module image, a stack, trap addresses that stand for host
// routines, and a call helper for the module's __stdcall routines.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"
#include "host/emu/x87.h"
#include "host/model/budget.h"

struct uc_struct;
struct uc_context;

namespace host {

struct Protection {
  bool read = true;
  bool write = false;
  bool execute = false;

  bool operator==(const Protection&) const = default;
};

// A write of the emulated code into watched memory.
struct MemoryWrite {
  uint32_t address;
  uint32_t size;
  uint64_t value;
  uint32_t instruction;  // address of the instruction that wrote
};

// What the calls into one module have spent of its limits.
struct ModuleBudget {
  explicit ModuleBudget(BudgetLimits limits)
      : limits(std::move(limits)), deadline(std::chrono::steady_clock::now() + this->limits.time) {}

  BudgetLimits limits;
  std::chrono::steady_clock::time_point deadline;
  uint64_t blocks_spent = 0;

  bool Spent() const;
  // "the module has run out of its budget of 50000000 emulated blocks in all"
  std::string SpentText() const;
};

struct CallOptions {
  std::string routine;  // how messages name the routine
  uint16_t fpu_control_word = kControlWord53Bit;
  // Bounds on the work of one call: executed basic blocks and wall time.
  uint64_t max_blocks = 1'000'000;
  uint64_t timeout_us = 2'000'000;
  bool count_instructions = false;
  // Shared by every call into the module, when there is one.
  ModuleBudget* budget = nullptr;
};

struct CallResult {
  uint32_t eax = 0;
  X87Register st0{};      // ST(0) as the routine left it
  double st0_double = 0;  // ST(0) rounded to a 64-bit float, as a caller stores it
  int fpu_depth = 0;      // registers left on the x87 stack
  // Bytes of arguments the routine left on the stack when it returned: 0 for
  // a routine that removes its own arguments.
  int64_t arguments_left = 0;
  std::vector<std::string> clobbered_registers;  // callee-saved registers not restored
  // The x87 control word the caller set, and as the routine left it.
  uint16_t fpu_control_word_given = 0;
  uint16_t fpu_control_word = 0;
  // How far the x87 stack's top moved: the values pushed less those popped,
  // which differs from fpu_depth when the routine popped an empty stack.
  int fpu_stack_moved = 0;
  bool direction_flag = false;  // EFLAGS.DF as the routine left it; callers expect it clear
  // The first write into the caller's stack frame, above the arguments.
  std::optional<MemoryWrite> caller_frame_write;
  uint64_t blocks = 0;
  uint64_t instructions = 0;  // counted only when asked for
};

class Emulator;

// Hears of every call an emulator starts on this thread while it lives, by
// the routine's name and address ("GaugeUpdate (0x10001020)"): a worker
// tells its host what it runs, so that the host can say what a worker that
// died was doing.
class CallObserver {
 public:
  explicit CallObserver(std::function<void(const std::string&)> observer);
  ~CallObserver();
  CallObserver(const CallObserver&) = delete;
  CallObserver& operator=(const CallObserver&) = delete;

  // The observer of this thread's calls, or null.
  static const CallObserver* Current();
  void Heard(const std::string& routine) const { observer_(routine); }

 private:
  std::function<void(const std::string&)> observer_;
  const CallObserver* outer_;
};

// What a trap handler sees: the arguments the caller pushed, and the means to
// answer or to stop the call with an error.
class TrapFrame {
 public:
  TrapFrame(Emulator& emulator, uint32_t stack_pointer) : emulator_(emulator), stack_pointer_(stack_pointer) {}
  Emulator& emulator() { return emulator_; }
  uint32_t Argument(int index) const;
  void SetResult(uint32_t eax);
  void Fail(std::string message);

 private:
  Emulator& emulator_;
  uint32_t stack_pointer_;
};

using TrapHandler = std::function<void(TrapFrame&)>;

class Emulator {
 public:
  static Result<std::unique_ptr<Emulator>> Create();
  // Makes the emulator that Create returns next, ahead of need, unless one
  // is made already: a fork server makes it once for every worker it forks
  // after, and a worker without one while its host sends its first request.
  static Status MakeSpare();
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Maps a page-aligned region. Regions are named in fault messages.
  Status Map(uint32_t address, uint32_t size, Protection protection, std::string name);
  Status Protect(uint32_t address, uint32_t size, Protection protection);
  Status Write(uint32_t address, std::span<const uint8_t> bytes);
  Status WriteWord(uint32_t address, uint32_t word);
  Status WriteDouble(uint32_t address, double value);
  Result<std::vector<uint8_t>> Read(uint32_t address, uint32_t size) const;
  Result<uint32_t> ReadWord(uint32_t address) const;
  Result<double> ReadDouble(uint32_t address) const;
  // Whether [address, address + size) is memory the module may write: mapped
  // writable and none of the host's own. Writes the host makes on a module's
  // word (an address from its records or arguments) must land only there.
  bool ModuleMayWrite(uint32_t address, uint32_t size) const;

  // A trap is an address that stands for a host routine taking
  // argument_count 32-bit arguments and removing them, as __stdcall does.
  // When the emulated code calls it, the handler runs instead.
  uint32_t AddTrap(std::string name, uint32_t argument_count, TrapHandler handler);

  // Calls the routine at address with __stdcall arguments and runs it until
  // it returns. A fault, an invalid instruction, an interrupt, a failed trap
  // or an exceeded bound ends the call with an error naming the routine and
  // the address.
  Result<CallResult> Call(uint32_t address, std::span<const uint32_t> arguments, const CallOptions& options);

  // Records every write of the emulated code into [begin, end).
  Status WatchWrites(uint32_t begin, uint32_t end);
  std::vector<MemoryWrite> TakeWrites();

  // Keeps what every mapped region holds now, the host's routines written,
  // so that Rewind can bring it back: one emulator then serves many runs
  // that must not see each other, without the cost of a new one for each.
  Status Checkpoint();
  // Puts back every page written since the checkpoint, by the host or the
  // emulated code, as the checkpoint kept it (dropping translations of code
  // that changed), forgets the watched writes since, and resets the CPU. A
  // region mapped since stays, its written pages zero again.
  Status Rewind();

  // Gives part of a mapped region a name of its own for messages.
  void Name(uint32_t address, uint32_t size, std::string name);
  // Names the region that holds an address, for messages.
  std::string Describe(uint32_t address) const;

  // Messages show an address in [begin, end) as if the range started at
  // `shown_begin`: a module laid out away from its preferred base is
  // reported at the addresses its file gives, the ones a designer reads.
  void ShowAddressesAt(uint32_t begin, uint32_t end, uint32_t shown_begin);
  // "0x10001047": an address as messages show it.
  std::string AddressText(uint32_t address) const;
  // "GaugeInstall (0x10001080)": a routine as messages name it.
  std::string RoutineText(const std::string& name, uint32_t address) const;

 private:
  struct Region;
  struct Trap;
  struct RunState;
  friend class TrapFrame;
  explicit Emulator(uc_struct* uc);
  Status SetUpUserMode();
  Status Prepare(std::span<const uint32_t> arguments, const CallOptions& options, uint32_t& stack_pointer);
  Result<CallResult> Finish(uint32_t stack_pointer_before);
  Status WriteTrapCode();
  std::string ProtectionFault(uint32_t where) const;

  static void OnTrap(uc_struct* uc, uint64_t address, uint32_t size, void* self);
  static void OnBlock(uc_struct* uc, uint64_t address, uint32_t size, void* self);
  static void OnInstruction(uc_struct* uc, uint64_t address, uint32_t size, void* self);
  static bool OnInvalidMemory(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  static void OnInterrupt(uc_struct* uc, uint32_t number, void* self);
  static uint32_t OnPortInput(uc_struct* uc, uint32_t port, int size, void* self);
  static void OnPortOutput(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
  static void OnSystemCall(uc_struct* uc, void* self);
  static void OnSystemEnter(uc_struct* uc, void* self);
  static void OnCallerFrameWrite(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  // Ends the call: the routine ran an instruction no module may run.
  void Forbid(const char* instruction);
  static bool OnInvalidInstruction(uc_struct* uc, void* self);
  static void OnWrite(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  static void OnAnyWrite(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
  void MarkWritten(uint64_t begin, uint64_t end);

  // Marks [begin, end) executable or not, so that Write knows when code it
  // overwrites may have been translated already.
  void MarkExecutable(uint32_t begin, uint64_t end, bool executable);
  bool HoldsCode(uint32_t begin, uint64_t end) const;

  uc_struct* uc_;
  uc_context* user_mode_ = nullptr;  // the CPU at privilege level 3, as every call starts
  std::vector<Region> regions_;
  std::vector<std::pair<uint32_t, uint64_t>> executable_;  // [begin, end) ranges
  std::vector<Trap> traps_;
  std::vector<uint8_t> trap_code_;  // every trap's stub, written to the trap page before a call
  bool trap_code_written_ = false;
  struct ShownRange {
    uint32_t begin;
    uint32_t end;
    uint32_t shown_begin;
  };
  std::optional<ShownRange> shown_;
  std::unique_ptr<RunState> run_;
  std::vector<MemoryWrite> writes_;
  // Which pages of each mapped region were written, and what a checkpoint
  // kept of them. Only written pages are read or put back: touching a page
  // the emulator never used costs more than the whole rewind.
  struct MappedRegion {
    uint32_t begin;
    uint64_t end;
    std::vector<bool> written;  // since the region was mapped, or since the checkpoint
    std::vector<int> kept;      // per page: its copy in kept_pages_, or -1 for zeros
  };
  std::vector<MappedRegion> mapped_;
  std::vector<uint8_t> kept_pages_;
  size_t traps_at_checkpoint_ = 0;
};

// The fixed layout of the emulated address space outside the module image.
inline constexpr uint32_t kStackBase = 0x00100000;
inline constexpr uint32_t kStackSize = 0x00100000;
inline constexpr uint32_t kTrapBase = 0x7FFE0000;
inline constexpr uint32_t kTrapPageSize = 0x10000;
inline constexpr uint32_t kTrapStride = 8;
inline constexpr uint32_t kHostDataBase = 0x7FFC0000;
inline constexpr uint32_t kHostDataSize = 0x10000;
inline constexpr uint32_t kDescriptorTableBase = kHostDataBase + kHostDataSize;
inline constexpr uint32_t kDescriptorTableSize = 0x1000;

// Whether [begin, end) touches the stack or any of the host's own memory,
// where no module may be laid out.
inline bool OverlapsHostMemory(uint64_t begin, uint64_t end) {
  const auto overlaps = [&](uint64_t base, uint64_t size) { return begin < base + size && base < end; };
  return overlaps(kStackBase, kStackSize) || overlaps(kHostDataBase, kHostDataSize) ||
         overlaps(kDescriptorTableBase, kDescriptorTableSize) || overlaps(kTrapBase, kTrapPageSize);
}

}  // namespace host
