// The Win32 resource tree of a module: type, then name, then language, then
// the data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"
#include "host/pe/headers.h"
#include "host/pe/resource_key.h"

namespace host {

struct Resource {
  ResourceKey type;  // e.g. 2 for a bitmap, 16 for a version block
  ResourceKey name;
  uint32_t language = 0;  // e.g. 0x0409
  uint32_t code_page = 0;
  uint32_t data_rva = 0;  // where the bytes lie in the image
  uint32_t size = 0;
};

// Reads the resource tree that `directory` starts in `image`: every leaf, in
// the tree's order. The tree has exactly three levels; a data entry where a
// directory belongs, a directory below the language level, a directory that
// refers back to one above it (a loop), a named language, and any directory,
// name or data that runs past the image are errors naming the path to the
// entry, e.g. "resource 0x2/0x1000/0x409: data 0x30d0+0x16ac8 runs past ...".
// `file_size` bounds the entries read (see ReadBudget).
Result<std::vector<Resource>> ReadResources(std::span<const uint8_t> image, DataDirectory directory,
                                            uint64_t file_size);

}  // namespace host
