// Where the sections of a PE file go in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"
#include "host/pe/headers.h"

namespace host {

// The most bytes of an image that neither the headers nor any section's raw
// data fill: room for uninitialised data. A gauge module has none; a small
// file must not make the host allocate and map megabytes of zeros.
inline constexpr uint32_t kMaxZeroFill = 1u << 20;

// Checks that each section's raw data lies inside the file and its virtual
// range inside the image, clear of the headers and of every other section,
// and that the file fills all but kMaxZeroFill bytes of the image; then builds the image as it lies in memory before
// relocation: SizeOfImage bytes, the headers and each section's raw data (cut to its mapped size) copied to their
// addresses, all else zero.
Result<std::vector<uint8_t>> LayOutImage(std::span<const uint8_t> file, const PeHeaders& headers);

}  // namespace host
