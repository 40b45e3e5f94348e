#include "host/emu/user_mode.h"

#include <unicorn/unicorn.h>

#include <array>
#include <string>
#include <vector>

#include "host/common.h"

namespace host {
namespace {

// Access bytes: present, privilege level, code or data, and the accessed
// bit already set, so that loading a segment never writes the read-only table.
constexpr uint8_t kKernelCode = 0x9B;
constexpr uint8_t kKernelData = 0x93;
constexpr uint8_t kUserCode = 0xFB;
constexpr uint8_t kUserData = 0xF3;

// A flat segment: base 0, limit 0xFFFFF in 4 KiB units, 32-bit.
constexpr uint64_t FlatDescriptor(uint8_t access) {
  constexpr uint64_t kLimitLow = 0xFFFF;
  constexpr uint64_t kLimitHighAndFlags = 0xCF;  // limit bits 16-19, 4 KiB granularity, 32-bit
  return kLimitLow | uint64_t{access} << 40 | kLimitHighAndFlags << 48;
}

constexpr std::array<uint64_t, 5> kDescriptorTable = {
    0, FlatDescriptor(kKernelCode), FlatDescriptor(kKernelData), FlatDescriptor(kUserCode), FlatDescriptor(kUserData),
};

// The code that drops to level 3, after the table in the same page.
constexpr uint32_t kStubOffset = 0x100;

void AppendWord(std::vector<uint8_t>& code, uint32_t word) {
  for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// mov ax, user data; mov ds, ax; mov es, ax; then the frame of an interrupt
// return to level 3 (SS, ESP, EFLAGS, CS, EIP) and iretd.
std::vector<uint8_t> DropToUserMode(uint32_t stack_pointer, uint32_t stop_address) {
  std::vector<uint8_t> code = {0x66, 0xB8, kUserDataSelector, 0x00, 0x8E, 0xD8, 0x8E, 0xC0, 0x6A, kUserDataSelector};
  code.push_back(0x68);
  AppendWord(code, stack_pointer);
  code.insert(code.end(), {0x6A, 0x02, 0x6A, kUserCodeSelector});  // EFLAGS: IOPL 0, interrupts off
  code.push_back(0x68);
  AppendWord(code, stop_address);
  code.push_back(0xCF);
  return code;
}

Status Check(uc_err error, const std::string& what) {
  if (error == UC_ERR_OK) return Ok();
  return Error{"cannot run module code at privilege level 3: " + what + ": " + uc_strerror(error)};
}

}  // namespace

Status EnterUserMode(uc_struct* uc, uint32_t table_address, uint32_t stack_pointer, uint32_t stop_address) {
  constexpr uint32_t kTableBytes = sizeof kDescriptorTable;
  if (auto s = Check(uc_mem_write(uc, table_address, kDescriptorTable.data(), kTableBytes), "writing the table"); !s) {
    return s;
  }
  const uc_x86_mmr gdtr = {.selector = 0, .base = table_address, .limit = kTableBytes - 1, .flags = 0};
  if (auto s = Check(uc_reg_write(uc, UC_X86_REG_GDTR, &gdtr), "loading the descriptor table"); !s) return s;
  // Level 0 first: the emulator loads SS only at the current level.
  const uint32_t kernel_data = kKernelDataSelector, kernel_code = kKernelCodeSelector;
  if (auto s = Check(uc_reg_write(uc, UC_X86_REG_SS, &kernel_data), "loading SS"); !s) return s;
  if (auto s = Check(uc_reg_write(uc, UC_X86_REG_CS, &kernel_code), "loading CS"); !s) return s;
  const std::vector<uint8_t> stub = DropToUserMode(stack_pointer, stop_address);
  const uint32_t stub_address = table_address + kStubOffset;
  if (auto s = Check(uc_mem_write(uc, stub_address, stub.data(), stub.size()), "writing the switch"); !s) return s;
  const uint32_t stub_stack = stack_pointer;
  if (auto s = Check(uc_reg_write(uc, UC_X86_REG_ESP, &stub_stack), "setting the stack"); !s) return s;
  if (auto s = Check(uc_emu_start(uc, stub_address, stop_address, 0, 0), "switching"); !s) return s;
  uint32_t cs = 0;
  uc_reg_read(uc, UC_X86_REG_CS, &cs);
  if ((cs & 0xFFFF) != kUserCodeSelector) return Error{"cannot run module code at privilege level 3: CS is " + Hex(cs)};
  return Ok();
}

}  // namespace host
