// The export directory: the names and addresses a module offers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"
#include "host/pe/headers.h"

namespace host {

struct Export {
  std::string name;  // empty for an export by ordinal only
  uint32_t ordinal = 0;
  uint32_t rva = 0;                      // the export's address; for a forwarder, that of its text
  std::optional<std::string> forwarder;  // "OTHER.Name" when the export lives in another module
};

struct ExportDirectory {
  uint32_t ordinal_base = 0;   // the ordinal of the address table's first slot
  uint32_t address_slots = 0;  // slots in the address table, used or not
  std::vector<Export> entries;
};

// Reads the export directory that `directory` covers in `image`: first every
// named export in the order of the name table, then every address-table entry
// that no name refers to and that is not 0 (an unused ordinal). An address
// inside the directory is a forwarder and its text is read. Tables or names
// outside the image, names without an end, an ordinal index past the address
// table and an address outside the image are errors. `file_size` bounds the
// entries read (see ReadBudget).
Result<ExportDirectory> ReadExports(std::span<const uint8_t> image, DataDirectory directory, uint64_t file_size);

}  // namespace host
