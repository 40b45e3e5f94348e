/*
 * Runs 32-bit x86 routines in a Unicorn engine set up at privilege level 3, with a fixed layout of
 * stack, trap stubs standing for host routines, host data and a descriptor table. Create maps that
 * layout, installs the hooks and saves the user-mode CPU state. Call restores that state through
 * Prepare, pushes the arguments and the return trap, runs until EIP reaches kReturnTrap, and
 * Finish reads what the routine left behind. The hooks share the per-call RunState in run_: they
 * record an error and stop the engine, and Call turns that error into its result. Written pages
 * are noted per region, so that Checkpoint copies and Rewind restores only those pages.
 */
#include "host/emu/emulator.h"

#include "host/common.h"
#include "host/emu/privileged_instruction.h"
#include "host/emu/user_mode.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

namespace host {

// A named [begin, end) span for fault messages. end is 64-bit so that a span ending at 4 GiB still
// fits; Describe returns the first match in regions_.
struct Emulator::Region {
  uint32_t begin;
  uint64_t end;
  std::string name;
};

// A trap's index in traps_ fixes its address (kTrapBase + kTrapStride * index). OnTrap uses
// argument_count to check that the arguments are readable before the handler runs.
struct Emulator::Trap {
  std::string name;
  uint32_t argument_count;
  TrapHandler handler;
};

// What one call has done so far.
struct Emulator::RunState {
  // Points at the caller's options; the hooks and Finish read it while Call runs.
  const CallOptions* options;
  // Compared with the clock by OnBlock only once every 4096 blocks, so a call can overrun it by up
  // to that many blocks.
  std::chrono::steady_clock::time_point deadline;
  uint64_t blocks = 0;
  uint64_t instructions = 0;
  // Set by OnCallerFrameWrite on the first such write only; later writes leave it unchanged.
  std::optional<MemoryWrite> caller_frame_write;
  // When set, Call reports this text in place of the engine's own error code and of any limit
  // message.
  std::optional<std::string> error;
};

namespace {

// The return address of every call: the emulator stops when the routine
// returns here.
constexpr uint32_t kReturnTrap = kTrapBase;
// Where the stack pointer starts; a little room above it catches routines
// that read past their arguments.
constexpr uint32_t kInitialStackPointer = kStackBase + kStackSize - 0x100;

// Prepare writes the sentinel into the register, and Finish reports the register as clobbered if
// the value differs after the call.
struct Register {
  int id;
  const char* name;
  uint32_t sentinel;
};
// Registers a __stdcall routine must give back as it found them.
constexpr std::array<Register, 4> kCalleeSaved = {{
    {UC_X86_REG_EBX, "EBX", 0xB0B0B0B0},
    {UC_X86_REG_ESI, "ESI", 0x51515151},
    {UC_X86_REG_EDI, "EDI", 0xD1D1D1D1},
    {UC_X86_REG_EBP, "EBP", 0xB9B9B9B9},
}};

// Maps the three flags onto Unicorn's permission bits; all false gives UC_PROT_NONE (0).
int UnicornProtection(Protection protection) {
  return (protection.read ? UC_PROT_READ : 0) | (protection.write ? UC_PROT_WRITE : 0) |
         (protection.execute ? UC_PROT_EXEC : 0);
}

Error UnicornError(const std::string& what, uc_err error) { return Error{what + ": " + uc_strerror(error)}; }

// Checkpoint and Rewind work in whole pages of this size, and Map keeps one written flag per page.
constexpr size_t kPageSize = 0x1000;
// Checkpoint compares each page with this to avoid storing a copy, and Rewind writes it for pages
// that have no stored copy.
constexpr std::array<uint8_t, kPageSize> kZeroPage{};

// EFLAGS bit 10 is the direction flag.
constexpr uint32_t kDirectionFlag = 1u << 10;
// The x87 status word holds TOP, the register-stack top, in bits 11 to 13.
constexpr int kX87TopShift = 11;

// A hook on [begin, end]; begin 1 and end 0 cover every address. `extra`
// names the instruction of an instruction hook.
template <class Callback>
Status AddHook(uc_engine* uc, int type, Callback callback, void* data, uint64_t begin, uint64_t end, int extra = 0) {
  // Only instruction hooks pass `extra` to uc_hook_add, as the instruction to watch; other hook
  // types are added without it.
  uc_hook hook;
  const uc_err error = extra ? uc_hook_add(uc, &hook, type, reinterpret_cast<void*>(callback), data, begin, end, extra)
                             : uc_hook_add(uc, &hook, type, reinterpret_cast<void*>(callback), data, begin, end);
  if (error != UC_ERR_OK) return UnicornError("cannot watch the emulated CPU", error);
  return Ok();
}

// Returns the low 32 bits; if the read fails, the zero set beforehand is returned.
uint32_t ReadRegister(uc_engine* uc, int id) {
  uint64_t value = 0;
  uc_reg_read(uc, id, &value);
  return static_cast<uint32_t>(value);
}

void WriteRegister(uc_engine* uc, int id, uint64_t value) { uc_reg_write(uc, id, &value); }

// Turns a Unicorn memory-fault type into words for messages; any other type gets the generic text.
const char* AccessName(int type) {
  static constexpr std::pair<int, const char*> kAccesses[] = {
      {UC_MEM_READ_UNMAPPED, "read from unmapped memory"}, {UC_MEM_WRITE_UNMAPPED, "write to unmapped memory"},
      {UC_MEM_FETCH_UNMAPPED, "jump to unmapped memory"},  {UC_MEM_READ_PROT, "read from protected memory"},
      {UC_MEM_WRITE_PROT, "write to read-only memory"},    {UC_MEM_FETCH_PROT, "jump to non-executable memory"},
  };
  for (const auto& [access, name] : kAccesses) {
    if (access == type) return name;
  }
  return "invalid memory access";
}

}  // namespace

namespace {

// The innermost live CallObserver on this thread. Observers nest like a stack, so they must be
// destroyed in reverse order of construction.
thread_local const CallObserver* current_observer = nullptr;

}  // namespace

// Becomes the thread's current observer and remembers the one it hides, so that the destructor can
// bring that one back.
CallObserver::CallObserver(std::function<void(const std::string&)> observer)
    : observer_(std::move(observer)), outer_(current_observer) {
  current_observer = this;
}

CallObserver::~CallObserver() { current_observer = outer_; }

const CallObserver* CallObserver::Current() { return current_observer; }

// Uses strictly greater, so a budget of N blocks lets all N run. The deadline was fixed when the
// budget was constructed.
bool ModuleBudget::Spent() const {
  return blocks_spent > limits.max_blocks || std::chrono::steady_clock::now() > deadline;
}

// The block count is checked first, so when both limits are spent the message names the blocks.
std::string ModuleBudget::SpentText() const {
  const std::string hint = limits.hint.empty() ? "" : " (" + limits.hint + ")";
  if (blocks_spent > limits.max_blocks) {
    return "the module has run out of its budget of " + std::to_string(limits.max_blocks) + " emulated blocks in all" +
           hint;
  }
  return "the module has run out of its budget of " + ShortestNumber(limits.time.count() / 1000.0) + " seconds" + hint;
}

// stack_pointer_ points at the return address, so argument i sits at ESP + 4 + 4i; for example,
// index 1 is at ESP + 8. OnTrap has already checked that the first argument_count words are
// readable.
uint32_t TrapFrame::Argument(int index) const {
  return emulator_.ReadWord(stack_pointer_ + 4 + 4 * static_cast<uint32_t>(index)).value();
}

// The stub's ret runs after the handler and leaves EAX untouched, so the caller sees this value.
void TrapFrame::SetResult(uint32_t eax) { WriteRegister(emulator_.uc_, UC_X86_REG_EAX, eax); }

// Keeps the first failure message. uc_emu_stop takes effect once the handler returns.
void TrapFrame::Fail(std::string message) {
  if (!emulator_.run_->error) emulator_.run_->error = std::move(message);
  uc_emu_stop(emulator_.uc_);
}

Emulator::Emulator(uc_struct* uc) : uc_(uc) {}

// user_mode_ is freed before the engine that owns it is closed.
Emulator::~Emulator() {
  if (user_mode_) uc_context_free(user_mode_);
  uc_close(uc_);
}

namespace {

// Guards `spare`, which MakeSpare and Create may touch from different threads.
std::mutex spare_mutex;
std::unique_ptr<Emulator> spare;  // made ahead of need, for the next Create

}  // namespace

// The emulator is built outside the lock. Create hands out an existing spare first, so a second
// call only takes that spare and stores it again.
Status Emulator::MakeSpare() {
  auto made = Create();
  if (!made) return made.error();
  std::lock_guard lock(spare_mutex);
  spare = std::move(*made);
  return Ok();
}

// An emulator made ahead by MakeSpare is handed out as it is, without being built again.
Result<std::unique_ptr<Emulator>> Emulator::Create() {
  {
    std::lock_guard lock(spare_mutex);
    if (spare) return std::move(spare);
  }
  uc_engine* uc = nullptr;
  // 32-bit protected-mode x86, as the modules run.
  if (uc_err error = uc_open(UC_ARCH_X86, UC_MODE_32, &uc); error != UC_ERR_OK) {
    return UnicornError("cannot start the CPU emulator", error);
  }
  std::unique_ptr<Emulator> emulator(new Emulator(uc));
  // The fixed regions are mapped before any hook or user-mode setup. On the first failure the
  // half-built emulator is freed by its unique_ptr.
  for (auto status : {
           emulator->Map(kStackBase, kStackSize, {.read = true, .write = true}, "stack"),
           emulator->Map(kTrapBase, kTrapPageSize, {.read = true, .execute = true}, "host routines"),
           emulator->Map(kHostDataBase, kHostDataSize, {.read = true}, "host data"),
           emulator->Map(kDescriptorTableBase, kDescriptorTableSize, {.read = true, .execute = true},
                         "the host's descriptor table"),
       }) {
    if (!status) return status.error();
  }
  // The hooks receive this raw pointer, which stays valid because the object lives on the heap for
  // as long as the engine does.
  Emulator* self = emulator.get();
  // Every page the emulated code writes is noted, from the switch to user
  // mode on, so that a rewind puts back those pages alone.
  if (auto status = AddHook(uc, UC_HOOK_MEM_WRITE, &Emulator::OnAnyWrite, self, 1, 0); !status) return status.error();
  // Needs the descriptor table already mapped. It writes through MarkWritten, and it saves the
  // context that every call later restores.
  if (auto status = emulator->SetUpUserMode(); !status) return status.error();
  // As the first trap it gets index 0, so its address is kTrapBase, the same as kReturnTrap, and
  // its stub is a ret that removes no arguments.
  emulator->AddTrap("return to host", 0, [](TrapFrame&) {});

  // While any read and write hook exists the emulator keeps EIP exact at every
  // memory access, so that fault messages and watched writes name the
  // instruction itself rather than the start of its block. The write hook
  // above is one; the read hook watches a byte no code reaches.
  const auto ignore = [](uc_struct*, int, uint64_t, int, int64_t, void*) {};
  // The last byte of the descriptor table.
  const uint64_t unused = kDescriptorTableBase + kDescriptorTableSize - 1;
  for (auto status : {
           // Covers the whole trap page, so that a jump to any address in it reaches OnTrap, even
           // one that is not a trap's entry.
           AddHook(uc, UC_HOOK_CODE, &Emulator::OnTrap, self, kTrapBase, kTrapBase + kTrapPageSize - 1),
           AddHook(uc, UC_HOOK_BLOCK, &Emulator::OnBlock, self, 1, 0),
           AddHook(uc, UC_HOOK_MEM_INVALID, &Emulator::OnInvalidMemory, self, 1, 0),
           AddHook(uc, UC_HOOK_INTR, &Emulator::OnInterrupt, self, 1, 0),
           AddHook(uc, UC_HOOK_INSN_INVALID, &Emulator::OnInvalidInstruction, self, 1, 0),
           AddHook(uc, UC_HOOK_MEM_READ, +ignore, nullptr, unused, unused),
           // Port input and output bypass the emulator's privilege check, and
           // it runs system calls as if they did nothing; stop them all here.
           AddHook(uc, UC_HOOK_INSN, &Emulator::OnPortInput, self, 1, 0, UC_X86_INS_IN),
           AddHook(uc, UC_HOOK_INSN, &Emulator::OnPortOutput, self, 1, 0, UC_X86_INS_OUT),
           AddHook(uc, UC_HOOK_INSN, &Emulator::OnSystemCall, self, 1, 0, UC_X86_INS_SYSCALL),
           AddHook(uc, UC_HOOK_INSN, &Emulator::OnSystemEnter, self, 1, 0, UC_X86_INS_SYSENTER),
           // The caller's stack frame lies above the return address and the arguments.
           AddHook(uc, UC_HOOK_MEM_WRITE, &Emulator::OnCallerFrameWrite, self, kInitialStackPointer,
                   kStackBase + kStackSize - 1),
       }) {
    if (!status) return status.error();
  }
  return emulator;
}

// Module code runs at privilege level 3, as in a Windows process. Every call
// starts from the CPU state saved here, so nothing a routine did to the flags,
// the segment registers or the processor's fault bookkeeping carries over to
// the next call.
Status Emulator::SetUpUserMode() {
  // The switch runs code and writes the table inside the engine.
  if (auto status = EnterUserMode(uc_, kDescriptorTableBase, kInitialStackPointer, kReturnTrap); !status) return status;
  // It wrote the table, and the code that switches, itself.
  MarkWritten(kDescriptorTableBase, uint64_t{kDescriptorTableBase} + kDescriptorTableSize);
  // The table becomes read-only only after the switch has written it.
  if (auto status = Protect(kDescriptorTableBase, kDescriptorTableSize, {.read = true}); !status) return status;
  if (uc_err error = uc_context_alloc(uc_, &user_mode_); error != UC_ERR_OK) {
    return UnicornError("cannot keep the CPU state", error);
  }
  if (uc_err error = uc_context_save(uc_, user_mode_); error != UC_ERR_OK) {
    return UnicornError("cannot keep the CPU state", error);
  }
  return Ok();
}

// Besides mapping, this records the name for Describe, one written flag per whole page for
// Checkpoint and Rewind, and the executable range for Write.
Status Emulator::Map(uint32_t address, uint32_t size, Protection protection, std::string name) {
  if (uc_err error = uc_mem_map(uc_, address, size, UnicornProtection(protection)); error != UC_ERR_OK) {
    return UnicornError("cannot map " + name + " at " + AddressText(address) + " (" + HexWord(size) + " bytes)", error);
  }
  regions_.push_back({address, uint64_t{address} + size, std::move(name)});
  // A fresh region starts with no page marked written, and Rewind treats pages with no copy as
  // zero.
  mapped_.push_back({address, uint64_t{address} + size, std::vector<bool>(size / kPageSize), {}});
  MarkExecutable(address, uint64_t{address} + size, protection.execute);
  return Ok();
}

// Only permissions and the executable ranges change; names and page tracking stay as Map set them.
Status Emulator::Protect(uint32_t address, uint32_t size, Protection protection) {
  if (uc_err error = uc_mem_protect(uc_, address, size, UnicornProtection(protection)); error != UC_ERR_OK) {
    return UnicornError("cannot protect " + AddressText(address) + " (" + HexWord(size) + " bytes)", error);
  }
  MarkExecutable(address, uint64_t{address} + size, protection.execute);
  return Ok();
}

Status Emulator::Write(uint32_t address, std::span<const uint8_t> bytes) {
  if (uc_err error = uc_mem_write(uc_, address, bytes.data(), bytes.size()); error != UC_ERR_OK) {
    return UnicornError("cannot write " + std::to_string(bytes.size()) + " bytes at " + AddressText(address), error);
  }
  // Host writes are marked as well, so that Rewind also undoes them.
  MarkWritten(address, uint64_t{address} + bytes.size());
  // Code translated from the old bytes must not run again. Dropping
  // translations is slow, so data writes (readings, arguments) skip it.
  if (HoldsCode(address, uint64_t{address} + bytes.size())) {
    uc_ctl_remove_cache(uc_, uint64_t{address}, uint64_t{address} + bytes.size());
  }
  return Ok();
}

// Cuts [begin, end) out of every stored range and then adds it back whole if it is executable, so
// the ranges stay disjoint. Example: with [0x1000, 0x5000) stored, marking [0x2000, 0x3000) not
// executable leaves [0x1000, 0x2000) and [0x3000, 0x5000).
void Emulator::MarkExecutable(uint32_t begin, uint64_t end, bool executable) {
  std::vector<std::pair<uint32_t, uint64_t>> kept;
  for (const auto& [from, to] : executable_) {
    if (to <= begin || from >= end) {
      kept.push_back({from, to});
      continue;
    }
    if (from < begin) kept.push_back({from, begin});
    // Here end < to <= 2^32, so the cast keeps the value.
    if (to > end) kept.push_back({static_cast<uint32_t>(end), to});
  }
  if (executable) kept.push_back({begin, end});
  executable_ = std::move(kept);
}

// Half-open overlap test against each executable range.
bool Emulator::HoldsCode(uint32_t begin, uint64_t end) const {
  for (const auto& [from, to] : executable_) {
    if (begin < to && from < end) return true;
  }
  return false;
}

// Stores the word in the host's byte order.
Status Emulator::WriteWord(uint32_t address, uint32_t word) {
  uint8_t bytes[4];
  std::memcpy(bytes, &word, 4);
  return Write(address, bytes);
}

Status Emulator::WriteDouble(uint32_t address, double value) {
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  return Write(address, bytes);
}

Result<std::vector<uint8_t>> Emulator::Read(uint32_t address, uint32_t size) const {
  std::vector<uint8_t> bytes(size);
  if (uc_err error = uc_mem_read(uc_, address, bytes.data(), size); error != UC_ERR_OK) {
    return UnicornError("cannot read " + std::to_string(size) + " bytes at " + AddressText(address), error);
  }
  return bytes;
}

Result<uint32_t> Emulator::ReadWord(uint32_t address) const {
  auto bytes = Read(address, 4);
  if (!bytes) return bytes.error();
  uint32_t word;
  std::memcpy(&word, bytes->data(), 4);
  return word;
}

Result<double> Emulator::ReadDouble(uint32_t address) const {
  auto bytes = Read(address, 8);
  if (!bytes) return bytes.error();
  double value;
  std::memcpy(&value, bytes->data(), 8);
  return value;
}

// Fails on any overlap with the stack, host data, descriptor table or trap page, before Unicorn's
// regions are consulted at all.
bool Emulator::ModuleMayWrite(uint32_t address, uint32_t size) const {
  const uint64_t end = uint64_t{address} + size;
  if (OverlapsHostMemory(address, end)) return false;
  uc_mem_region* regions = nullptr;
  uint32_t count = 0;
  // If the regions cannot be listed, the answer is no.
  if (uc_mem_regions(uc_, &regions, &count) != UC_ERR_OK) return false;
  // Regions come sorted and do not overlap; walk them across the range.
  uint64_t covered = address;
  // Unicorn region ends are inclusive. covered moves to end + 1 of each writable region that
  // contains it. Example: for [0x400000, 0x402000) with writable regions [0x400000, 0x400FFF] and
  // [0x401000, 0x401FFF], covered becomes 0x401000 and then 0x402000, so the result is true; a
  // read-only region in between stops covered early.
  for (uint32_t i = 0; i < count && covered < end; ++i) {
    const bool writable = (regions[i].perms & UC_PROT_WRITE) != 0;
    if (regions[i].begin <= covered && covered <= regions[i].end && writable) covered = regions[i].end + 1;
  }
  uc_free(regions);
  return covered >= end;
}

// Builds the stub only in trap_code_; WriteTrapCode copies it to the trap page before the next
// Call or Checkpoint.
uint32_t Emulator::AddTrap(std::string name, uint32_t argument_count, TrapHandler handler) {
  const uint32_t address = kTrapBase + kTrapStride * static_cast<uint32_t>(traps_.size());
  // The trap's code is a return that removes the arguments; the handler runs
  // just before it.
  // Writes into the read-only trap page are slow, so the stubs are written
  // together before the next call.
  const uint16_t argument_bytes = static_cast<uint16_t>(4 * argument_count);
  // Grows the buffer to the end of this trap's slot. Example: the third trap (index 2) lies at
  // kTrapBase + 16, so the buffer becomes 24 bytes long; unused slot bytes stay zero.
  trap_code_.resize(address + kTrapStride - kTrapBase);
  // 0xC2 is x86 RET imm16. With argument_count 3 the stub is C2 0C 00: it returns and drops 12
  // bytes of arguments.
  trap_code_[address - kTrapBase] = 0xC2;
  trap_code_[address - kTrapBase + 1] = static_cast<uint8_t>(argument_bytes);
  trap_code_[address - kTrapBase + 2] = static_cast<uint8_t>(argument_bytes >> 8);
  trap_code_written_ = false;
  traps_.push_back({std::move(name), argument_count, std::move(handler)});
  return address;
}

// Writes the whole buffer at once. The trap page is executable, so Write also drops any old
// translations of the stubs.
Status Emulator::WriteTrapCode() {
  if (trap_code_written_) return Ok();
  if (auto status = Write(kTrapBase, trap_code_); !status) return status;
  trap_code_written_ = true;
  return Ok();
}

Status Emulator::WatchWrites(uint32_t begin, uint32_t end) {
  // The hook range is inclusive, hence end - 1.
  return AddHook(uc_, UC_HOOK_MEM_WRITE, &Emulator::OnWrite, this, begin, end - 1);
}

// Hands the recorded writes to the caller and leaves the list empty.
std::vector<MemoryWrite> Emulator::TakeWrites() { return std::exchange(writes_, {}); }

// The stubs are written first so that the copies include them.
Status Emulator::Checkpoint() {
  if (auto status = WriteTrapCode(); !status) return status;
  std::vector<uint8_t> kept_pages;
  std::array<uint8_t, kPageSize> page{};
  for (MappedRegion& region : mapped_) {
    // Every page starts as "zeros". Only pages marked written since the mapping or the last
    // checkpoint are read below and may get a copy.
    region.kept.assign(region.written.size(), -1);
    for (size_t index = 0; index < region.written.size(); ++index) {
      if (!region.written[index]) continue;
      const uint64_t address = region.begin + uint64_t{index} * kPageSize;
      if (uc_err error = uc_mem_read(uc_, address, page.data(), kPageSize); error != UC_ERR_OK) {
        return UnicornError("cannot keep the memory at " + AddressText(static_cast<uint32_t>(address)), error);
      }
      // An all-zero page needs no copy; its entry stays -1.
      if (page == kZeroPage) continue;
      region.kept[index] = static_cast<int>(kept_pages.size() / kPageSize);
      kept_pages.insert(kept_pages.end(), page.begin(), page.end());
    }
    // Writes from now on are measured against this checkpoint.
    region.written.assign(region.written.size(), false);
  }
  kept_pages_ = std::move(kept_pages);
  // Lets Rewind tell whether traps were added after this point.
  traps_at_checkpoint_ = traps_.size();
  return Ok();
}

Status Emulator::Rewind() {
  for (MappedRegion& region : mapped_) {
    for (size_t index = 0; index < region.written.size(); ++index) {
      if (!region.written[index]) continue;
      // A region mapped after the checkpoint has an empty `kept`, so its written pages go back to
      // zero.
      const uint8_t* kept = index < region.kept.size() && region.kept[index] >= 0
                                ? &kept_pages_[static_cast<size_t>(region.kept[index]) * kPageSize]
                                : kZeroPage.data();
      const auto address = static_cast<uint32_t>(region.begin + uint64_t{index} * kPageSize);
      // Write marks the page written again and drops translations if the page holds code.
      if (auto status = Write(address, {kept, kPageSize}); !status) return status;
    }
    // Must come after the writes above, which marked these pages again.
    region.written.assign(region.written.size(), false);
  }
  // A trap added since has its stub written again before the next call.
  if (traps_.size() != traps_at_checkpoint_) trap_code_written_ = false;
  writes_.clear();
  // The registers go back to the saved user-mode state, as at the start of each call.
  if (uc_err error = uc_context_restore(uc_, user_mode_); error != UC_ERR_OK) {
    return UnicornError("cannot reset the CPU", error);
  }
  return Ok();
}

// Marks each page touched by [begin, end) in every overlapping region. Example: region 0x100000
// with write [0x100FFE, 0x101002) gives first 0 and last (0x101001 - 0x100000) / 0x1000 = 1, so
// pages 0 and 1.
void Emulator::MarkWritten(uint64_t begin, uint64_t end) {
  for (MappedRegion& region : mapped_) {
    if (begin >= region.end || end <= region.begin) continue;
    const uint64_t first = (std::max<uint64_t>(begin, region.begin) - region.begin) / kPageSize;
    const uint64_t last = (std::min(end, region.end) - 1 - region.begin) / kPageSize;
    for (uint64_t index = first; index <= last; ++index) region.written[index] = true;
  }
}

void Emulator::OnAnyWrite(uc_struct*, int, uint64_t address, int size, int64_t, void* self) {
  // A size below 1 still marks the page at the address.
  static_cast<Emulator*>(self)->MarkWritten(address, address + static_cast<uint64_t>(std::max(size, 1)));
}

void Emulator::Name(uint32_t address, uint32_t size, std::string name) {
  // The innermost name is found first.
  regions_.insert(regions_.begin(), {address, uint64_t{address} + size, std::move(name)});
}

// Only one range is kept; a later call replaces the earlier one.
void Emulator::ShowAddressesAt(uint32_t begin, uint32_t end, uint32_t shown_begin) {
  shown_ = ShownRange{begin, end, shown_begin};
}

// Example: with range begin 0x00A00000 and shown_begin 0x10000000, the address 0x00A01047 shows as
// 0x10001047.
std::string Emulator::AddressText(uint32_t address) const {
  if (shown_ && address >= shown_->begin && address < shown_->end) {
    return HexWord(address - shown_->begin + shown_->shown_begin);
  }
  return HexWord(address);
}

std::string Emulator::RoutineText(const std::string& name, uint32_t address) const {
  return name + " (" + AddressText(address) + ")";
}

// The 64 KiB just below the stack base is unmapped, so accesses there are reported as stack
// overflow.
std::string Emulator::Describe(uint32_t address) const {
  for (const Region& region : regions_) {
    if (address >= region.begin && address < region.end) return region.name;
  }
  if (address < kStackBase && address >= kStackBase - 0x10000) return "below the stack (stack overflow)";
  return "no mapped region";
}

// Pushes the arguments right to left, then the return trap. Example with arguments a, b: ESP =
// kInitialStackPointer - 12, [ESP] = kReturnTrap, [ESP+4] = a, [ESP+8] = b.
Status Emulator::Prepare(std::span<const uint32_t> arguments, const CallOptions& options, uint32_t& stack_pointer) {
  if (uc_err error = uc_context_restore(uc_, user_mode_); error != UC_ERR_OK) {
    return UnicornError("cannot reset the CPU", error);
  }
  stack_pointer = kInitialStackPointer;
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
    stack_pointer -= 4;
    if (auto status = WriteWord(stack_pointer, *it); !status) return status;
  }
  stack_pointer -= 4;
  if (auto status = WriteWord(stack_pointer, kReturnTrap); !status) return status;
  WriteRegister(uc_, UC_X86_REG_ESP, stack_pointer);
  // Scratch registers get a recognizable filler value, not left over from the last call.
  for (int id : {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX}) WriteRegister(uc_, id, 0xCCCCCCCC);
  for (const Register& reg : kCalleeSaved) WriteRegister(uc_, reg.id, reg.sentinel);
  // A fresh x87 unit: empty register stack, the caller's control word.
  WriteRegister(uc_, UC_X86_REG_FPCW, options.fpu_control_word);
  // TOP = 0, with no exceptions pending.
  WriteRegister(uc_, UC_X86_REG_FPSW, 0);
  // Tag 3 in every 2-bit field marks all eight registers empty.
  WriteRegister(uc_, UC_X86_REG_FPTAG, 0xFFFF);
  return Ok();
}

