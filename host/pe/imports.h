// The import directory: what a module needs from other modules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"
#include "host/pe/headers.h"

namespace host {

struct ImportedFunction {
  std::string name;                 // empty when imported by ordinal
  std::optional<uint16_t> ordinal;  // set when imported by ordinal
  uint16_t hint = 0;                // the name's suggested index in the other module's name table
};

struct ImportedModule {
  std::string name;  // as the file spells it, e.g. "KERNEL32.dll"
  std::vector<ImportedFunction> functions;
};

// Reads the import descriptors from the start of `directory` in `image` up to
// the all-zero descriptor that ends them, and each module's name and function
// list (its lookup table, or its address table when there is none). A list
// without its end inside the image, a name without an end or an address
// outside the image is an error naming the module and the entry.
// `file_size` bounds the entries read (see ReadBudget).
Result<std::vector<ImportedModule>> ReadImports(std::span<const uint8_t> image, DataDirectory directory,
                                                uint64_t file_size);

}  // namespace host
