// Small PE files made in memory: a valid i386 DLL with the sections a test
// gives it, and the tables that go inside those sections. Tests that need a
// broken file build a valid one and then overwrite a field at the offsets
// below.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/pe/resource_key.h"

namespace host::pe_test {

void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void AppendU16(std::vector<uint8_t>& bytes, uint16_t value);
void AppendU32(std::vector<uint8_t>& bytes, uint32_t value);
// The text and its terminating zero byte.
void AppendCString(std::vector<uint8_t>& bytes, std::string_view text);
void AlignTo(std::vector<uint8_t>& bytes, size_t alignment);

// Where PeBuilder puts the headers.
inline constexpr size_t kPeSignatureOffset = 0x80;
inline constexpr size_t kCoffOffset = kPeSignatureOffset + 4;
inline constexpr size_t kOptionalOffset = kCoffOffset + 20;
inline constexpr size_t kOptionalSize = 0xE0;  // PE32 fields and 16 data directories
inline constexpr size_t kSectionTableOffset = kOptionalOffset + kOptionalSize;
inline constexpr size_t kSectionHeaderSize = 40;
inline constexpr uint32_t kHeadersSize = 0x400;
inline constexpr uint32_t kFileAlignment = 0x200;
inline constexpr uint32_t kSectionAlignment = 0x1000;
inline constexpr uint32_t kPreferredBase = 0x10000000;

// Offsets of fields inside the headers.
inline constexpr size_t kSectionCountField = kCoffOffset + 2;
inline constexpr size_t kOptionalSizeField = kCoffOffset + 16;
inline constexpr size_t kCharacteristicsField = kCoffOffset + 18;
inline constexpr size_t kEntryPointField = kOptionalOffset + 16;
inline constexpr size_t kSizeOfImageField = kOptionalOffset + 56;
inline constexpr size_t kSizeOfHeadersField = kOptionalOffset + 60;
inline constexpr size_t kDirectoryCountField = kOptionalOffset + 92;
inline constexpr size_t DirectoryField(size_t index) { return kOptionalOffset + 96 + 8 * index; }
inline constexpr size_t SectionField(size_t section, size_t field) {
  return kSectionTableOffset + section * kSectionHeaderSize + field;
}
inline constexpr size_t kVirtualSizeField = 8;
inline constexpr size_t kVirtualAddressField = 12;
inline constexpr size_t kRawSizeField = 16;
inline constexpr size_t kRawOffsetField = 20;

struct SectionSpec {
  std::string name;
  uint32_t rva = 0;
  std::vector<uint8_t> data;
  uint32_t virtual_size = 0;              // 0: the size of `data`
  uint32_t characteristics = 0xC0000040;  // initialised data, read and write
};

class PeBuilder {
 public:
  // Sections are laid out in the file in the order they are added, each on
  // the file alignment; the image ends at the last section's end rounded up
  // to the section alignment.
  PeBuilder& AddSection(SectionSpec section);
  PeBuilder& SetDirectory(size_t index, uint32_t rva, uint32_t size);
  PeBuilder& SetCharacteristics(uint16_t characteristics);
  std::vector<uint8_t> Build() const;

 private:
  std::vector<SectionSpec> sections_;
  uint32_t directories_[16][2] = {};
  uint16_t characteristics_ = 0x2102;  // executable, 32-bit, DLL
};

// A DLL with one section, at `rva`, that holds `table` and then zeros up to
// `image_end`; data directory `index` covers the table.
std::vector<uint8_t> DllWithTable(size_t index, uint32_t rva, std::vector<uint8_t> table, uint32_t image_end);

// The tables below are written for a section that starts at `rva`; their
// directory is the whole of what they return.

struct ExportSpec {
  std::string name;  // empty: exported by ordinal only
  uint32_t rva = 0;
  std::string forwarder;  // not empty: the export is forwarded there
};
// The directory, the address, name and ordinal tables, then the texts.
std::vector<uint8_t> ExportSection(uint32_t rva, const std::vector<ExportSpec>& exports, uint32_t ordinal_base = 1);
inline constexpr size_t kExportFunctionCountField = 20;
inline constexpr size_t kExportNameCountField = 24;
inline constexpr size_t kExportAddressTableField = 28;
inline constexpr size_t kExportNameTableField = 32;
inline constexpr size_t kExportOrdinalTableField = 36;

struct ImportSpec {
  std::string module;
  std::vector<std::variant<std::string, uint16_t>> functions;  // by name or by ordinal
};
// The descriptors and their end, then per module its lookup table, its
// hint/name entries and its name.
std::vector<uint8_t> ImportSection(uint32_t rva, const std::vector<ImportSpec>& modules);

struct ResourceSpec {
  ResourceKey type;
  ResourceKey name;
  uint32_t language = 0x0409;
  std::vector<uint8_t> data;
};
// The three directory levels, the data entries, the name strings, the data.
// For one resource the offsets are fixed: see the constants below.
std::vector<uint8_t> ResourceSection(uint32_t rva, const std::vector<ResourceSpec>& resources);
inline constexpr size_t kRootEntryTarget = 16 + 4;
inline constexpr size_t kTypeDirectory = 24;
inline constexpr size_t kNameEntryName = kTypeDirectory + 16;
inline constexpr size_t kNameEntryTarget = kNameEntryName + 4;
inline constexpr size_t kLanguageDirectory = 48;
inline constexpr size_t kLanguageEntryTarget = kLanguageDirectory + 16 + 4;
inline constexpr size_t kDataEntry = 72;

// One base relocation block: header and the entries as given.
std::vector<uint8_t> RelocationBlock(uint32_t page, const std::vector<uint16_t>& entries);

}  // namespace host::pe_test
