// Zero-terminated byte strings inside a buffer, as PE tables store names.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "host/common.h"
#include "host/pe/byte_reader.h"

namespace host {

// The string that starts at `offset` and ends before the first zero byte.
// A string whose zero byte is missing before the end of the buffer is an
// error: "export name 0 at 0x1ffc has no end inside the image (0x2000 bytes)".
inline Result<std::string> ReadCString(std::span<const uint8_t> bytes, uint64_t offset, std::string_view what,
                                       std::string_view container) {
  if (offset >= bytes.size()) {
    return Error{std::string(what) + " at " + Hex(offset) + " lies outside " + std::string(container) + " (" +
                 Hex(bytes.size()) + " bytes)"};
  }
  const uint8_t* start = bytes.data() + offset;
  const auto* end = static_cast<const uint8_t*>(std::memchr(start, 0, bytes.size() - offset));
  if (end == nullptr) {
    return Error{std::string(what) + " at " + Hex(offset) + " has no end inside " + std::string(container) + " (" +
                 Hex(bytes.size()) + " bytes)"};
  }
  return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
}

}  // namespace host
