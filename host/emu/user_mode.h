// Puts the emulated CPU at privilege level 3, where a Windows module's code
// runs, so that privileged instructions (hlt, cli, sti, mov to a control
// register, lgdt, rdmsr and the like) raise a general-protection fault instead
// of doing what they would do to the host's machine. At level 0 the emulator
// runs them: cli and mov to CR0 take effect, and hlt ends the run quietly
// with EIP past it, which a caller could only take for a time-out. Port input
// and output skip the emulator's privilege check even at level 3, so the
// emulator hooks them.
#pragma once

#include <cstdint>

#include "host/common.h"

struct uc_struct;

namespace host {

// Flat 4 GiB segments; the privilege level is the low two bits.
inline constexpr uint16_t kKernelCodeSelector = 0x08;
inline constexpr uint16_t kKernelDataSelector = 0x10;
inline constexpr uint16_t kUserCodeSelector = 0x1B;
inline constexpr uint16_t kUserDataSelector = 0x23;

// Writes a flat global descriptor table into the page at table_address, which
// must be mapped readable and executable, and runs a few instructions from
// that page that return to level 3 with interrupt return, the only way in: CS
// and SS at level 3, DS and ES with the level-3 data segment, I/O privilege
// level 0. Afterwards the CPU waits at stop_address with stack_pointer as its
// stack; the caller may then make the page read-only.
Status EnterUserMode(uc_struct* uc, uint32_t table_address, uint32_t stack_pointer, uint32_t stop_address);

}  // namespace host
