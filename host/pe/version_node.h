// The node that a Win32 version block is built of: a 16-bit length, a 16-bit
// value length, a 16-bit type, a zero-terminated UTF-16 key, the value and the
// child nodes, each part starting on a 4-byte boundary of the block.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"

namespace host {

struct VersionNode {
  uint64_t offset = 0;  // in the block
  uint64_t end = 0;     // offset + the node's length
  std::string key;
  uint16_t type = 0;               // 1: text value, 0: binary value
  std::span<const uint8_t> value;  // text: 2 bytes per UTF-16 unit
  uint64_t children_offset = 0;    // the first child, if children_offset < end
};

// The node at `offset` of `block`, which must end by `limit` (its parent's
// end). A length shorter than the node's header or past `limit`, a key
// without an end, an unknown type and a value past the node's end are errors
// naming the node's offset.
Result<VersionNode> ReadVersionNode(std::span<const uint8_t> block, uint64_t offset, uint64_t limit);

// The child nodes of `parent`, in stored order.
Result<std::vector<VersionNode>> ReadVersionChildren(std::span<const uint8_t> block, const VersionNode& parent);

}  // namespace host
