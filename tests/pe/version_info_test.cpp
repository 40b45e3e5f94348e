/*
 * Checks ParseVersionInfo against version blocks built here in the stored form: each node has a
 * length, a value length and a type, then a zero-ended UTF-16 key, then its value and children on
 * 4-byte boundaries. A good block yields its fixed file information, its string tables with
 * strings in stored order converted to UTF-8, and its language and code page pairs. Each broken
 * block must be refused with a message that names the node's offset or key.
 */
#include "host/pe/version_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "tests/pe/error_of.h"
#include "tests/pe/pe_builder.h"

namespace host::pe_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<uint8_t> Utf16(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) AppendU16(bytes, unit);
  return bytes;
}

// A node of a version block; Serialize computes its lengths.
struct Node {
  std::u16string key;
  // Type 1 marks a text value, whose length counts UTF-16 units; type 0 marks a binary value,
  // counted in bytes.
  uint16_t type = 1;
  std::vector<uint8_t> value;
  std::vector<Node> children;
};

std::vector<uint8_t> Serialize(const Node& node) {
  std::vector<uint8_t> bytes(6);
  // For text the stored length is in 2-byte units: "Maker" plus its terminator is 12 bytes, stored
  // as 6.
  PutU16(bytes, 2, static_cast<uint16_t>(node.type == 1 ? node.value.size() / 2 : node.value.size()));
  PutU16(bytes, 4, node.type);
  const std::vector<uint8_t> key = Utf16(node.key);
  bytes.insert(bytes.end(), key.begin(), key.end());
  AppendU16(bytes, 0);
  // The header and key are padded to a 4-byte boundary before the value, and each child starts on
  // such a boundary too.
  AlignTo(bytes, 4);
  bytes.insert(bytes.end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children) {
    AlignTo(bytes, 4);
    const std::vector<uint8_t> child_bytes = Serialize(child);
    bytes.insert(bytes.end(), child_bytes.begin(), child_bytes.end());
  }
  // Written last, the length covers the header, key, value and all children, with no padding after
  // the last child.
  PutU16(bytes, 0, static_cast<uint16_t>(bytes.size()));
  return bytes;
}

Node String(std::u16string key, std::u16string_view value) {
  std::vector<uint8_t> stored = Utf16(value);
  // An empty value gets no terminator, so its stored value length is 0.
  if (!value.empty()) AppendU16(stored, 0);
  return {.key = std::move(key), .type = 1, .value = stored, .children = {}};
}

std::vector<uint8_t> FixedFileInfoBytes() {
  std::vector<uint8_t> bytes;
  // Thirteen 32-bit fields, 0x34 bytes, with the signature first.
  for (uint32_t field :
       {0xFEEF04BDu, 0x00010000u, 0x00010002u, 3u, 0x00040005u, 6u, 0x3Fu, 0u, 0x00010004u, 2u, 0u, 7u, 8u}) {
    AppendU32(bytes, field);
  }
  return bytes;
}

std::vector<uint8_t> VersionBlock() {
  // The Translation value holds two little-endian pairs, 0x0409/0x04B0 and 0x0407/0x04E4.
  // ProductName ends with a character outside the basic plane, stored as a surrogate pair.
  return Serialize({.key = u"VS_VERSION_INFO",
                    .type = 0,
                    .value = FixedFileInfoBytes(),
                    .children = {{.key = u"StringFileInfo",
                                  .children = {{.key = u"040904b0",
                                                .children = {String(u"Comments", u""), String(u"CompanyName", u"Maker"),
                                                             String(u"ProductName", u"Gauge 90\u00b0 \U0001F6E9")}}}},
                                 {.key = u"VarFileInfo",
                                  .children = {{.key = u"Translation",
                                                .type = 0,
                                                .value = {0x09, 0x04, 0xB0, 0x04, 0x07, 0x04, 0xE4, 0x04}}}}}});
}

// Where the node with that key starts in a block.
size_t NodeAt(const std::vector<uint8_t>& block, std::u16string_view key) {
  const std::vector<uint8_t> pattern = Utf16(key);
  const auto found = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
  EXPECT_NE(found, block.end());
  // Takes the first place the key's bytes occur and steps back over the 6-byte header.
  return static_cast<size_t>(found - block.begin()) - 6;
}

