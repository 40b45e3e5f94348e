// The header fields and colour tables that the modules' bitmap resources
// must carry, read from the committed files; and the writer's row layout on
// a small picture.
#include <gtest/gtest.h>

#include "tests/artwork/bmp_view.h"
#include "tools/artwork/bmp_writer.h"

namespace artwork_test {
namespace {

using artwork::kPureBlack;
using artwork::Rgb;

// What one committed picture must hold; stride is the width rounded up to a multiple of four
// bytes, so 302 gives 304 and 107 gives 108.
struct Expected {
  std::string path;
  int width;
  int height;
  size_t stride;
  int black_index;
  int32_t pixels_per_metre;
  uint32_t colours_used;

  friend void PrintTo(const Expected& expected, std::ostream* out) { *out << expected.path; }
};

const Expected kPictures[] = {
    {"gauges/engine/engtemp/dial.bmp", 302, 302, 304, 0, 3780, 0},
    {"gauges/needles/needle_112x17.bmp", 112, 17, 112, 114, 0, 256},
    {"gauges/needles/needle_107x23.bmp", 107, 23, 108, 0, 0, 256},
    {"gauges/needles/needle_94x12.bmp", 94, 12, 96, 0, 0, 256},
};

class ArtworkBmpFormat : public testing::TestWithParam<Expected> {};

TEST_P(ArtworkBmpFormat, HeadersGiveTheResourceFields) {
  const Expected& e = GetParam();
  const BmpView bmp = BmpView::Committed(e.path);
  // The info header, 256 four-byte colour entries, then the padded rows: for the dial 40 + 1024 +
  // 304 * 302 = 92872 bytes, plus the 14-byte file header.
  const uint32_t resource_bytes = 40 + 1024 + e.stride * e.height;
  ASSERT_EQ(bmp.size(), 14 + resource_bytes);
  EXPECT_EQ(bmp.U16(0), 0x4D42);  // "BM"
  EXPECT_EQ(bmp.U32(2), 14 + resource_bytes);
  EXPECT_EQ(bmp.U32(6), 0u);
  // Pixel data starts right after both headers and the colour table, at 1078.
  EXPECT_EQ(bmp.U32(10), 14u + 40 + 1024);
  EXPECT_EQ(bmp.U32(14), 40u);
  EXPECT_EQ(bmp.I32(18), e.width);
  EXPECT_EQ(bmp.I32(22), e.height);  // positive: bottom-up
  EXPECT_EQ(bmp.U16(26), 1);
  EXPECT_EQ(bmp.U16(28), 8);
  EXPECT_EQ(bmp.U32(30), 0u);
  EXPECT_EQ(bmp.U32(34), e.stride * e.height);
  EXPECT_EQ(bmp.I32(38), e.pixels_per_metre);
  EXPECT_EQ(bmp.I32(42), e.pixels_per_metre);
  // Colours used and colours important match; in the format, 0 stands for the whole 256-entry
  // table.
  EXPECT_EQ(bmp.U32(46), e.colours_used);
  EXPECT_EQ(bmp.U32(50), e.colours_used);
}

TEST_P(ArtworkBmpFormat, PureBlackHasItsOwnEntry) {
  const Expected& e = GetParam();
  const BmpView bmp = BmpView::Committed(e.path);
  for (int i = 0; i < 256; ++i) {
    // Entries are stored as blue, green, red and a fourth byte that must be zero.
    EXPECT_EQ(bmp.Byte(54 + 4 * i + 3), 0) << "fourth byte of entry " << i;
    // Exactly one entry is pure black: needle_112x17 has it at 114, while its entry 0 is dark
    // grey.
    EXPECT_EQ(bmp.Entry(i) == kPureBlack, i == e.black_index) << "entry " << i;
  }
}

TEST_P(ArtworkBmpFormat, RowPaddingIsZero) {
  const Expected& e = GetParam();
  const BmpView bmp = BmpView::Committed(e.path);
  for (int y = 0; y < e.height; ++y) {
    // The bytes from the width up to the stride end each row, for example two bytes for the
    // 94-wide needle.
    for (size_t x = e.width; x < e.stride; ++x) EXPECT_EQ(bmp.Byte(bmp.PixelOffset(0, y) + x), 0) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ArtworkBmpFormat, testing::ValuesIn(kPictures),
                         [](const auto& info) { return "picture" + std::to_string(info.index); });

TEST(ArtworkBmpFormat, TheSharedNeedleStartsItsTableWithDarkGrey) {
  EXPECT_EQ(BmpView::Committed("gauges/needles/needle_112x17.bmp").Entry(0), (Rgb{16, 16, 16}));
}

// Five pixels a row need three bytes of padding; the top row is stored last.
TEST(ArtworkBmpWriter, StoresRowsBottomUpPaddedToFourBytes) {
  // Pixels run row by row from the top, so 1 to 5 is the top row and 6 to 10 the bottom one.
  artwork::IndexedImage image{.width = 5, .height = 2, .palette = {}, .pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  image.palette[7] = {10, 20, 30};
  const BmpView bmp(artwork::EncodeBmp(image, {.pixels_per_metre = 3780, .colours_used = 0}));
  // Width 5 rounds up to a stride of 8, so the two rows take 16 bytes.
  ASSERT_EQ(bmp.size(), 14u + 40 + 1024 + 2 * 8);
  const uint8_t expected_rows[] = {6, 7, 8, 9, 10, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0};
  // Reads from 1078, where the pixel data begins after the headers and the table.
  for (size_t i = 0; i < sizeof expected_rows; ++i) EXPECT_EQ(bmp.Byte(1078 + i), expected_rows[i]) << "byte " << i;
  EXPECT_EQ(bmp.Entry(7), (Rgb{10, 20, 30}));
  EXPECT_EQ(bmp.Byte(54 + 4 * 7), 30);  // blue first
  EXPECT_EQ(bmp.U32(34), 16u);
  EXPECT_EQ(bmp.I32(38), 3780);
  EXPECT_EQ(bmp.U32(46), 0u);
}

}  // namespace
}  // namespace artwork_test
