// The gauge picture as a whole: the dial as the background at every scale,
// the picture's size, one state per moving element, and the same bytes for
// the same gauge every time.
#include <gtest/gtest.h>

#include <cmath>

#include "host/render/picture.h"
#include "host/render/png.h"
#include "tests/render/gauge_under_test.h"

namespace render_tests {
namespace {

// On failure this records the error and returns an empty vector, so a comparison that follows
// still runs and fails instead of crashing.
std::vector<uint8_t> Png(cairo_surface_t* picture) {
  auto png = host::render::EncodePng(picture);
  EXPECT_TRUE(png) << png.error().message;
  return png ? *png : std::vector<uint8_t>{};
}

TEST(GaugeRenderer, DialAloneIsTheDialPicture) {
  auto gauge = GaugeUnderTest::Load("altimeter");
  ASSERT_TRUE(gauge);
  const auto dial = host::render::LoadPicture(gauge->image(), 0x1000);
  ASSERT_TRUE(dial);
  // Hiding element 0 leaves only the dial, which must match the dial bitmap drawn alone, byte for
  // byte once both are encoded as PNG.
  const auto picture = gauge->Render({.hidden_elements = {0}});
  ASSERT_TRUE(picture);
  EXPECT_EQ(Png(picture.get()), Png(dial->get()));
}

TEST(GaugeRenderer, PictureIsTheDialTimesTheScaleRoundedUp) {
  // Sizes round up: engtemp is 302 wide, so 302 × 0.333 = 100.57 gives 101; compass is 115 by 143,
  // so at 0.1 it is 11.5 by 14.3, giving 12 by 15.
  const std::vector<std::tuple<std::string, double, int, int>> cases = {
      {"engtemp", 1.0, 302, 302},   {"engtemp", 0.5, 151, 151}, {"engtemp", 1.5, 453, 453},
      {"engtemp", 0.333, 101, 101}, {"compass", 2.0, 230, 286}, {"compass", 0.1, 12, 15},
  };
  for (const auto& [module, scale, width, height] : cases) {
    auto gauge = GaugeUnderTest::Load(module);
    ASSERT_TRUE(gauge);
    const auto picture = gauge->Render({.scale = scale});
    ASSERT_TRUE(picture);
    EXPECT_EQ(cairo_image_surface_get_width(picture.get()), width) << module << " at " << scale;
    EXPECT_EQ(cairo_image_surface_get_height(picture.get()), height) << module << " at " << scale;
  }
}

TEST(GaugeRenderer, RefusesStatesThatDoNotMatchTheElementsAndBadScales) {
  auto gauge = GaugeUnderTest::Load("turnslip");
  ASSERT_TRUE(gauge);
  // Without moving-image windows, which Render does not need for its argument checks.
  auto renderer = host::render::GaugeRenderer::Create(gauge->image(), gauge->records());
  ASSERT_TRUE(renderer);
  // A single state does not match turnslip's moving elements and is refused.
  EXPECT_FALSE(renderer->Render(std::vector<host::ElementState>(1)));
  // Two states pass the count check, so each of these scales is refused on its own: zero,
  // negative, NaN and infinite.
  for (double scale : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(renderer->Render(std::vector<host::ElementState>(2), {.scale = scale})) << scale;
  }
}

TEST(GaugeRenderer, SameGaugeSameBytes) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int load = 0; load < 2; ++load) {
    auto gauge = GaugeUnderTest::Load("rpm");
    ASSERT_TRUE(gauge);
    gauge->Show({{170, 9000}});
    // Pictures are pushed in load order and then scale order, so entries 0 and 2 are scale 1.0
    // from each load, and 1 and 3 are scale 1.7.
    for (double scale : {1.0, 1.7}) pictures.push_back(Png(gauge->Render({.scale = scale}).get()));
  }
  EXPECT_EQ(pictures[0], pictures[2]);
  EXPECT_EQ(pictures[1], pictures[3]);
}

}  // namespace
}  // namespace render_tests
