/*
 * Turns a version resource block into VersionInfo by walking its tree of nodes with
 * ReadVersionNode and ReadVersionChildren. The root's value gives the fixed file information, and
 * each child of the root is sent by its key to the StringFileInfo or VarFileInfo reader, which
 * each go one or two levels deeper. All readers append into the one VersionInfo passed down, so
 * tables and translations keep the block's stored order. The first error at any level is returned
 * unchanged, and no partial result is returned.
 */
#include "host/pe/version_info.h"

#include "host/pe/byte_reader.h"
#include "host/pe/utf16.h"
#include "host/pe/version_node.h"

namespace host {
namespace {

// Thirteen 4-byte fields, one for each member of FixedFileInfo.
constexpr size_t kFixedFileInfoSize = 52;

std::string Label(const VersionNode& node) { return "version block: \"" + node.key + "\" at " + Hex(node.offset); }

Result<FixedFileInfo> ReadFixedFileInfo(const VersionNode& root) {
  if (root.value.size() != kFixedFileInfoSize) {
    return Error{Label(root) + ": fixed file information is " + Hex(root.value.size()) + " bytes, not " +
                 Hex(kFixedFileInfoSize)};
  }
  // Field i is the little-endian word at byte 4*i. The size check above keeps field 12 (bytes 48
  // to 51) inside the value.
  const auto field = [&](size_t index) { return LoadU32(root.value, 4 * index); };
  // The fields are assigned by position, so this order must match the declaration order of
  // FixedFileInfo.
  const FixedFileInfo fixed{field(0), field(1), field(2), field(3),  field(4),  field(5), field(6),
                            field(7), field(8), field(9), field(10), field(11), field(12)};
  if (fixed.signature != kFixedFileInfoSignature) {
    return Error{Label(root) + ": fixed file information signature " + Hex(fixed.signature) + " is not 0xfeef04bd"};
  }
  return fixed;
}

// A string's value is stored with its terminating zero, which is not text.
Result<VersionString> ReadString(const VersionNode& node) {
  // A value with no zero is taken whole, and anything stored after the first zero is dropped.
  const auto zero = FindUtf16Zero(node.value);
  // For "1.0" stored as 8 bytes (3 units plus the zero), the zero is at offset 6, so only the
  // first 6 bytes are converted. The node's type is not checked here.
  auto value = Utf16ToUtf8(node.value.first(zero.value_or(node.value.size())), Label(node) + ": value");
  if (!value) return value.error();
  return VersionString{node.key, std::move(*value)};
}

// The table's own key is kept as text, and each child is read as one string.
Result<StringTable> ReadStringTable(std::span<const uint8_t> block, const VersionNode& node) {
  auto children = ReadVersionChildren(block, node);
  if (!children) return children.error();
  StringTable table{.key = node.key, .strings = {}};
  for (const VersionNode& child : *children) {
    auto string = ReadString(child);
    if (!string) return string.error();
    table.strings.push_back(std::move(*string));
  }
  return table;
}

// Every child of StringFileInfo is read as a string table, whatever its key is.
Status ReadStringFileInfo(std::span<const uint8_t> block, const VersionNode& node, VersionInfo& info) {
  auto children = ReadVersionChildren(block, node);
  if (!children) return children.error();
  for (const VersionNode& child : *children) {
    auto table = ReadStringTable(block, child);
    if (!table) return table.error();
    info.string_tables.push_back(std::move(*table));
  }
  return Ok();
}

Status ReadVarFileInfo(std::span<const uint8_t> block, const VersionNode& node, VersionInfo& info) {
  auto children = ReadVersionChildren(block, node);
  if (!children) return children.error();
  for (const VersionNode& child : *children) {
    // Any variable other than "Translation" fails the whole parse.
    if (child.key != "Translation") return Error{Label(child) + ": unknown variable"};
    if (child.value.size() % 4 != 0) {
      return Error{Label(child) + ": value of " + Hex(child.value.size()) +
                   " bytes is not whole language and code page pairs"};
    }
    // Each 4-byte pair holds the language in its first two bytes and the code page in the next
    // two. For example, 09 04 B0 04 gives language 0x0409 and code page 0x04B0.
    for (size_t offset = 0; offset < child.value.size(); offset += 4) {
      info.translations.push_back({LoadU16(child.value, offset), LoadU16(child.value, offset + 2)});
    }
  }
  return Ok();
}

// A repeated StringFileInfo or VarFileInfo child adds to what is already in `info` rather than
// replacing it.
Status ReadChild(std::span<const uint8_t> block, const VersionNode& child, VersionInfo& info) {
  if (child.key == "StringFileInfo") return ReadStringFileInfo(block, child, info);
  if (child.key == "VarFileInfo") return ReadVarFileInfo(block, child, info);
  return Error{Label(child) + ": unknown block"};
}

}  // namespace

Result<VersionInfo> ParseVersionInfo(std::span<const uint8_t> block) {
  // The root may span the whole block, and its own length then bounds every node below it.
  auto root = ReadVersionNode(block, 0, block.size());
  if (!root) return root.error();
  // The key is checked before the fixed file information, so a block of another kind fails with
  // its key named.
  if (root->key != "VS_VERSION_INFO") return Error{Label(*root) + ": key is not \"VS_VERSION_INFO\""};
  VersionInfo info;
  auto fixed = ReadFixedFileInfo(*root);
  if (!fixed) return fixed.error();
  info.fixed = *fixed;
  auto children = ReadVersionChildren(block, *root);
  if (!children) return children.error();
  for (const VersionNode& child : *children) {
    if (auto status = ReadChild(block, child, info); !status) return status.error();
  }
  return info;
}

}  // namespace host
