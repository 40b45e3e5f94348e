#include "host/emu/privileged_instruction.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

constexpr std::array<uint8_t, 11> kPrefixes = {0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};

// hlt, cli, sti and the port instructions (in, out, ins, outs).
bool IsPrivilegedOneByte(uint8_t opcode) {
  return opcode == 0xF4 || opcode == 0xFA || opcode == 0xFB || (opcode >= 0xE4 && opcode <= 0xE7) ||
         (opcode >= 0xEC && opcode <= 0xEF) || (opcode >= 0x6C && opcode <= 0x6F);
}

// After 0x0F: clts, invd, wbinvd, mov to or from a control or debug
// register, wrmsr, rdmsr, rdpmc, sysexit; lldt and ltr (0F 00 /2, /3); lgdt,
// lidt and invlpg (0F 01 /2, /3, /7 with a memory operand) and lmsw (/6).
bool IsPrivilegedTwoByte(uint8_t opcode, uint8_t modrm) {
  const uint8_t reg = (modrm >> 3) & 7;
  const bool memory_operand = (modrm >> 6) != 3;
  constexpr std::array<uint8_t, 11> kAlwaysPrivileged = {0x06, 0x08, 0x09, 0x20, 0x21, 0x22,
                                                         0x23, 0x30, 0x32, 0x33, 0x35};
  if (opcode == 0x00) return reg == 2 || reg == 3;
  if (opcode == 0x01) return reg == 6 || (memory_operand && (reg == 2 || reg == 3 || reg == 7));
  return std::find(kAlwaysPrivileged.begin(), kAlwaysPrivileged.end(), opcode) != kAlwaysPrivileged.end();
}

}  // namespace

bool IsPrivilegedInstruction(std::span<const uint8_t> code) {
  size_t at = 0;
  while (at < code.size() && std::find(kPrefixes.begin(), kPrefixes.end(), code[at]) != kPrefixes.end()) ++at;
  if (at >= code.size()) return false;
  if (code[at] != 0x0F) return IsPrivilegedOneByte(code[at]);
  if (at + 1 >= code.size()) return false;
  const uint8_t modrm = at + 2 < code.size() ? code[at + 2] : 0;
  return IsPrivilegedTwoByte(code[at + 1], modrm);
}

}  // namespace host
