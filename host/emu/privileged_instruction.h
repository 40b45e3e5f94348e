// Tells a privileged instruction from the other causes of a
// general-protection fault at privilege level 3 (a segment selector the host
// does not provide, a far jump to level 0), so that a fault report says which.
#pragma once

#include <cstdint>
#include <span>

namespace host {

// True when the instruction that starts `code` (prefixes included) may run
// only at privilege level 0, or at an I/O privilege level above 0.
bool IsPrivilegedInstruction(std::span<const uint8_t> code);

}  // namespace host
