/*
 * Walks the import directory of an image already laid out in memory. ReadImports steps through
 * 20-byte descriptors until an all-zero one and hands each to ReadModule. ReadModule reads the
 * module name and picks a function table, and ReadFunctions walks that table's 4-byte entries up
 * to a zero. ReadFunction turns each entry into either an ordinal or a hint and a name. A single
 * ReadBudget, created in ReadImports and passed down by reference, is charged for every
 * descriptor, entry, hint and name, so the total collected stays within file_size. The first
 * failed read is returned unchanged.
 */
#include "host/pe/imports.h"

#include <algorithm>

#include "host/pe/byte_reader.h"
#include "host/pe/c_string.h"
#include "host/pe/read_budget.h"

namespace host {
namespace {

// Of a descriptor's five 32-bit fields, the code reads the lookup table at 0, the module name at
// 12 and the address table at 16.
constexpr size_t kDescriptorSize = 20;
// The high bit of a 32-bit lookup entry marks an import by ordinal; the code keeps its low 16 bits
// as the ordinal.
constexpr uint32_t kImportByOrdinal = 0x80000000;

Result<ImportedFunction> ReadFunction(std::span<const uint8_t> image, uint32_t entry, const std::string& label,
                                      ReadBudget& budget) {
  // For example, entry 0x80000010 gives ordinal 0x10 with an empty name and hint 0, and nothing is
  // charged to the budget.
  if (entry & kImportByOrdinal) return ImportedFunction{.ordinal = static_cast<uint16_t>(entry)};
  // Otherwise the entry is an RVA of a 2-byte hint followed directly by a zero-terminated name.
  auto hint = Slice(image, entry, 2, label + ": hint", "the image");
  if (!hint) return hint.error();
  // Widening to 64 bits keeps entry + 2 from wrapping when entry lies near 2^32.
  auto name = ReadCString(image, uint64_t{entry} + 2, label + ": name", "the image");
  if (!name) return name.error();
  // Charges the hint, the name and its terminator; for example, "Foo" costs 2 + 3 + 1 = 6 bytes.
  if (auto status = budget.Spend(2 + name->size() + 1); !status) return status.error();
  return ImportedFunction{.name = std::move(*name), .hint = LoadU16(*hint, 0)};
}

// The functions that the zero-terminated lookup table at `table` lists.
Status ReadFunctions(std::span<const uint8_t> image, uint32_t table, ReadBudget& budget, ImportedModule& module) {
  const std::string label = "import " + module.name;
  // The loop ends only at a zero entry, a read past the image, or an exhausted budget.
  for (uint64_t offset = table;; offset += 4) {
    auto entry =
        Slice(image, offset, 4, label + ": lookup table from " + Hex(table) + " has no end; entry", "the image");
    if (!entry) return entry.error();
    // The charge comes before the zero test, so the terminating entry is paid for too.
    if (auto status = budget.Spend(4); !status) return status;
    const uint32_t value = LoadU32(*entry, 0);
    if (value == 0) return Ok();
    // The number of functions read so far serves as this entry's index in error labels.
    auto function = ReadFunction(image, value, label + " entry " + std::to_string(module.functions.size()), budget);
    if (!function) return function.error();
    module.functions.push_back(std::move(*function));
  }
}

Result<ImportedModule> ReadModule(std::span<const uint8_t> image, std::span<const uint8_t> descriptor, size_t index,
                                  ReadBudget& budget) {
  auto name =
      ReadCString(image, LoadU32(descriptor, 12), "import " + std::to_string(index) + ": module name", "the image");
  if (!name) return name.error();
  if (auto status = budget.Spend(name->size() + 1); !status) return status.error();
  ImportedModule module{.name = std::move(*name)};
  const uint32_t lookup_table = LoadU32(descriptor, 0);
  const uint32_t address_table = LoadU32(descriptor, 16);
  // The lookup table is preferred, and the address table is used only when the lookup RVA is 0;
  // with both 0 there is nothing to walk.
  if (lookup_table == 0 && address_table == 0) {
    return Error{"import " + module.name + ": the descriptor names no function table"};
  }
  if (auto status = ReadFunctions(image, lookup_table != 0 ? lookup_table : address_table, budget, module); !status) {
    return status.error();
  }
  return module;
}

}  // namespace

Result<std::vector<ImportedModule>> ReadImports(std::span<const uint8_t> image, DataDirectory directory,
                                                uint64_t file_size) {
  std::vector<ImportedModule> modules;
  if (!directory.present()) return modules;
  ReadBudget budget("import directory", file_size);
  // A 64-bit offset never wraps while it advances by 20 bytes per descriptor.
  for (uint64_t offset = directory.rva;; offset += kDescriptorSize) {
    auto descriptor = Slice(image, offset, kDescriptorSize,
                            "import descriptors from " + Hex(directory.rva) + " have no end; descriptor", "the image");
    if (!descriptor) return descriptor.error();
    if (auto status = budget.Spend(kDescriptorSize); !status) return status.error();
    // Only a descriptor whose 20 bytes are all zero ends the list; one with some zero fields is
    // still read as a module.
    if (std::all_of(descriptor->begin(), descriptor->end(), [](uint8_t byte) { return byte == 0; })) return modules;
    auto module = ReadModule(image, *descriptor, modules.size(), budget);
    if (!module) return module.error();
    modules.push_back(std::move(*module));
  }
}

}  // namespace host
