/*
 * Reads one node of a version block and lists the children of a node, checking every length
 * against the node's parent so that no span reaches past the block. ReadVersionNode validates the
 * header's length, then finds the key, the value and the first child, each placed by 4-byte
 * alignment. ReadVersionChildren calls it repeatedly, starting at the parent's children_offset,
 * and moves each time to the next aligned offset until it reaches the parent's end. Every span
 * returned points into `block`.
 */
#include "host/pe/version_node.h"

#include <algorithm>

#include "host/pe/byte_reader.h"
#include "host/pe/utf16.h"

namespace host {
namespace {

constexpr uint64_t kHeaderSize = 6;  // length, value length, type

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
uint64_t AlignTo4(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

std::string Label(uint64_t offset) { return "version block: node at " + Hex(offset); }

// The node's bytes, once its length is known to fit its header and its parent.
Result<std::span<const uint8_t>> ReadNodeBytes(std::span<const uint8_t> block, uint64_t offset, uint64_t limit) {
  // Clamping to the block's size means a parent end that claims to lie past the block cannot let a
  // node read beyond it.
  limit = std::min<uint64_t>(limit, block.size());
  auto header = Slice(block.first(limit), offset, kHeaderSize, Label(offset) + ": header", "its parent");
  if (!header) return header.error();
  const uint16_t length = LoadU16(*header, 0);
  // A length below 6 would leave the header outside the node. In ReadVersionChildren a length of 0
  // would also stop the walk from ever moving on.
  if (length < kHeaderSize) {
    return Error{Label(offset) + ": length " + Hex(length) + " is shorter than the node's 6-byte header"};
  }
  if (!FitsInside(offset, length, limit)) {
    return Error{Label(offset) + ": length " + Hex(length) + " runs past the end of its parent at " + Hex(limit)};
  }
  return block.subspan(offset, length);
}

}  // namespace

Result<VersionNode> ReadVersionNode(std::span<const uint8_t> block, uint64_t offset, uint64_t limit) {
  auto bytes = ReadNodeBytes(block, offset, limit);
  if (!bytes) return bytes.error();
  // The type is the third 16-bit word of the header.
  VersionNode node{.offset = offset, .end = offset + bytes->size(), .type = LoadU16(*bytes, 4)};
  // The key starts right after the 6-byte header. key_size is its length in bytes, not counting
  // the zero.
  const auto key_size = FindUtf16Zero(bytes->subspan(kHeaderSize));
  if (!key_size) return Error{Label(offset) + ": key has no end inside the node's " + Hex(bytes->size()) + " bytes"};
  auto key = Utf16ToUtf8(bytes->subspan(kHeaderSize, *key_size), Label(offset) + ": key");
  if (!key) return key.error();
  node.key = std::move(*key);

  // The type is checked before it is used to scale the value length.
  if (node.type > 1)
    return Error{Label(offset) + " \"" + node.key + "\": type " + std::to_string(node.type) + " is neither 0 nor 1"};
  // For type 1 the stored value length counts UTF-16 units, so it is doubled into bytes: 4 units
  // become 8 bytes.
  const uint64_t value_size = uint64_t{LoadU16(*bytes, 2)} * (node.type == 1 ? 2 : 1);
  // The value starts at the first 4-byte boundary after the key's zero. For a node at 0x28 with a
  // 14-byte key, 0x28 + 6 + 14 + 2 = 0x3E, so the value starts at 0x40.
  const uint64_t value_offset = AlignTo4(offset + kHeaderSize + *key_size + 2);
  // An empty value is accepted even when its aligned offset lies past the node's end.
  if (value_size != 0 && !FitsInside(value_offset, value_size, node.end)) {
    return Error{Label(offset) + " \"" + node.key + "\": value " + Hex(value_offset) + "+" + Hex(value_size) +
                 " runs past the end of the node at " + Hex(node.end)};
  }
  if (value_size != 0) node.value = block.subspan(value_offset, value_size);
  // Clamping keeps children_offset at or below end, so a node with no room left for children gives
  // an empty list.
  node.children_offset = std::min(AlignTo4(value_offset + value_size), node.end);
  return node;
}

Result<std::vector<VersionNode>> ReadVersionChildren(std::span<const uint8_t> block, const VersionNode& parent) {
  std::vector<VersionNode> children;
  // Every node is at least 6 bytes long, so the walk always moves on.
  for (uint64_t offset = parent.children_offset; offset < parent.end;) {
    auto child = ReadVersionNode(block, offset, parent.end);
    if (!child) return child.error();
    // The next sibling starts at the next 4-byte boundary after this child. If the parent's end
    // falls inside that padding, the walk stops there.
    offset = AlignTo4(child->end);
    children.push_back(std::move(*child));
  }
  return children;
}

}  // namespace host
