// Bounds-checked access to little-endian data in byte buffers.
//
// Slice is the one checked step: it turns an offset and a size taken from a
// file into a sub-span, or into an error that names what lies where. The
// Load functions then read fields of a span that has been checked that way.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "host/common.h"

namespace host {

// True when [offset, offset + size) lies inside `length` bytes. Takes 64-bit
// operands so that sums of 32-bit file fields cannot wrap.
inline bool FitsInside(uint64_t offset, uint64_t size, uint64_t length) {
  return offset <= length && size <= length - offset;
}

// The sub-span [offset, offset + size) of `bytes`. `what` names the data
// sought, `container` the buffer ("the file", "the image"), e.g.
// "section 2 (.data): raw data 0x600+0x2b4 runs past the end of the file (0x700 bytes)".
inline Result<std::span<const uint8_t>> Slice(std::span<const uint8_t> bytes, uint64_t offset, uint64_t size,
                                              std::string_view what, std::string_view container) {
  if (!FitsInside(offset, size, bytes.size())) {
    return Error{std::string(what) + " " + Hex(offset) + "+" + Hex(size) + " runs past the end of " +
                 std::string(container) + " (" + Hex(bytes.size()) + " bytes)"};
  }
  return bytes.subspan(offset, size);
}

// Every caller checks its range before it loads a field, so a load outside
// the span is a fault of this code, not of the file: stop at once rather than
// read stray memory.
inline void RequireInside(std::span<const uint8_t> bytes, size_t offset, size_t size) {
  if (!FitsInside(offset, size, bytes.size())) std::abort();
}

inline uint16_t LoadU16(std::span<const uint8_t> bytes, size_t offset) {
  RequireInside(bytes, offset, 2);
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t LoadU32(std::span<const uint8_t> bytes, size_t offset) {
  RequireInside(bytes, offset, 4);
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

inline int32_t LoadI32(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int32_t>(LoadU32(bytes, offset));
}

inline void StoreU32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
  RequireInside(bytes, offset, 4);
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace host