Result<CallResult> Emulator::Call(uint32_t address, std::span<const uint32_t> arguments, const CallOptions& options) {
  if (auto status = WriteTrapCode(); !status) return status.error();
  // The observer hears of the call before any check, so the call is named even if it fails at
  // once.
  if (const CallObserver* observer = CallObserver::Current()) observer->Heard(RoutineText(options.routine, address));
  // A budget spent by earlier calls fails the call without running it.
  if (options.budget && options.budget->Spent()) {
    return Error{RoutineText(options.routine, address) + ": " + options.budget->SpentText()};
  }
  uint32_t stack_pointer = 0;
  if (auto status = Prepare(arguments, options, stack_pointer); !status) return status.error();
  // A fresh state for each call; the hooks reach it through run_.
  run_ = std::make_unique<RunState>(
      RunState{.options = &options,
               .deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(options.timeout_us)});
  uc_hook counter = 0;
  // The per-instruction hook is added for this call alone and removed right after it.
  if (options.count_instructions) {
    const uc_err error =
        uc_hook_add(uc_, &counter, UC_HOOK_CODE, reinterpret_cast<void*>(&Emulator::OnInstruction), this, 1, 0);
    if (error != UC_ERR_OK) return UnicornError("cannot count instructions", error);
  }
  // No time-out here: the emulator would start a timer thread for every
  // call. The block hook watches the clock instead.
  const uc_err error = uc_emu_start(uc_, address, kReturnTrap, 0, 0);
  if (counter) uc_hook_del(uc_, counter);

  // Where execution stopped: the return trap when the routine returned, otherwise the point of the
  // fault or stop.
  const uint32_t where = ReadRegister(uc_, UC_X86_REG_EIP);
  const std::string routine = RoutineText(options.routine, address);
  // A hook's message wins over the engine's error code and over the limit checks below.
  if (run_->error) return Error{routine + ": " + *run_->error};
  if (error != UC_ERR_OK) return Error{routine + ": " + uc_strerror(error) + " at " + AddressText(where)};
  // A stop with no error away from the return trap comes from OnBlock: either the per-call block
  // limit or the call's deadline.
  if (where != kReturnTrap) {
    if (run_->blocks > options.max_blocks) {
      return Error{routine + ": still running after " + std::to_string(options.max_blocks) + " basic blocks, at " +
                   AddressText(where) + " (an endless loop?)"};
    }
    return Error{routine + ": did not return within " + std::to_string(options.timeout_us / 1000) + " ms, at " +
                 AddressText(where)};
  }
  // Where ESP should be after a return that removed the arguments. Example with 3 arguments: the
  // pushes end at K - 16, so this is K; a plain ret would leave ESP at K - 12, giving
  // arguments_left 12.
  return Finish(stack_pointer + 4 + 4 * static_cast<uint32_t>(arguments.size()));
}

