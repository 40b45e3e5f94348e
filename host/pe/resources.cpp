/*
 * ReadResources walks a three-level tree: type directories, then a name directory under each type,
 * then a language directory under each name, whose entries point to 16-byte data entries. Every
 * offset inside the tree is relative to the tree's RVA. That RVA is kept in a Walk together with
 * the image, one ReadBudget and the output vector, and each level takes the Walk by reference.
 * ReadDirectory reads a header and all its 8-byte entries, and ReadEntry splits each entry's
 * high-bit flags, calling ReadNameKey for string names. Each level passes down the offsets of the
 * directories above it so that CheckNoLoop can refuse a target already on the path. ReadLeaf
 * checks the data range and appends one Resource, which keeps the output in tree order.
 */
#include "host/pe/resources.h"

#include <algorithm>
#include <string>

#include "host/pe/byte_reader.h"
#include "host/pe/read_budget.h"
#include "host/pe/utf16.h"

namespace host {
namespace {

// The header's 16-bit counts of named and id entries sit at offsets 12 and 14.
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
// The high bit of an entry's name marks a string; of its target, a subdirectory.
constexpr uint32_t kHighBit = 0x80000000;

struct DirectoryEntry {
  ResourceKey key;
  bool is_directory = false;
  // The target is stored with the high bit already cleared, so it is a plain offset whether it
  // names a directory or a data entry.
  uint32_t target = 0;  // offset from the start of the tree
};

// What every level of the walk shares.
struct Walk {
  std::span<const uint8_t> image;
  uint32_t tree_rva = 0;
  // A single budget spans all levels, so entries that share bytes keep adding to one total.
  ReadBudget budget;
  std::vector<Resource> resources;
};

// A string key: a 16-bit count of UTF-16 units, then the units.
Result<ResourceKey> ReadNameKey(Walk& walk, uint32_t offset, const std::string& label) {
  // The 64-bit sum keeps tree_rva + offset from wrapping.
  const uint64_t rva = uint64_t{walk.tree_rva} + offset;
  auto length = Slice(walk.image, rva, 2, label + ": name length", "the image");
  if (!length) return length.error();
  // The count is in UTF-16 units: a length of 5 reads 10 bytes starting at rva + 2.
  auto units = Slice(walk.image, rva + 2, uint64_t{LoadU16(*length, 0)} * 2, label + ": name", "the image");
  if (!units) return units.error();
  if (auto status = walk.budget.Spend(2 + units->size()); !status) return status.error();
  auto name = Utf16ToUtf8(*units, label + ": name");
  if (!name) return name.error();
  return ResourceKey(std::move(*name));
}

Result<DirectoryEntry> ReadEntry(Walk& walk, std::span<const uint8_t> entry, const std::string& label) {
  const uint32_t name = LoadU32(entry, 0);
  const uint32_t target = LoadU32(entry, 4);
  // The key starts as the raw id and is replaced only when the high bit marks a string.
  DirectoryEntry result{
      .key = ResourceKey(name), .is_directory = (target & kHighBit) != 0, .target = target & ~kHighBit};
  if (name & kHighBit) {
    auto key = ReadNameKey(walk, name & ~kHighBit, label);
    if (!key) return key.error();
    result.key = std::move(*key);
  }
  return result;
}

Result<std::vector<DirectoryEntry>> ReadDirectory(Walk& walk, uint32_t offset, const std::string& label) {
  const uint64_t rva = uint64_t{walk.tree_rva} + offset;
  auto header = Slice(walk.image, rva, kDirectoryHeaderSize, label + ": directory", "the image");
  if (!header) return header.error();
  // Named entries come first and id entries follow in one run, so both counts are added; at most
  // 131070 entries, whose byte size cannot overflow 64 bits.
  const uint64_t count = uint64_t{LoadU16(*header, 12)} + LoadU16(*header, 14);
  auto entries = Slice(walk.image, rva + kDirectoryHeaderSize, count * kDirectoryEntrySize,
                       label + ": directory entries", "the image");
  if (!entries) return entries.error();
  // The header and entries are charged here, and string names separately in ReadNameKey.
  if (auto status = walk.budget.Spend(kDirectoryHeaderSize + entries->size()); !status) return status.error();
  std::vector<DirectoryEntry> result;
  for (size_t i = 0; i < count; ++i) {
    auto entry = ReadEntry(walk, entries->subspan(i * kDirectoryEntrySize, kDirectoryEntrySize), label);
    if (!entry) return entry.error();
    result.push_back(std::move(*entry));
  }
  return result;
}

// The tree may only descend: a directory that is already on the path to
// this entry would make the walk go round for ever.
Status CheckNoLoop(const DirectoryEntry& entry, std::span<const uint32_t> path, const std::string& label) {
  // Only directories descend, so a data entry never needs this check.
  if (entry.is_directory && std::find(path.begin(), path.end(), entry.target) != path.end()) {
    return Error{label + ": directory at " + Hex(entry.target) +
                 " is already on the path from the root; the tree loops"};
  }
  return Ok();
}

Status CheckDirectory(const DirectoryEntry& entry, std::span<const uint32_t> path, const std::string& label) {
  if (auto status = CheckNoLoop(entry, path, label); !status) return status;
  if (!entry.is_directory) return Error{label + ": a data entry stands where a directory belongs"};
  return Ok();
}

Status ReadLeaf(Walk& walk, const DirectoryEntry& entry, const ResourceKey& type, const ResourceKey& name,
                const std::string& label) {
  // Resource::language is an integer, so a string key has no place to go.
  if (entry.key.is_name()) return Error{label + ": a language is named, not numbered"};
  auto data_entry =
      Slice(walk.image, uint64_t{walk.tree_rva} + entry.target, kDataEntrySize, label + ": data entry", "the image");
  if (!data_entry) return data_entry.error();
  if (auto status = walk.budget.Spend(kDataEntrySize); !status) return status;
  // The data entry holds an image RVA at 0, a size at 4 and a code page at 8; this data RVA,
  // unlike the tree offsets, is not relative to tree_rva.
  const Resource resource{.type = type,
                          .name = name,
                          .language = entry.key.id(),
                          .code_page = LoadU32(*data_entry, 8),
                          .data_rva = LoadU32(*data_entry, 0),
                          .size = LoadU32(*data_entry, 4)};
  // The data is checked to lie in the image but is not copied; ResourceBytes slices it later.
  if (auto data = Slice(walk.image, resource.data_rva, resource.size, label + ": data", "the image"); !data) {
    return data.error();
  }
  walk.resources.push_back(resource);
  return Ok();
}

Status ReadLanguages(Walk& walk, const ResourceKey& type, const DirectoryEntry& name, std::span<const uint32_t, 2> path,
                     const std::string& label) {
  auto languages = ReadDirectory(walk, name.target, label);
  if (!languages) return languages.error();
  // These are the offsets of the root (0), the type directory and the name directory above this
  // language directory.
  const uint32_t full_path[] = {path[0], path[1], name.target};
  for (const DirectoryEntry& language : *languages) {
    const std::string leaf_label = label + "/" + language.key.ToString();
    if (auto status = CheckNoLoop(language, full_path, leaf_label); !status) return status;
    // Only data entries are allowed at the language level.
    if (language.is_directory) return Error{leaf_label + ": a directory below the language level nests too deep"};
    if (auto status = ReadLeaf(walk, language, type, name.key, leaf_label); !status) return status;
  }
  return Ok();
}

Status ReadNames(Walk& walk, const DirectoryEntry& type, const std::string& label) {
  auto names = ReadDirectory(walk, type.target, label);
  if (!names) return names.error();
  // Names are checked against the root and their type directory.
  const uint32_t path[] = {0, type.target};
  for (const DirectoryEntry& name : *names) {
    const std::string name_label = label + "/" + name.key.ToString();
    if (auto status = CheckDirectory(name, path, name_label); !status) return status;
    if (auto status = ReadLanguages(walk, type.key, name, path, name_label); !status) return status;
  }
  return Ok();
}

}  // namespace

Result<std::vector<Resource>> ReadResources(std::span<const uint8_t> image, DataDirectory directory,
                                            uint64_t file_size) {
  if (!directory.present()) return std::vector<Resource>{};
  Walk walk{
      .image = image, .tree_rva = directory.rva, .budget = ReadBudget("resource tree", file_size), .resources = {}};
  auto types = ReadDirectory(walk, 0, "resource root");
  if (!types) return types.error();
  // The root at offset 0 is the only directory above the types.
  const uint32_t path[] = {0};
  for (const DirectoryEntry& type : *types) {
    const std::string label = "resource " + type.key.ToString();
    if (auto status = CheckDirectory(type, path, label); !status) return status.error();
    if (auto status = ReadNames(walk, type, label); !status) return status.error();
  }
  return std::move(walk.resources);
}

}  // namespace host
