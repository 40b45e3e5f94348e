/*
 * Reads a PE export directory from a laid-out image in three steps. ReadTables checks the fixed
 * directory header and the address, name and ordinal tables it points at. AppendNamedExports walks
 * the name table, and AppendUnnamedExports then adds the address slots that no name reached. The
 * two passes share one flag per address slot, set by the first and read by the second, so they
 * must run in that order. ReadEntry builds each Export for both passes, and one ReadBudget, sized
 * by the file, is charged for every entry and string read.
 */
#include "host/pe/exports.h"

#include "host/pe/byte_reader.h"
#include "host/pe/c_string.h"
#include "host/pe/read_budget.h"

namespace host {
namespace {

// The fixed header holds the ordinal base at offset 16, the two counts at 20 and 24, and the three
// table addresses at 28, 32 and 36.
constexpr size_t kExportDirectorySize = 40;

// The tables that the export directory points at, checked to lie inside the image.
struct ExportTables {
  uint32_t ordinal_base = 0;
  std::span<const uint8_t> addresses;      // 4 bytes per ordinal
  std::span<const uint8_t> name_pointers;  // 4 bytes per name
  std::span<const uint8_t> name_ordinals;  // 2 bytes per name: an index into `addresses`
};

Result<ExportTables> ReadTables(std::span<const uint8_t> image, DataDirectory directory) {
  auto header = Slice(image, directory.rva, kExportDirectorySize, "export directory", "the image");
  if (!header) return header.error();
  // The counts are widened to 64 bits so that count × 4 cannot wrap before the table's length is
  // checked against the image.
  const uint64_t function_count = LoadU32(*header, 20);
  const uint64_t name_count = LoadU32(*header, 24);
  auto addresses = Slice(image, LoadU32(*header, 28), function_count * 4, "export address table", "the image");
  if (!addresses) return addresses.error();
  auto names = Slice(image, LoadU32(*header, 32), name_count * 4, "export name table", "the image");
  if (!names) return names.error();
  auto ordinals = Slice(image, LoadU32(*header, 36), name_count * 2, "export ordinal table", "the image");
  if (!ordinals) return ordinals.error();
  return ExportTables{LoadU32(*header, 16), *addresses, *names, *ordinals};
}

// The export for address-table entry `index`, with its forwarder text when
// the address lies inside the export directory.
Result<Export> ReadEntry(std::span<const uint8_t> image, DataDirectory directory, const ExportTables& tables,
                         ReadBudget& budget, uint32_t index, std::string name) {
  // An unnamed entry is labelled by its index, for example "export ordinal index 3", so an error
  // still says which entry failed.
  const std::string label = "export " + (name.empty() ? "ordinal index " + std::to_string(index) : name);
  // With an ordinal base of 1, address-table index 3 gets ordinal 4.
  Export entry{
      .name = std::move(name), .ordinal = tables.ordinal_base + index, .rva = LoadU32(tables.addresses, 4 * index)};
  if (auto status = budget.Spend(4); !status) return status.error();
  if (entry.rva >= image.size()) {
    return Error{label + ": address " + Hex(entry.rva) + " lies outside the image (" + Hex(image.size()) + " bytes)"};
  }
  // With the directory at 0x5000+0x200, an address of 0x5080 lies 0x80 into it and is read as
  // forwarder text. An address of 0x4ff0 fails the first test, so the subtraction never wraps.
  if (entry.rva >= directory.rva && entry.rva - directory.rva < directory.size) {
    auto forwarder = ReadCString(image, entry.rva, label + ": forwarder", "the image");
    if (!forwarder) return forwarder.error();
    if (auto status = budget.Spend(forwarder->size() + 1); !status) return status.error();
    entry.forwarder = std::move(*forwarder);
  }
  return entry;
}

Status AppendNamedExports(std::span<const uint8_t> image, DataDirectory directory, const ExportTables& tables,
                          ReadBudget& budget, std::vector<bool>& named, std::vector<Export>& exports) {
  const size_t function_count = tables.addresses.size() / 4;
  for (size_t i = 0; i < tables.name_pointers.size() / 4; ++i) {
    auto name =
        ReadCString(image, LoadU32(tables.name_pointers, 4 * i), "export name " + std::to_string(i), "the image");
    if (!name) return name.error();
    // The name's pointer, its ordinal index and its text.
    if (auto status = budget.Spend(4 + 2 + name->size() + 1); !status) return status;
    const uint16_t index = LoadU16(tables.name_ordinals, 2 * i);
    // The value is an index into the address table, not an ordinal; ReadEntry adds the ordinal
    // base.
    if (index >= function_count) {
      return Error{"export " + *name + ": ordinal index " + std::to_string(index) + " is outside the " +
                   std::to_string(function_count) + "-entry address table"};
    }
    auto entry = ReadEntry(image, directory, tables, budget, index, std::move(*name));
    if (!entry) return entry.error();
    // Marks the slot so AppendUnnamedExports skips it. Several names that share one index each
    // still produce their own entry.
    named[index] = true;
    exports.push_back(std::move(*entry));
  }
  return Ok();
}

Status AppendUnnamedExports(std::span<const uint8_t> image, DataDirectory directory, const ExportTables& tables,
                            ReadBudget& budget, const std::vector<bool>& named, std::vector<Export>& exports) {
  for (uint32_t index = 0; index < named.size(); ++index) {
    // A slot holding 0 is an unused ordinal and is not reported.
    if (named[index] || LoadU32(tables.addresses, 4 * index) == 0) continue;
    auto entry = ReadEntry(image, directory, tables, budget, index, "");
    if (!entry) return entry.error();
    exports.push_back(std::move(*entry));
  }
  return Ok();
}

}  // namespace

Result<ExportDirectory> ReadExports(std::span<const uint8_t> image, DataDirectory directory, uint64_t file_size) {
  ExportDirectory exports;
  // A directory of size 0 yields an empty result, with base and slot count 0, and nothing is read.
  if (!directory.present()) return exports;
  auto tables = ReadTables(image, directory);
  if (!tables) return tables.error();
  exports.ordinal_base = tables->ordinal_base;
  exports.address_slots = static_cast<uint32_t>(tables->addresses.size() / 4);
  ReadBudget budget("export directory", file_size);
  std::vector<bool> named(exports.address_slots);
  if (auto status = AppendNamedExports(image, directory, *tables, budget, named, exports.entries); !status)
    return status.error();
  if (auto status = AppendUnnamedExports(image, directory, *tables, budget, named, exports.entries); !status)
    return status.error();
  return exports;
}

}  // namespace host
