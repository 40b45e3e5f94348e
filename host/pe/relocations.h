// Base relocations: the 32-bit fields of an image that hold addresses and
// so change when the image is loaded away from its preferred base.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"
#include "host/pe/headers.h"

namespace host {

// Walks the base relocation blocks that `directory` covers in `image` and
// returns the addresses (RVAs) of the fields to adjust, in file order.
// ABSOLUTE entries are padding and give no site; HIGHLOW entries give one.
// A block whose size is below 8, not a multiple of 4 or past the directory,
// a page outside the image, any other entry type, or a field that runs past
// the image is an error naming the block and the entry.
Result<std::vector<uint32_t>> ReadRelocationSites(std::span<const uint8_t> image, DataDirectory directory);

// Adds `delta` (modulo 2^32) to the 32-bit field at each site; the sites
// come from ReadRelocationSites on the same image.
void ApplyRelocations(std::span<uint8_t> image, std::span<const uint32_t> sites, uint32_t delta);

}  // namespace host
