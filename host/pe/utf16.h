// UTF-16 text as Win32 stores it in resources (little-endian code units).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/common.h"

namespace host {

// Converts `units` (2 bytes each, little-endian; an odd size is an error) to
// UTF-8. Surrogate pairs become one code point; a surrogate without its
// partner is an error naming `what` and the unit index.
Result<std::string> Utf16ToUtf8(std::span<const uint8_t> units, std::string_view what);

// The byte offset of the first zero code unit in `bytes`, if there is one.
std::optional<size_t> FindUtf16Zero(std::span<const uint8_t> bytes);

}  // namespace host
