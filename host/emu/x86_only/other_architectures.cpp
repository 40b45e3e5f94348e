// The emulator's library holds every architecture it emulates, and its
// engine names each architecture's set-up and register routines, so a
// program that links the library links all fifteen others too: their
// translators and their tables of pointers, close to a megabyte that a
// position-independent program relocates as it starts, each time. The host
// opens 32-bit x86 alone. These stand in for the others' routines, so that
// the linker takes none of their code from the library; each stops the
// program if it is ever called, which only an engine opened for another
// architecture would do.
#include <cstdlib>

#define GAUGE_NOT_LINKED(arch)                                             \
  extern "C" [[noreturn]] void arch##_uc_init() { std::abort(); }          \
  extern "C" [[noreturn]] void arch##_context_reg_read() { std::abort(); } \
  extern "C" [[noreturn]] void arch##_context_reg_write() { std::abort(); }

GAUGE_NOT_LINKED(arm)
GAUGE_NOT_LINKED(arm64)
GAUGE_NOT_LINKED(m68k)
GAUGE_NOT_LINKED(mips)
GAUGE_NOT_LINKED(mipsel)
GAUGE_NOT_LINKED(mips64)
GAUGE_NOT_LINKED(mips64el)
GAUGE_NOT_LINKED(ppc)
GAUGE_NOT_LINKED(ppc64)
GAUGE_NOT_LINKED(riscv32)
GAUGE_NOT_LINKED(riscv64)
GAUGE_NOT_LINKED(s390)
GAUGE_NOT_LINKED(sparc)
GAUGE_NOT_LINKED(sparc64)
GAUGE_NOT_LINKED(tricore)
