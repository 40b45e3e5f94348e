// The 32-bit module ABI: how addresses and host-boundary routines look.
//
// The same record headers serve two builds. In the module build (i686 PE) an
// address is a real pointer, so records can name each other and their
// routines in constant initialisers and the linker emits base relocations.
// In a native build (the emulated host, the artwork generator) a record is a
// view of bytes inside a 32-bit module image, where every address is a plain
// 32-bit word; the layout assertions hold in both builds.
#pragma once

// Only the compiler's own freestanding headers: the modules build without a
// C or C++ standard library, with any compiler a designer may have.
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define GAUGE_MODULE_BUILD 1
// Every routine that the host calls or that calls the host removes its own
// arguments.
#define GAUGE_CALL __stdcall
template <class T>
using Address = T*;
// For the few helpers that the callbacks share, whichever compiler builds
// them: a call would be the longest part of a callback's path.
#if defined(_MSC_VER)
#define GAUGE_ALWAYS_INLINE __forceinline
#else
#define GAUGE_ALWAYS_INLINE [[gnu::always_inline]] inline
#endif
#else
#define GAUGE_MODULE_BUILD 0
#define GAUGE_CALL
template <class T>
struct Address {
  uint32_t raw;
  friend bool operator==(Address, Address) = default;
};
#endif

static_assert(sizeof(Address<int>) == 4, "addresses are 32-bit words");

struct Point {
  int32_t x;
  int32_t y;
};
static_assert(sizeof(Point) == 8);