// Reads the CPU state as the routine left it; run_ still holds the options and counters of this
// call.
Result<CallResult> Emulator::Finish(uint32_t stack_pointer_before) {
  CallResult result;
  result.eax = ReadRegister(uc_, UC_X86_REG_EAX);
  result.arguments_left = int64_t{stack_pointer_before} - ReadRegister(uc_, UC_X86_REG_ESP);
  for (const Register& reg : kCalleeSaved) {
    if (ReadRegister(uc_, reg.id) != reg.sentinel) result.clobbered_registers.push_back(reg.name);
  }
  const uint32_t tags = ReadRegister(uc_, UC_X86_REG_FPTAG);
  // Counts the tags that are not 3 (empty).
  for (int i = 0; i < 8; ++i) result.fpu_depth += ((tags >> (2 * i)) & 3) != 3;
  // Each call starts with the top at 0; a push moves it down by one.
  const int top = static_cast<int>(ReadRegister(uc_, UC_X86_REG_FPSW) >> kX87TopShift) & 7;
  // Pushes move TOP down from 0. One push leaves TOP 7, so (8 - 7) % 8 = 1. A pop of an empty
  // stack leaves TOP 1, which gives 7.
  result.fpu_stack_moved = (8 - top) % 8;
  result.fpu_control_word_given = run_->options->fpu_control_word;
  result.fpu_control_word = static_cast<uint16_t>(ReadRegister(uc_, UC_X86_REG_FPCW));
  result.direction_flag = (ReadRegister(uc_, UC_X86_REG_EFLAGS) & kDirectionFlag) != 0;
  result.caller_frame_write = run_->caller_frame_write;
  // The raw 80-bit register, rounded to a double just below.
  uc_reg_read(uc_, UC_X86_REG_ST0, result.st0.data());
  result.st0_double = RoundToDouble(result.st0);
  result.blocks = run_->blocks;
  result.instructions = run_->instructions;
  return result;
}

