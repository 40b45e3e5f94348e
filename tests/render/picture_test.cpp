// Every bitmap of every module as the host draws it: each pixel in the
// colour its index names, and transparent exactly where that colour is pure
// black, whichever index holds black in that picture.
#include "host/render/picture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "host/render/gauge_renderer.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/render/gauge_under_test.h"

namespace render_tests {
namespace {

using gauge_tests::GaugeExpectation;

class HostPictures : public testing::TestWithParam<GaugeExpectation> {};

// The host's drawing is checked against the DIB parsed straight from the resource, pixel by pixel.
TEST_P(HostPictures, PureBlackIsTransparentAndEveryOtherColourOpaque) {
  auto module = gauge_tests::LoadModule(GetParam().module);
  ASSERT_TRUE(module);
  for (const auto& bitmap : GetParam().bitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(bitmap.id));
    const auto picture = host::render::LoadPicture(module->image(), bitmap.id);
    ASSERT_TRUE(picture) << picture.error().message;
    const auto dib = host::ParseDib(*module->image().FindResource(host::pe::kResourceTypeBitmap, bitmap.id));
    ASSERT_TRUE(dib);
    // Sizes are checked first, so the pixel loops never read outside the surface.
    ASSERT_EQ(cairo_image_surface_get_width(picture->get()), bitmap.width);
    ASSERT_EQ(cairo_image_surface_get_height(picture->get()), bitmap.height);
    int wrong = 0;
    for (int y = 0; y < bitmap.height; ++y) {
      for (int x = 0; x < bitmap.width; ++x) {
        const host::Rgb colour = *dib->ColourAt(x, y);
        // Pure black maps to an all-zero pixel, which is how PixelAt reads a transparent
        // premultiplied pixel; every other colour must be fully opaque.
        const Pixel expected =
            colour == host::Rgb{0, 0, 0} ? Pixel{} : Pixel{colour.red, colour.green, colour.blue, 255};
        const Pixel drawn = PixelAt(picture->get(), x, y);
        // Every mismatch is counted, but only the first three are reported, so a wrong bitmap does
        // not flood the log.
        if (drawn != expected && ++wrong <= 3) ADD_FAILURE() << "at (" << x << ", " << y << ") " << drawn;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// One instance runs per gauge, named by its module.
INSTANTIATE_TEST_SUITE_P(Gauges, HostPictures, testing::ValuesIn(gauge_tests::AllGauges()), gauge_tests::ModuleName);

// A bitmap a module may hold, 6000 by 6000, and a gauge drawn 60 times its
// size: each is refused with the size it would have had, not drawn.
TEST(HostPictureLimits, RefuseBitmapsAndPicturesBeyondTheStatedSize) {
  constexpr uint32_t kSide = 6000;
  std::vector<uint8_t> bytes;
  // Each 32-bit field goes out least significant byte first, making a 40-byte header of ten
  // fields.
  for (uint32_t field : {40u, kSide, kSide, 0x00080001u, 0u, 0u, 0u, 0u, 0u, 0u}) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(field >> shift));
  }
  // Enough bytes follow the header for ParseDib to accept the picture, so the refusal checked
  // below comes from PictureFromDib, not from the parser.
  bytes.resize(bytes.size() + 4 * 256 + kSide * kSide, 0x40);
  auto dib = host::ParseDib(bytes);
  ASSERT_TRUE(dib) << dib.error().message;
  const auto picture = host::render::PictureFromDib(*dib);
  // 6000 is under the 16384 limit per side, but 6000 × 6000 = 36,000,000 is over 33,554,432 in
  // all, so the total limit refuses it.
  ASSERT_FALSE(picture);
  EXPECT_EQ(picture.error().message,
            "a picture of 6000 by 6000 pixels is beyond what the tools draw: at most 16384 pixels a side and "
            "33554432 in all");

  auto gauge = GaugeUnderTest::Load("engtemp");
  ASSERT_TRUE(gauge);
  auto renderer = host::render::GaugeRenderer::Create(gauge->image(), gauge->records());
  ASSERT_TRUE(renderer);
  // One state per moving element, so the scale is the only cause of the refusal: engtemp is 302 a
  // side, and 302 × 60 = 18120 is over 16384.
  const auto huge = renderer->Render(std::vector<host::ElementState>(gauge->records().moving.size()), {.scale = 60});
  ASSERT_FALSE(huge);
  EXPECT_THAT(huge.error().message, ::testing::HasSubstr("a picture of 18120 by 18120 pixels is beyond"));
}

TEST(HostPictureLookup, AMissingBitmapIsAnErrorOrNoneWhereOptional) {
  auto module = gauge_tests::LoadModule("engtemp");
  ASSERT_TRUE(module);
  // engtemp has no bitmap 0x2003, and the error must name the missing id.
  const auto missing = host::render::LoadPicture(module->image(), 0x2003);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("0x2003"), std::string::npos) << missing.error().message;
  const auto optional = host::render::LoadOptionalPicture(module->image(), 0x2003);
  ASSERT_TRUE(optional) << optional.error().message;
  // The optional lookup succeeds but holds a null surface where the bitmap is absent.
  EXPECT_EQ(optional->get(), nullptr);
}

}  // namespace
}  // namespace render_tests
