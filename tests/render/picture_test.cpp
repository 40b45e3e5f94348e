// Every bitmap of every module as the host draws it: each pixel in the
// colour its index names, and transparent exactly where that colour is pure
// black, whichever index holds black in that picture.
#include "host/render/picture.h"

#include <gtest/gtest.h>

#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/render/gauge_under_test.h"

namespace render_tests {
namespace {

using gauge_tests::GaugeExpectation;

class HostPictures : public testing::TestWithParam<GaugeExpectation> {};

TEST_P(HostPictures, PureBlackIsTransparentAndEveryOtherColourOpaque) {
  auto module = gauge_tests::LoadModule(GetParam().module);
  ASSERT_TRUE(module);
  for (const auto& bitmap : GetParam().bitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(bitmap.id));
    const auto picture = host::render::LoadPicture(module->image(), bitmap.id);
    ASSERT_TRUE(picture) << picture.error().message;
    const auto dib = host::ParseDib(*module->image().FindResource(host::pe::kResourceTypeBitmap, bitmap.id));
    ASSERT_TRUE(dib);
    ASSERT_EQ(cairo_image_surface_get_width(picture->get()), bitmap.width);
    ASSERT_EQ(cairo_image_surface_get_height(picture->get()), bitmap.height);
    int wrong = 0;
    for (int y = 0; y < bitmap.height; ++y) {
      for (int x = 0; x < bitmap.width; ++x) {
        const host::Rgb colour = *dib->ColourAt(x, y);
        const Pixel expected =
            colour == host::Rgb{0, 0, 0} ? Pixel{} : Pixel{colour.red, colour.green, colour.blue, 255};
        const Pixel drawn = PixelAt(picture->get(), x, y);
        if (drawn != expected && ++wrong <= 3) ADD_FAILURE() << "at (" << x << ", " << y << ") " << drawn;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Gauges, HostPictures, testing::ValuesIn(gauge_tests::AllGauges()), gauge_tests::ModuleName);

TEST(HostPictureLookup, AMissingBitmapIsAnErrorOrNoneWhereOptional) {
  auto module = gauge_tests::LoadModule("engtemp");
  ASSERT_TRUE(module);
  const auto missing = host::render::LoadPicture(module->image(), 0x2003);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("0x2003"), std::string::npos) << missing.error().message;
  const auto optional = host::render::LoadOptionalPicture(module->image(), 0x2003);
  ASSERT_TRUE(optional) << optional.error().message;
  EXPECT_EQ(optional->get(), nullptr);
}

}  // namespace
}  // namespace render_tests