// Runs before each instruction executed in the trap page, so before the stub's ret.
void Emulator::OnTrap(uc_struct* uc, uint64_t address, uint32_t, void* self) {
  auto& emulator = *static_cast<Emulator*>(self);
  const uint64_t offset = address - kTrapBase;
  const uint64_t index = offset / kTrapStride;
  // Only a slot's first byte that has a trap is an entry; any other address in the page ends the
  // call.
  if (offset % kTrapStride != 0 || index >= emulator.traps_.size()) {
    emulator.run_->error =
        "jumped into the host's routines at " + emulator.AddressText(address) + ", which is no entry point";
    uc_emu_stop(uc);
    return;
  }
  const Trap& trap = emulator.traps_[index];
  const uint32_t stack_pointer = ReadRegister(uc, UC_X86_REG_ESP);
  // The handler reads its arguments without further checks.
  if (!emulator.Read(stack_pointer, 4 + 4 * trap.argument_count)) {
    emulator.run_->error = "called " + trap.name + " with its arguments outside memory, at " +
                           emulator.AddressText(stack_pointer) + " (" + emulator.Describe(stack_pointer) + ")";
    uc_emu_stop(uc);
    return;
  }
  TrapFrame frame(emulator, stack_pointer);
  trap.handler(frame);
}

