// The compass card behind its window: at a heading h the card's x value is
// 360 - h, which shows strip columns 1.5 x onwards, over the frame (and the
// housing where the frame too is pure black) wherever the strip is pure
// black; nothing of the card or frame shows outside the window.
#include <gtest/gtest.h>

#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "tests/render/gauge_under_test.h"

namespace render_tests {
namespace {

constexpr int kWindowLeft = 22;
constexpr int kWindowTop = 41;
constexpr int kWindowWidth = 69;
constexpr int kWindowHeight = 34;
constexpr uint32_t kHeadingToken = 83;

host::Dib Bitmap(const host::PeImage& image, uint32_t id) {
  auto bytes = image.FindResource(host::pe::kResourceTypeBitmap, id);
  EXPECT_TRUE(bytes) << bytes.error().message;
  auto dib = host::ParseDib(*bytes);
  EXPECT_TRUE(dib) << dib.error().message;
  return std::move(*dib);
}

Pixel Opaque(host::Rgb colour) { return {colour.red, colour.green, colour.blue, 255}; }

class CompassCardWindow : public testing::Test {
 protected:
  void SetUp() override {
    gauge = GaugeUnderTest::Load("compass");
    ASSERT_TRUE(gauge);
  }

  // The pixel the window should show at (column, row) of the window: the
  // strip's, where the strip is not pure black, else the frame's, else the
  // housing's beneath.
  static Pixel Expected(const host::Dib& card, const host::Dib& frame, cairo_surface_t* housing, int first_column,
                        int column, int row) {
    constexpr host::Rgb kBlack = {0, 0, 0};
    if (const host::Rgb strip = *card.ColourAt(first_column + column, row); strip != kBlack) return Opaque(strip);
    if (const host::Rgb backdrop = *frame.ColourAt(column, row); backdrop != kBlack) return Opaque(backdrop);
    return PixelAt(housing, kWindowLeft + column, kWindowTop + row);
  }

  std::unique_ptr<GaugeUnderTest> gauge;
};

TEST_F(CompassCardWindow, WindowShowsTheStripColumnsOfTheHeading) {
  const host::Dib card = Bitmap(gauge->image(), 0x2000);
  const host::Dib frame = Bitmap(gauge->image(), 0x2003);
  const auto housing = gauge->Render({.hidden_elements = {0}});
  ASSERT_TRUE(housing);
  const std::vector<std::pair<double, int>> cases = {{0, 540}, {90, 405}, {200, 240}, {360, 0}};
  for (const auto& [heading, first_column] : cases) {
    SCOPED_TRACE("heading " + std::to_string(heading));
    gauge->Show({{kHeadingToken, heading}});
    const auto picture = gauge->Render();
    ASSERT_TRUE(picture);
    int wrong = 0;
    for (int row = 0; row < kWindowHeight; ++row) {
      for (int column = 0; column < kWindowWidth; ++column) {
        const Pixel expected = Expected(card, frame, housing.get(), first_column, column, row);
        const Pixel shown = PixelAt(picture.get(), kWindowLeft + column, kWindowTop + row);
        if (shown != expected && ++wrong <= 3) ADD_FAILURE() << "at (" << column << ", " << row << ") " << shown;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(CompassCardWindow, NothingShowsOutsideTheWindow) {
  const auto housing = gauge->Render({.hidden_elements = {0}});
  for (double heading : {0.0, 123.0, 359.0}) {
    gauge->Show({{kHeadingToken, heading}});
    const auto picture = gauge->Render();
    ASSERT_TRUE(picture && housing);
    for (int y = 0; y < cairo_image_surface_get_height(picture.get()); ++y) {
      for (int x = 0; x < cairo_image_surface_get_width(picture.get()); ++x) {
        const bool in_window =
            x >= kWindowLeft && x < kWindowLeft + kWindowWidth && y >= kWindowTop && y < kWindowTop + kWindowHeight;
        if (!in_window) ASSERT_EQ(PixelAt(picture.get(), x, y), PixelAt(housing.get(), x, y)) << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace render_tests
