/*
 * Tests ParseDib on a small 8-bit bitmap built in memory: a 40-byte header, a colour table and two
 * 4-byte pixel rows. The tests read back every header field, pick pixels from the top left whether
 * rows are stored bottom-up or top-down, and limit indices to a short colour table. Each error
 * case alters one or two fields of a fresh copy and expects its exact message.
 */
#include "host/pe/dib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "tests/pe/error_of.h"
#include "tests/pe/pe_builder.h"

namespace host::pe_test {
namespace {

using ::testing::HasSubstr;

// These are byte offsets of fields within the 40-byte header, used by the error cases.
constexpr size_t kWidthField = 4;
constexpr size_t kHeightField = 8;
constexpr size_t kImageSizeField = 20;
constexpr size_t kColoursUsedField = 32;

// A 3 by 2 picture, rows of 4 bytes. Colour-table entry i is red i, green
// 2i, blue 255 - i; stored row r, column x holds index 10 r + x; the byte
// that pads each row is 0xEE.
std::vector<uint8_t> SmallDib(int32_t height = 2, uint32_t colours_used = 0) {
  std::vector<uint8_t> bytes;
  // 0x00080001 packs planes 1 in the low half and bit count 8 in the high half. An image size of 8
  // is stride 4 × 2 rows.
  for (uint32_t field : {40u, 3u, static_cast<uint32_t>(height), 0x00080001u, 0u, 8u, 3780u, 3780u, colours_used, 0u}) {
    AppendU32(bytes, field);
  }
  for (uint32_t i = 0; i < (colours_used ? colours_used : 256); ++i) {
    // Each entry is stored blue, green, red, reserved, so entry i reads as red i, green 2i and
    // blue 255 − i. Green wraps past i = 127.
    bytes.insert(bytes.end(), {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(i), 0});
  }
  // Two rows are always written, whatever height the header gives, so other heights disagree with
  // the data.
  for (uint8_t row = 0; row < 2; ++row)
    bytes.insert(bytes.end(), {uint8_t(10 * row), uint8_t(10 * row + 1), uint8_t(10 * row + 2), 0xEE});
  return bytes;
}

TEST(Dib, ReadsEveryHeaderFieldAndTheFullColourTable) {
  auto dib = ParseDib(SmallDib());
  ASSERT_TRUE(dib.ok()) << dib.error().message;
  const DibHeader& header = dib->header();
  EXPECT_EQ(header.size, 40u);
  EXPECT_EQ(header.width, 3);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.planes, 1);
  EXPECT_EQ(header.bit_count, 8);
  EXPECT_EQ(header.compression, 0u);
  EXPECT_EQ(header.image_size, 8u);
  EXPECT_EQ(header.x_pixels_per_metre, 3780);
  EXPECT_EQ(header.y_pixels_per_metre, 3780);
  EXPECT_EQ(header.colours_used, 0u);
  EXPECT_EQ(header.colours_important, 0u);
  EXPECT_EQ(dib->stride(), 4u);
  ASSERT_EQ(dib->palette().size(), 256u);
  // The entry compares in stored order: blue 255 − 200 = 55, green 400 wrapped to 144, red 200.
  EXPECT_EQ(dib->palette()[200], (PaletteEntry{55, 144, 200, 0}));
}

TEST(Dib, FindsPixelsFromTheTopLeftWhicheverWayTheRowsAreStored) {
  struct Case {
    int32_t height;
    uint8_t top_left, bottom_right;
  };
  // Bottom-up: the picture's top row is the last stored row.
  for (const Case& c : {Case{2, 10, 2}, Case{-2, 0, 12}}) {
    SCOPED_TRACE(c.height);
    auto dib = ParseDib(SmallDib(c.height));
    ASSERT_TRUE(dib.ok()) << dib.error().message;
    EXPECT_EQ(dib->bottom_up(), c.height > 0);
    EXPECT_EQ(dib->height(), 2u);
    EXPECT_EQ(*dib->IndexAt(0, 0), c.top_left);
    EXPECT_EQ(*dib->IndexAt(2, 1), c.bottom_right);
    // The colour comes through the table: index n gives red n, green 2n and blue 255 − n.
    EXPECT_EQ(*dib->ColourAt(2, 1), (Rgb{c.bottom_right, uint8_t(2 * c.bottom_right), uint8_t(255 - c.bottom_right)}));
    EXPECT_THAT(ErrorOf(dib->IndexAt(3, 0)), HasSubstr("pixel (3, 0) lies outside the 3 by 2 picture"));
    EXPECT_THAT(ErrorOf(dib->ColourAt(0, 2)), HasSubstr("pixel (0, 2) lies outside the 3 by 2 picture"));
  }
}

TEST(Dib, AShortColourTableHoldsColoursUsedEntriesAndRefusesIndicesPastIt) {
  // With 8 colours the table is 32 bytes long. Pixel (1, 1) is stored row 0, column 1, index 1,
  // which gives red 1, green 2, blue 254. Pixel (0, 0) holds index 10, past the table.
  auto dib = ParseDib(SmallDib(2, 8));
  ASSERT_TRUE(dib.ok()) << dib.error().message;
  EXPECT_EQ(dib->palette().size(), 8u);
  EXPECT_EQ(*dib->ColourAt(1, 1), (Rgb{1, 2, 254}));
  EXPECT_THAT(ErrorOf(dib->ColourAt(0, 0)), HasSubstr("pixel (0, 0): index 10 lies past the 8-entry colour table"));
}

TEST(Dib, RefusesHeadersThatLieOrFormatsItCannotRead) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> breaks;
    const char* error;
  };
  // The 140-byte cut is 0x8c, short of the 0x28 + 0x400 the table needs. An extra 4 bytes leaves
  // 0xc bytes after the table against the 0x8 needed, so trailing data is refused too. Cases that
  // change the dimensions also set image size 0; the data-length check then reports instead of the
  // image-size check.
  const Case cases[] = {
      {"cut in the header", [](auto& b) { b.resize(30); },
       "bitmap: header 0x0+0x28 runs past the end of the bitmap (0x1e bytes)"},
      {"a larger header", [](auto& b) { PutU32(b, 0, 108); }, "bitmap: unsupported header size 108"},
      {"two planes", [](auto& b) { PutU16(b, 12, 2); }, "bitmap: planes 2 is not 1"},
      {"24 bits per pixel", [](auto& b) { PutU16(b, 14, 24); },
       "bitmap: unsupported bit count 24 (only 8 bits per pixel)"},
      {"run-length compression", [](auto& b) { PutU32(b, 16, 1); }, "bitmap: unsupported compression 1"},
      {"width 0", [](auto& b) { PutU32(b, kWidthField, 0); }, "bitmap: width 0 is not positive"},
      {"negative width", [](auto& b) { PutU32(b, kWidthField, static_cast<uint32_t>(-3)); },
       "bitmap: width -3 is not positive"},
      {"height 0", [](auto& b) { PutU32(b, kHeightField, 0); }, "bitmap: height is 0"},
      {"300 colours", [](auto& b) { PutU32(b, kColoursUsedField, 300); },
       "bitmap: colours used 300 exceeds the 256 that 8 bits index"},
      {"more important than used", [](auto& b) { PutU32(b, 36, 257); },
       "bitmap: colours important 257 exceeds the 256 colours of the table"},
      {"colour table past the end", [](auto& b) { b.resize(140); },
       "bitmap: colour table of 256 entries 0x28+0x400 runs past the end of the bitmap (0x8c bytes)"},
      {"image size", [](auto& b) { PutU32(b, kImageSizeField, 9); },
       "bitmap: image size 0x9 is not stride 4 x height 2 (0x8)"},
      {"taller than the data", [](auto& b) { PutU32(b, kHeightField, 3), PutU32(b, kImageSizeField, 0); },
       "bitmap: width 3 and height 3 need 3 rows of 4 bytes (0xc) after the colour table, but 0x8 bytes follow it"},
      {"wider than the data", [](auto& b) { PutU32(b, kWidthField, 5), PutU32(b, kImageSizeField, 0); },
       "bitmap: width 5 and height 2 need 2 rows of 8 bytes (0x10)"},
      {"bytes after the pixels", [](auto& b) { b.resize(b.size() + 4); }, "but 0xc bytes follow it"},
      {"tallest top-down height", [](auto& b) { PutU32(b, kHeightField, 0x80000000), PutU32(b, kImageSizeField, 0); },
       "bitmap: width 3 and height -2147483648 need 2147483648 rows of 4 bytes (0x200000000)"},
      {"widest width", [](auto& b) { PutU32(b, kWidthField, 0x7FFFFFFF), PutU32(b, kImageSizeField, 0); },
       "need 2 rows of 2147483648 bytes (0x100000000)"},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.what);
    // Every case alters a fresh copy, so only its own change is in effect.
    std::vector<uint8_t> bytes = SmallDib();
    broken.breaks(bytes);
    EXPECT_THAT(ErrorOf(ParseDib(bytes)), HasSubstr(broken.error));
  }
}

}  // namespace
}  // namespace host::pe_test