// Checks run in a fixed order: the per-call block limit stops with no message (Call reports it),
// then the module budget's blocks, then the clocks every 4096 blocks. Example: with max_blocks
// 1,000,000, the call stops at block 1,000,001.
void Emulator::OnBlock(uc_struct* uc, uint64_t, uint32_t, void* self) {
  constexpr uint64_t kBlocksBetweenClockReadings = 4096;
  auto& run = *static_cast<Emulator*>(self)->run_;
  ModuleBudget* budget = run.options->budget;
  if (++run.blocks > run.options->max_blocks) {
    uc_emu_stop(uc);
  } else if (budget && ++budget->blocks_spent > budget->limits.max_blocks) {
    run.error = budget->SpentText();
    uc_emu_stop(uc);
  } else if (run.blocks % kBlocksBetweenClockReadings == 0) {
    const auto now = std::chrono::steady_clock::now();
    // The budget deadline produces a message; the call deadline alone stops silently, and Call
    // reports it as a time-out.
    if (budget && now > budget->deadline) run.error = budget->SpentText();
    if (now > run.deadline || run.error) uc_emu_stop(uc);
  }
}

void Emulator::OnInstruction(uc_struct*, uint64_t, uint32_t, void* self) {
  ++static_cast<Emulator*>(self)->run_->instructions;
}

