// Replaces a file in one step, so a reader (or the module build) never sees
// a half-written picture, even when writing fails or is cut short.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "support/result.h"

namespace support {

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`, creating missing folders first. On failure `path` is as it was, no
// temporary file is left, and the error names the path and the cause.
support::Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace support
