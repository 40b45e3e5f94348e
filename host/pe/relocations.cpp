/*
 * ReadRelocationSites slices the directory out of the image and walks its blocks back to back.
 * ReadBlock checks each block's header and size and returns its bytes, and AppendBlockSites turns
 * the block's 16-bit entries into RVAs appended to one shared vector in file order. All range
 * checks happen during this walk. ApplyRelocations later takes those sites as given and adds a
 * delta to the 32-bit value at each one.
 */
#include "host/pe/relocations.h"

#include <string>

#include "host/pe/byte_reader.h"

namespace host {
namespace {

std::string BlockLabel(size_t index, uint64_t offset) {
  return "base relocation block " + std::to_string(index) + " at " + Hex(offset);
}

// The checked bytes of the block at `offset` of the directory.
Result<std::span<const uint8_t>> ReadBlock(std::span<const uint8_t> directory, size_t index, uint64_t offset) {
  auto header =
      Slice(directory, offset, pe::kRelocationBlockHeaderSize, BlockLabel(index, offset) + ": header", "the directory");
  if (!header) return header.error();
  // The header holds the page RVA at offset 0 and, at offset 4, the block size including the
  // header itself.
  const uint32_t size = LoadU32(*header, 4);
  // A size of at least 8 means the caller's offset always advances; a size of 0 would repeat the
  // same block for ever.
  if (size < pe::kRelocationBlockHeaderSize || size % 4 != 0) {
    return Error{BlockLabel(index, offset) + ": size " + Hex(size) + " is not a multiple of 4 of at least 8"};
  }
  // A size larger than the bytes left in the directory fails here.
  return Slice(directory, offset, size, BlockLabel(index, offset) + ": block", "the directory");
}

Status AppendBlockSites(std::span<const uint8_t> block, size_t index, uint64_t image_size,
                        std::vector<uint32_t>& sites) {
  const uint32_t page = LoadU32(block, 0);
  const std::string label = "base relocation block " + std::to_string(index) + " (page " + Hex(page) + ")";
  if (page >= image_size) {
    return Error{label + ": page lies outside the image (" + Hex(image_size) + " bytes)"};
  }
  // For example, a block of size 12 holds (12 - 8) / 2 = 2 entries.
  const size_t entry_count = (block.size() - pe::kRelocationBlockHeaderSize) / 2;
  for (size_t entry = 0; entry < entry_count; ++entry) {
    const uint16_t value = LoadU16(block, pe::kRelocationBlockHeaderSize + 2 * entry);
    const uint16_t type = value >> 12;
    // The top 4 bits give the type and the low 12 the offset within the page: page 0x3000 and
    // value 0x3A10 give type 3 at site 0x3A10.
    const uint64_t site = uint64_t{page} + (value & 0x0FFF);
    const std::string where = label + " entry " + std::to_string(entry);
    // ABSOLUTE entries are skipped before the type test, so padding never raises an error.
    if (type == pe::kRelocationAbsolute) continue;
    if (type != pe::kRelocationHighLow) {
      return Error{where + ": type " + std::to_string(type) + " is not supported (only 0 ABSOLUTE and 3 HIGHLOW)"};
    }
    // The whole 4-byte field must end within the image, and the 64-bit site cannot wrap.
    if (!FitsInside(site, 4, image_size)) {
      return Error{where + ": HIGHLOW field at " + Hex(site) + " runs past the end of the image (" + Hex(image_size) +
                   " bytes)"};
    }
    sites.push_back(static_cast<uint32_t>(site));
  }
  return Ok();
}

}  // namespace

Result<std::vector<uint32_t>> ReadRelocationSites(std::span<const uint8_t> image, DataDirectory directory) {
  std::vector<uint32_t> sites;
  if (!directory.present()) return sites;
  auto blocks = Slice(image, directory.rva, directory.size, "base relocation directory", "the image");
  if (!blocks) return blocks.error();
  size_t index = 0;
  // The block index counts up for labels, while the offset moves by each block's checked size.
  for (uint64_t offset = 0; offset < blocks->size(); ++index) {
    auto block = ReadBlock(*blocks, index, offset);
    if (!block) return block.error();
    if (auto status = AppendBlockSites(*block, index, image.size(), sites); !status) return status.error();
    offset += block->size();
  }
  return sites;
}

void ApplyRelocations(std::span<uint8_t> image, std::span<const uint32_t> sites, uint32_t delta) {
  // The addition wraps modulo 2^32, which is what makes a negative delta work.
  for (const uint32_t site : sites) StoreU32(image, site, LoadU32(image, site) + delta);
}

}  // namespace host
