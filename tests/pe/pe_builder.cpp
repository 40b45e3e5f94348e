/*
 * Writes little-endian integers and strings into byte vectors and assembles small i386 PE32 DLLs
 * from them. PeBuilder collects sections and data directories; Build writes 0x400 bytes of headers
 * and then each section's raw data on the file alignment. ExportSection, ImportSection,
 * ResourceSection and RelocationBlock each return the bytes of one table. Every RVA inside those
 * bytes is computed from the rva passed in, so the caller must put the section at that same rva.
 * DllWithTable joins the two: it pads a table, puts it in one section and points a data directory
 * at it. Every write goes through PutU16, which indexes with at().
 */
#include "tests/pe/pe_builder.h"

#include <algorithm>
#include <utility>

namespace host::pe_test {
namespace {

// Rounds up to a multiple of alignment. For example, 4 with 0x200 gives 0x200, and 0x200 stays
// 0x200.
uint32_t RoundUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// A virtual size of 0 in the spec means the section's virtual size is the length of its data.
uint32_t VirtualSize(const SectionSpec& section) {
  return section.virtual_size != 0 ? section.virtual_size : static_cast<uint32_t>(section.data.size());
}

// Only the MZ magic, the signature offset at 0x3C and the "PE" bytes are written. The following
// two bytes stay zero because Build starts from a zero-filled buffer.
void WriteDosHeader(std::vector<uint8_t>& file) {
  file[0] = 'M';
  file[1] = 'Z';
  PutU32(file, 0x3C, kPeSignatureOffset);
  file[kPeSignatureOffset] = 'P';
  file[kPeSignatureOffset + 1] = 'E';
}

// Copies at most 8 name bytes, and shorter names keep the zero padding. The raw size is the data
// length rounded up to the file alignment, so 4 bytes of data give 0x200. Offset 36 of the section
// header holds the characteristics.
void WriteSectionHeader(std::vector<uint8_t>& file, size_t index, const SectionSpec& section, uint32_t raw_offset) {
  std::copy_n(section.name.begin(), std::min<size_t>(section.name.size(), 8), file.begin() + SectionField(index, 0));
  PutU32(file, SectionField(index, kVirtualSizeField), VirtualSize(section));
  PutU32(file, SectionField(index, kVirtualAddressField), section.rva);
  PutU32(file, SectionField(index, kRawSizeField), RoundUp(static_cast<uint32_t>(section.data.size()), kFileAlignment));
  PutU32(file, SectionField(index, kRawOffsetField), raw_offset);
  PutU32(file, SectionField(index, 36), section.characteristics);
}

}  // namespace

// Stores the low byte first. at() throws std::out_of_range instead of writing past the vector, so
// a test that patches outside the buffer fails with an exception.
void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

// Low 16 bits at offset, high 16 bits at offset + 2.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  PutU16(bytes, offset, static_cast<uint16_t>(value));
  PutU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// Grows the vector first, so the write lands in the two new bytes.
void AppendU16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.resize(bytes.size() + 2);
  PutU16(bytes, bytes.size() - 2, value);
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  PutU32(bytes, bytes.size() - 4, value);
}