TEST(VersionInfo, ReadsFixedInformationStringsInStoredOrderAndTranslations) {
  auto info = ParseVersionInfo(VersionBlock());
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info->fixed,
            (FixedFileInfo{0xFEEF04BD, 0x00010000, 0x00010002, 3, 0x00040005, 6, 0x3F, 0, 0x00010004, 2, 0, 7, 8}));
  ASSERT_EQ(info->string_tables.size(), 1u);
  EXPECT_EQ(info->string_tables[0].key, "040904b0");
  const auto& strings = info->string_tables[0].strings;
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0].key, "Comments");
  EXPECT_EQ(strings[0].value, "");
  EXPECT_EQ(strings[1].key, "CompanyName");
  EXPECT_EQ(strings[1].value, "Maker");
  // U+00B0 becomes two UTF-8 bytes and the surrogate pair one four-byte sequence.
  EXPECT_EQ(strings[2].value, "Gauge 90\xC2\xB0 \xF0\x9F\x9B\xA9");
  ASSERT_EQ(info->translations.size(), 2u);
  EXPECT_EQ(info->translations[1].language, 0x0407);
  EXPECT_EQ(info->translations[1].code_page, 0x04E4);
}

TEST(VersionInfo, RefusesLengthsThatLieAndStrangeNodesNamingWhere) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> breaks;
    const char* error;
  };
  // The good block is 0x160 bytes. The root's value starts at 0x28: the 6-byte header and 32 key
  // bytes end at 38, padded to 40. CompanyName's value starts 32 bytes into its node (6 + 22 + 2 =
  // 30, padded to 32), where the lone-surrogate case writes 0xD800.
  const Case cases[] = {
      {"block longer than its bytes", [](auto& b) { PutU16(b, 0, static_cast<uint16_t>(b.size() + 4)); },
       "version block: node at 0x0: length 0x164 runs past the end of its parent at 0x160"},
      {"root shorter than a header", [](auto& b) { PutU16(b, 0, 4); },
       "node at 0x0: length 0x4 is shorter than the node's 6-byte header"},
      {"child of length 0", [](auto& b) { PutU16(b, NodeAt(b, u"StringFileInfo"), 0); },
       "node at 0x5c: length 0x0 is shorter than the node's 6-byte header"},
      {"child longer than its parent", [](auto& b) { PutU16(b, NodeAt(b, u"040904b0"), 0x300); },
       "node at 0x80: length 0x300 runs past the end of its parent at 0x116"},
      {"key without an end", [](auto& b) { b.resize(30), PutU16(b, 0, 30); },
       "node at 0x0: key has no end inside the node's 0x1e bytes"},
      {"fixed information too short", [](auto& b) { PutU16(b, 2, 40); },
       "\"VS_VERSION_INFO\" at 0x0: fixed file information is 0x28 bytes, not 0x34"},
      {"fixed information past the node", [](auto& b) { PutU16(b, 2, 0x400); },
       "node at 0x0 \"VS_VERSION_INFO\": value 0x28+0x400 runs past the end of the node at 0x160"},
      {"wrong signature", [](auto& b) { PutU32(b, 40, 0xFEEF04BC); },
       "fixed file information signature 0xfeef04bc is not 0xfeef04bd"},
      {"another root key", [](auto& b) { b[6] = 'W'; }, "\"WS_VERSION_INFO\" at 0x0: key is not \"VS_VERSION_INFO\""},
      {"string value past its node", [](auto& b) { PutU16(b, NodeAt(b, u"CompanyName") + 2, 0x100); },
       "node at 0xb0 \"CompanyName\": value 0xd0+0x200 runs past the end of the node at 0xdc"},
      {"half a translation", [](auto& b) { PutU16(b, NodeAt(b, u"Translation") + 2, 6); },
       "\"Translation\" at 0x138: value of 0x6 bytes is not whole language and code page pairs"},
      {"unknown block", [](auto& b) { b[NodeAt(b, u"VarFileInfo") + 6] = 'W'; },
       "\"WarFileInfo\" at 0x118: unknown block"},
      {"unknown type", [](auto& b) { PutU16(b, NodeAt(b, u"CompanyName") + 4, 2); },
       "\"CompanyName\": type 2 is neither 0 nor 1"},
      {"lone surrogate", [](auto& b) { PutU16(b, NodeAt(b, u"CompanyName") + 32, 0xD800); },
       "\"CompanyName\" at 0xb0: value: unit 0 is a surrogate without its partner"},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.what);
    // Each case breaks a fresh block.
    std::vector<uint8_t> block = VersionBlock();
    broken.breaks(block);
    EXPECT_THAT(ErrorOf(ParseVersionInfo(block)), HasSubstr(broken.error));
  }
}

}  // namespace
}  // namespace host::pe_test