// Returning false keeps the access from being handled, so the engine stops with an error, and Call
// prefers the message set here.
bool Emulator::OnInvalidMemory(uc_struct* uc, int type, uint64_t address, int size, int64_t, void* self) {
  auto& emulator = *static_cast<Emulator*>(self);
  const std::string where = emulator.Describe(static_cast<uint32_t>(address));
  std::string& error =
      emulator.run_->error.emplace(std::string(AccessName(type)) + " at " + emulator.AddressText(address));
  // For fetch faults the failing address is where execution went, so size and instruction are left
  // out.
  if (type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT) {
    error += " (" + where + ")";
  } else {
    error += " (" + std::to_string(size) + (size == 1 ? " byte, " : " bytes, ") + where + ") by the instruction at " +
             emulator.AddressText(ReadRegister(uc, UC_X86_REG_EIP));
  }
  return false;
}

// At privilege level 3 a general-protection fault comes from a privileged
// instruction or from a segment the host does not provide; the instruction
// tells which.
std::string Emulator::ProtectionFault(uint32_t where) const {
  constexpr uint32_t kLongestInstruction = 15;
  std::vector<uint8_t> code;
  for (uint32_t i = 0; i < kLongestInstruction; ++i) {
    auto byte = Read(where + i, 1);
    if (!byte) break;
    code.push_back((*byte)[0]);
  }
  return (IsPrivilegedInstruction(code) ? "privileged instruction at " : "general-protection fault at ") +
         AddressText(where);
}