void AppendCString(std::vector<uint8_t>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

// Pads with zeros to the next multiple. For example, size 0x20c with alignment 0x200 becomes
// 0x400.
void AlignTo(std::vector<uint8_t>& bytes, size_t alignment) {
  bytes.resize((bytes.size() + alignment - 1) / alignment * alignment);
}

PeBuilder& PeBuilder::AddSection(SectionSpec section) {
  sections_.push_back(std::move(section));
  return *this;
}

PeBuilder& PeBuilder::SetDirectory(size_t index, uint32_t rva, uint32_t size) {
  directories_[index][0] = rva;
  directories_[index][1] = size;
  return *this;
}

PeBuilder& PeBuilder::SetCharacteristics(uint16_t characteristics) {
  characteristics_ = characteristics;
  return *this;
}

// The 0x400 header bytes start zeroed, so every field not written below stays 0. 0x14C is the i386
// machine code.
std::vector<uint8_t> PeBuilder::Build() const {
  std::vector<uint8_t> file(kHeadersSize);
  WriteDosHeader(file);
  PutU16(file, kCoffOffset, 0x14C);
  PutU16(file, kSectionCountField, static_cast<uint16_t>(sections_.size()));
  PutU16(file, kOptionalSizeField, kOptionalSize);
  PutU16(file, kCharacteristicsField, characteristics_);

  // The image size starts at one section alignment so that it covers the headers. For
  // TwoSectionDll, .text at 0x1000+8 gives 0x2000 and .data at 0x2000+4 gives 0x3000.
  uint32_t image_end = kSectionAlignment;
  for (size_t i = 0; i < sections_.size(); ++i) {
    // The raw offset is the current file length, which is always a multiple of 0x200: 0x400 for
    // the first section, then 0x600 after one padded section.
    WriteSectionHeader(file, i, sections_[i], static_cast<uint32_t>(file.size()));
    file.insert(file.end(), sections_[i].data.begin(), sections_[i].data.end());
    AlignTo(file, kFileAlignment);
    image_end = std::max(image_end, RoundUp(sections_[i].rva + VirtualSize(sections_[i]), kSectionAlignment));
  }

  // 0x10B marks PE32. Offsets 28, 32 and 36 hold the image base, the section alignment and the
  // file alignment.
  PutU16(file, kOptionalOffset, 0x10B);
  PutU32(file, kOptionalOffset + 28, kPreferredBase);
  PutU32(file, kOptionalOffset + 32, kSectionAlignment);
  PutU32(file, kOptionalOffset + 36, kFileAlignment);
  PutU32(file, kSizeOfImageField, image_end);
  PutU32(file, kSizeOfHeadersField, kHeadersSize);
  // All 16 directories are written, including the ones left at zero.
  PutU32(file, kDirectoryCountField, 16);
  for (size_t i = 0; i < 16; ++i) {
    PutU32(file, DirectoryField(i), directories_[i][0]);
    PutU32(file, DirectoryField(i) + 4, directories_[i][1]);
  }
  return file;
}

std::vector<uint8_t> DllWithTable(size_t index, uint32_t rva, std::vector<uint8_t> table, uint32_t image_end) {
  // The size is taken before padding, so the directory covers only the table and not the zeros
  // after it. image_end - rva must be at least this size, or the resize drops the table's tail.
  const uint32_t table_size = static_cast<uint32_t>(table.size());
  table.resize(image_end - rva);
  return PeBuilder()
      .AddSection({.name = ".table", .rva = rva, .data = table})
      .SetDirectory(index, rva, table_size)
      .Build();
}

std::vector<uint8_t> ExportSection(uint32_t rva, const std::vector<ExportSpec>& exports, uint32_t ordinal_base) {
  const uint32_t function_count = static_cast<uint32_t>(exports.size());
  const uint32_t name_count = static_cast<uint32_t>(
      std::count_if(exports.begin(), exports.end(), [](const ExportSpec& e) { return !e.name.empty(); }));
  // The export directory takes 40 bytes. It is followed by 4 bytes per function, 4 per name and 2
  // per name. For ThreeExports that gives the address table at 0x28, the names at 0x34, the
  // ordinals at 0x3c and 64 fixed bytes.
  const uint32_t addresses = 40;
  const uint32_t names = addresses + 4 * function_count;
  const uint32_t ordinals = names + 4 * name_count;
  std::vector<uint8_t> bytes(ordinals + 2 * name_count);
  // Offset 16 is the ordinal base.
  PutU32(bytes, 16, ordinal_base);
  PutU32(bytes, kExportFunctionCountField, function_count);
  PutU32(bytes, kExportNameCountField, name_count);
  PutU32(bytes, kExportAddressTableField, rva + addresses);
  PutU32(bytes, kExportNameTableField, rva + names);
  PutU32(bytes, kExportOrdinalTableField, rva + ordinals);
  uint32_t named = 0;
  // Strings are appended as they are met, so each pointer is rva plus the current size. For
  // ThreeExports, "Alpha" lands at 0x1040, "Gamma" at 0x1046 and the forwarder "OTHER.Delta" at
  // 0x104c. The name table keeps the input order of the named exports, and each ordinal entry
  // holds the export's index in the input.
  for (uint32_t i = 0; i < function_count; ++i) {
    if (!exports[i].name.empty()) {
      PutU16(bytes, ordinals + 2 * named, static_cast<uint16_t>(i));
      PutU32(bytes, names + 4 * named++, rva + static_cast<uint32_t>(bytes.size()));
      AppendCString(bytes, exports[i].name);
    }
    PutU32(bytes, addresses + 4 * i,
           exports[i].forwarder.empty() ? exports[i].rva : rva + static_cast<uint32_t>(bytes.size()));
    if (!exports[i].forwarder.empty()) AppendCString(bytes, exports[i].forwarder);
  }
  return bytes;
}

std::vector<uint8_t> ImportSection(uint32_t rva, const std::vector<ImportSpec>& modules) {
  // The buffer holds one 20-byte descriptor per module plus an all-zero descriptor that ends the
  // list.
  std::vector<uint8_t> bytes(20 * (modules.size() + 1));
  for (size_t m = 0; m < modules.size(); ++m) {
    const uint32_t lookup_table = rva + static_cast<uint32_t>(bytes.size());
    // Fields 0 and 16 of the descriptor, the lookup table and the address table, both get the same
    // table.
    PutU32(bytes, 20 * m, lookup_table);
    PutU32(bytes, 20 * m + 16, lookup_table);
    const size_t table_offset = bytes.size();
    // The table gets one 4-byte entry per function plus a zero entry that ends it. For TwoModules,
    // KERNEL32's table starts at 0x103c and takes 12 bytes.
    bytes.resize(bytes.size() + 4 * (modules[m].functions.size() + 1));
    for (size_t f = 0; f < modules[m].functions.size(); ++f) {
      if (const auto* ordinal = std::get_if<uint16_t>(&modules[m].functions[f])) {
        // The high bit marks an import by ordinal, with the ordinal in the low 16 bits.
        PutU32(bytes, table_offset + 4 * f, 0x80000000u | *ordinal);
        continue;
      }
      PutU32(bytes, table_offset + 4 * f, rva + static_cast<uint32_t>(bytes.size()));
      // The hint is the function's index in the module's list. It is followed by the name, padded
      // to an even length so the next hint is 2-aligned.
      AppendU16(bytes, static_cast<uint16_t>(f));
      AppendCString(bytes, std::get<std::string>(modules[m].functions[f]));
      AlignTo(bytes, 2);
    }
    // Field 12 holds the module name RVA. The name goes after that module's hint and name entries.
    PutU32(bytes, 20 * m + 12, rva + static_cast<uint32_t>(bytes.size()));
    AppendCString(bytes, modules[m].module);
  }
  return bytes;
}

namespace {

struct NameGroup {
  ResourceKey name;
  // Points into the resources vector passed to GroupResources, so it stays valid only while that
  // vector lives.
  std::vector<const ResourceSpec*> languages;
};

struct TypeGroup {
  ResourceKey type;
  std::vector<NameGroup> names;
};

// The resources grouped by type, then name, in the order they were given.
std::vector<TypeGroup> GroupResources(const std::vector<ResourceSpec>& resources) {
  std::vector<TypeGroup> types;
  for (const ResourceSpec& resource : resources) {
    auto type = std::find_if(types.begin(), types.end(), [&](const TypeGroup& g) { return g.type == resource.type; });
    if (type == types.end()) type = types.insert(types.end(), TypeGroup{resource.type, {}});
    auto name = std::find_if(type->names.begin(), type->names.end(),
                             [&](const NameGroup& g) { return g.name == resource.name; });
    if (name == type->names.end()) name = type->names.insert(type->names.end(), NameGroup{resource.name, {}});
    name->languages.push_back(&resource);
  }
  return types;
}

// A resource directory has a 16-byte header and then 8 bytes per entry.
uint32_t DirectorySize(size_t entries) { return 16 + 8 * static_cast<uint32_t>(entries); }

struct TreeEntry {
  ResourceKey key;
  // For a leaf, the target is the data entry's offset without the high bit.
  uint32_t target = 0;  // with the high bit set for a subdirectory
};

// Writes directories into `tree` and their names into `strings`, which go
// right after the tree's fixed part, at `strings_offset`.
struct TreeWriter {
  std::vector<uint8_t> tree;
  std::vector<uint8_t> strings;
  uint32_t strings_offset = 0;

  // Only the entry count is written, at offset 14 of the header; the other header fields stay
  // zero. Each entry is a key followed by its target.
  void Directory(uint32_t offset, const std::vector<TreeEntry>& entries) {
    PutU16(tree, offset + 14, static_cast<uint16_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      PutKey(offset + 16 + 8 * i, entries[i].key);
      PutU32(tree, offset + 16 + 8 * i + 4, entries[i].target);
    }
  }

  void PutKey(size_t field, const ResourceKey& key) {
    // A numeric key is written as it is.
    if (!key.is_name()) return PutU32(tree, field, key.id());
    // A named key becomes the high bit plus the string's offset in the section. The string is a
    // 16-bit length followed by each byte widened to 16 bits. The cast to uint8_t keeps bytes of
    // 0x80 and above from sign-extending.
    PutU32(tree, field, 0x80000000u | (strings_offset + static_cast<uint32_t>(strings.size())));
    AppendU16(strings, static_cast<uint16_t>(key.name().size()));
    for (char c : key.name()) AppendU16(strings, static_cast<uint8_t>(c));
  }
};

}  // namespace

std::vector<uint8_t> ResourceSection(uint32_t rva, const std::vector<ResourceSpec>& resources) {
  const std::vector<TypeGroup> types = GroupResources(resources);
  // Directories breadth first (the root, one per type, one per name), then
  // one data entry per resource.
  uint32_t end = DirectorySize(types.size());
  std::vector<uint32_t> type_directories;
  for (const TypeGroup& type : types)
    type_directories.push_back(std::exchange(end, end + DirectorySize(type.names.size())));
  std::vector<std::vector<uint32_t>> name_directories;
  for (const TypeGroup& type : types) {
    name_directories.emplace_back();
    for (const NameGroup& name : type.names) {
      name_directories.back().push_back(std::exchange(end, end + DirectorySize(name.languages.size())));
    }
  }
  // The buffer holds the directories plus one 16-byte data entry per resource. The strings come
  // straight after, so their base is the same sum.
  TreeWriter writer{.tree = std::vector<uint8_t>(end + 16 * resources.size()),
                    .strings = {},
                    .strings_offset = end + 16 * static_cast<uint32_t>(resources.size())};
  std::vector<std::pair<uint32_t, const ResourceSpec*>> leaves;  // data entry and resource

  std::vector<TreeEntry> root;
  for (size_t t = 0; t < types.size(); ++t) {
    root.push_back({types[t].type, 0x80000000u | type_directories[t]});
    std::vector<TreeEntry> names;
    for (size_t n = 0; n < types[t].names.size(); ++n) {
      names.push_back({types[t].names[n].name, 0x80000000u | name_directories[t][n]});
      std::vector<TreeEntry> languages;
      for (const ResourceSpec* resource : types[t].names[n].languages) {
        // end now points just past the directories and advances by 16 per leaf, so the data
        // entries come in grouping order.
        languages.push_back({resource->language, end});
        leaves.emplace_back(std::exchange(end, end + 16), resource);
      }
      writer.Directory(name_directories[t][n], languages);
    }
    writer.Directory(type_directories[t], names);
  }
  // The root goes in last but at offset 0; writing order does not matter because every offset was
  // computed beforehand.
  writer.Directory(0, root);

  std::vector<uint8_t> tree = std::move(writer.tree);
  // Appending the strings here puts them at strings_offset, where PutKey said they would be.
  tree.insert(tree.end(), writer.strings.begin(), writer.strings.end());
  for (const auto& [data_entry, resource] : leaves) {
    // Each resource's data starts on an 8-byte boundary. Its data entry gets the data's RVA at +0
    // and its length at +4.
    AlignTo(tree, 8);
    PutU32(tree, data_entry, rva + static_cast<uint32_t>(tree.size()));
    PutU32(tree, data_entry + 4, static_cast<uint32_t>(resource->data.size()));
    tree.insert(tree.end(), resource->data.begin(), resource->data.end());
  }
  return tree;
}

// A block is its page RVA and its total size, 8 plus 2 per entry, then the entries. No padding is
// added, so an odd entry count leaves a size that is not a multiple of 4.
std::vector<uint8_t> RelocationBlock(uint32_t page, const std::vector<uint16_t>& entries) {
  std::vector<uint8_t> block;
  AppendU32(block, page);
  AppendU32(block, static_cast<uint32_t>(8 + 2 * entries.size()));
  for (uint16_t entry : entries) AppendU16(block, entry);
  return block;
}

}  // namespace host::pe_test
