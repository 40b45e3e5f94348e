/*
 * Checks how PeImage reads the base relocation directory of a built DLL and applies it in Map. A
 * valid image lists its HIGHLOW sites as image offsets, and mapping it at another base moves
 * exactly those 32-bit fields by that base's distance from the preferred one. Parse refuses broken
 * block lists with a message naming the block and entry. Map refuses bases that are not
 * page-aligned, that would run past 32 bits, or that differ from the preferred base when
 * relocations are stripped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/pe/byte_reader.h"
#include "host/pe/pe_image.h"
#include "tests/pe/error_of.h"
#include "tests/pe/pe_builder.h"

namespace host::pe_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint32_t kDataRva = 0x1000;
constexpr uint32_t kRelocRva = 0x2000;  // the image ends at 0x3000

// .data holds two addresses of itself, at 0x1010 and 0x1ffc (the last word
// of its page); the relocation blocks are the caller's.
std::vector<uint8_t> DllWithRelocations(const std::vector<uint8_t>& blocks, uint16_t characteristics = 0x2102) {
  // Filling with 0xAA means any stray write by Map shows up when the moved image is compared with
  // the one mapped at home.
  std::vector<uint8_t> data(0x1000, 0xAA);
  PutU32(data, 0x10, kPreferredBase + kDataRva);
  PutU32(data, 0xFFC, kPreferredBase + kDataRva + 0xFFC);
  // Directory 5 is the base relocation table, sized to the blocks exactly, so any trailing bytes
  // count as part of the directory.
  return PeBuilder()
      .AddSection({.name = ".data", .rva = kDataRva, .data = data})
      .AddSection({.name = ".reloc", .rva = kRelocRva, .data = blocks})
      .SetDirectory(5, kRelocRva, static_cast<uint32_t>(blocks.size()))
      .SetCharacteristics(characteristics)
      .Build();
}

// Both fields, with ABSOLUTE padding before, between and after them.
std::vector<uint8_t> ValidBlocks() {
  // 0x3010 is type 3 (HIGHLOW) at page offset 0x010, and 0x3FFC is type 3 at 0xFFC; an 8-byte
  // header plus six 2-byte entries makes the block 0x14 bytes, which the error offsets below
  // depend on.
  return RelocationBlock(kDataRva, {0x0000, 0x3010, 0x0000, 0x3FFC, 0x0000, 0x0000});
}

std::vector<uint8_t> Concatenate(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(Relocations, MovesEachHighLowFieldByTheDeltaAndNothingElse) {
  auto image = PeImage::Parse(DllWithRelocations(ValidBlocks()));
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_THAT(image->relocation_sites(), ElementsAre(0x1010u, 0x1FFCu));

  auto at_home = image->Map(kPreferredBase);
  ASSERT_TRUE(at_home.ok());
  // Upwards, and downwards with a delta that wraps round 2^32.
  for (const uint32_t base : {kPreferredBase + 0x00120000, 0x00400000u}) {
    SCOPED_TRACE(base);
    // kPreferredBase is 0x10000000, as the 0x10000800 message below shows, so base 0x00400000
    // gives a delta that wraps to 0xF0400000, and 0x10001000 plus that wraps to 0x00401000.
    auto moved = image->Map(base);
    ASSERT_TRUE(moved.ok()) << moved.error().message;
    EXPECT_EQ(LoadU32(*moved, 0x1010), base + kDataRva);
    EXPECT_EQ(LoadU32(*moved, 0x1FFC), base + kDataRva + 0xFFC);
    // Putting back only the two relocated fields must give the at-home image byte for byte, which
    // proves nothing else moved.
    std::vector<uint8_t> unmoved = *moved;
    StoreU32(unmoved, 0x1010, LoadU32(*at_home, 0x1010));
    StoreU32(unmoved, 0x1FFC, LoadU32(*at_home, 0x1FFC));
    EXPECT_EQ(unmoved, *at_home);
  }
}

TEST(Relocations, RefusesBadBlocksNamingBlockAndEntry) {
  struct Case {
    const char* what;
    std::vector<uint8_t> blocks;
    const char* error;
  };
  std::vector<uint8_t> odd_size = ValidBlocks();
  // Offset 4 of a block is its size field, which these cases overwrite.
  PutU32(odd_size, 4, 0x0A);
  std::vector<uint8_t> empty_block = ValidBlocks();
  PutU32(empty_block, 4, 0);
  std::vector<uint8_t> long_second = Concatenate(ValidBlocks(), RelocationBlock(kDataRva, {0, 0}));
  // The second block starts at 0x14 and claims 0x100 bytes, but the directory holds only 0x20
  // (0x14 plus a 0xC-byte two-entry block).
  PutU32(long_second, 0x14 + 4, 0x100);
  const Case cases[] = {
      {"size not a multiple of 4", odd_size,
       "base relocation block 0 at 0x0: size 0xa is not a multiple of 4 of at least 8"},
      {"size 0, which would never move on", empty_block,
       "block 0 at 0x0: size 0x0 is not a multiple of 4 of at least 8"},
      {"block past the directory", long_second,
       "base relocation block 1 at 0x14: block 0x14+0x100 runs past the end of the directory (0x20 bytes)"},
      {"a stray word after the blocks", Concatenate(ValidBlocks(), {0, 0, 0, 0}),
       "base relocation block 1 at 0x14: header 0x14+0x8 runs past the end of the directory (0x18 bytes)"},
      {"64-bit entry", RelocationBlock(kDataRva, {0x3010, 0xA020}),
       "base relocation block 0 (page 0x1000) entry 1: type 10 is not supported (only 0 ABSOLUTE and 3 HIGHLOW)"},
      {"page outside the image", RelocationBlock(0x5000, {0x3000, 0}),
       "base relocation block 0 (page 0x5000): page lies outside the image (0x3000 bytes)"},
      {"field across the end of the image", RelocationBlock(0x2000, {0x3FFE, 0}),
       "base relocation block 0 (page 0x2000) entry 0: HIGHLOW field at 0x2ffe runs past the end of the image (0x3000 "
       "bytes)"},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.what);
    EXPECT_THAT(ErrorOf(PeImage::Parse(DllWithRelocations(broken.blocks))), HasSubstr(broken.error));
  }
}

TEST(Relocations, MapRefusesBasesTheImageCannotTake) {
  auto image = PeImage::Parse(DllWithRelocations(ValidBlocks()));
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_THAT(ErrorOf(image->Map(kPreferredBase + 0x800)),
              HasSubstr("base 0x10000800 is not a multiple of the 4 KiB page"));
  EXPECT_THAT(ErrorOf(image->Map(0xFFFFE000)),
              HasSubstr("base 0xffffe000: the image (0x3000 bytes) would run past the 32-bit address space"));

  // 0x2103 adds bit 0 of the file characteristics, relocations stripped, to the default 0x2102.
  auto stripped = PeImage::Parse(DllWithRelocations(ValidBlocks(), 0x2103));
  ASSERT_TRUE(stripped.ok()) << stripped.error().message;
  EXPECT_TRUE(stripped->Map(kPreferredBase).ok());
  // A stripped image can be mapped only at its preferred base, where nothing has to move.
  EXPECT_THAT(ErrorOf(stripped->Map(0x20000000)), HasSubstr("relocations are stripped"));
}

}  // namespace
}  // namespace host::pe_test