// Any interrupt or exception ends the call; only vectors 13 and 0 get a message of their own.
void Emulator::OnInterrupt(uc_struct* uc, uint32_t number, void* self) {
  constexpr uint32_t kDivideError = 0;
  constexpr uint32_t kGeneralProtection = 13;
  auto& emulator = *static_cast<Emulator*>(self);
  const uint32_t where = ReadRegister(uc, UC_X86_REG_EIP);
  std::string& error = emulator.run_->error.emplace();
  if (number == kGeneralProtection) {
    error = emulator.ProtectionFault(where);
  } else if (number == kDivideError) {
    error = "division by zero or quotient overflow at " + emulator.AddressText(where);
  } else {
    error = "raised processor exception or interrupt " + std::to_string(number) + " at " + emulator.AddressText(where);
  }
  uc_emu_stop(uc);
}

// The 0 returned as input is never used, because Forbid has already stopped the run.
uint32_t Emulator::OnPortInput(uc_struct*, uint32_t, int, void* self) {
  static_cast<Emulator*>(self)->Forbid("port input (in)");
  return 0;
}

void Emulator::Forbid(const char* instruction) {
  run_->error = std::string(instruction) + " at " + AddressText(ReadRegister(uc_, UC_X86_REG_EIP)) +
                ", an instruction a module may not run";
  uc_emu_stop(uc_);
}

void Emulator::OnPortOutput(uc_struct*, uint32_t, int, uint32_t, void* self) {
  static_cast<Emulator*>(self)->Forbid("port output (out)");
}

void Emulator::OnSystemCall(uc_struct*, void* self) { static_cast<Emulator*>(self)->Forbid("system call (syscall)"); }

void Emulator::OnSystemEnter(uc_struct*, void* self) { static_cast<Emulator*>(self)->Forbid("system call (sysenter)"); }

// The hook covers from kInitialStackPointer up to the top of the stack; only the first write of a
// call is kept.
void Emulator::OnCallerFrameWrite(uc_struct* uc, int, uint64_t address, int size, int64_t value, void* self) {
  RunState& run = *static_cast<Emulator*>(self)->run_;
  if (run.caller_frame_write) return;
  run.caller_frame_write = MemoryWrite{static_cast<uint32_t>(address), static_cast<uint32_t>(size),
                                       static_cast<uint64_t>(value), ReadRegister(uc, UC_X86_REG_EIP)};
}

// Returning false makes the engine stop with an error; the message here wins in Call.
bool Emulator::OnInvalidInstruction(uc_struct* uc, void* self) {
  auto& emulator = *static_cast<Emulator*>(self);
  emulator.run_->error = "invalid instruction at " + emulator.AddressText(ReadRegister(uc, UC_X86_REG_EIP));
  return false;
}

// Appends each write in a watched range; EIP names the writing instruction because the read and
// write hooks keep it exact.
void Emulator::OnWrite(uc_struct* uc, int, uint64_t address, int size, int64_t value, void* self) {
  auto& emulator = *static_cast<Emulator*>(self);
  emulator.writes_.push_back({static_cast<uint32_t>(address), static_cast<uint32_t>(size), static_cast<uint64_t>(value),
                              ReadRegister(uc, UC_X86_REG_EIP)});
}

}  // namespace host
