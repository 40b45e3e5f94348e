// The PNG encoder keeps every pixel: a picture read back from its file is the
// picture Cairo's own writer and reader give, half-transparent edges
// included, and a picture without transparency is stored without alpha.
#include "host/render/png.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/render/gauge_under_test.h"

namespace render_tests {
namespace {

struct Reading {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reading = static_cast<Reading*>(closure);
  if (reading->at + length > reading->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reading->bytes->data() + reading->at, length);
  reading->at += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                      data + length);
  return CAIRO_STATUS_SUCCESS;
}

// The pixels of a PNG file as Cairo reads them, row by row without padding.
std::vector<uint32_t> Decoded(const std::vector<uint8_t>& png) {
  Reading reading{&png};
  support::Surface picture(cairo_image_surface_create_from_png_stream(ReadBytes, &reading));
  EXPECT_EQ(cairo_surface_status(picture.get()), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(picture.get()),
            height = cairo_image_surface_get_height(picture.get());
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel pixel = PixelAt(picture.get(), x, y);
      pixels.push_back(uint32_t{pixel.alpha} << 24 | uint32_t{pixel.red} << 16 | uint32_t{pixel.green} << 8 |
                       pixel.blue);
    }
  }
  return pixels;
}

std::vector<uint8_t> CairoPng(cairo_surface_t* picture) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(cairo_surface_write_to_png_stream(picture, AppendBytes, &bytes), CAIRO_STATUS_SUCCESS);
  return bytes;
}

TEST(Png, HoldsThePixelsCairosOwnWriterHolds) {
  for (const std::string module : {"compass", "turnslip"}) {
    auto gauge = GaugeUnderTest::Load(module);
    ASSERT_TRUE(gauge);
    gauge->Show({{70, 450}, {83, 123}});
    // A turned, scaled picture has every alpha from 0 to 255 along its edges.
    const auto picture = gauge->Render({.scale = 1.37});
    ASSERT_TRUE(picture);
    auto png = host::render::EncodePng(picture.get());
    ASSERT_TRUE(png) << png.error().message;
    EXPECT_EQ(Decoded(*png), Decoded(CairoPng(picture.get()))) << module;
  }
}

TEST(Png, AnOpaquePictureIsStoredWithoutAlpha) {
  auto opaque = support::CreateImageSurface(3, 2);
  ASSERT_TRUE(opaque);
  support::Context cr(cairo_create(opaque->get()));
  cairo_set_source_rgb(cr.get(), 0.2, 0.4, 0.6);
  cairo_paint(cr.get());
  auto png = host::render::EncodePng(opaque->get());
  ASSERT_TRUE(png);
  constexpr size_t kColourTypeByte = 8 + 8 + 9;  // signature, chunk length and type, then IHDR's fields
  ASSERT_GT(png->size(), kColourTypeByte);
  EXPECT_EQ((*png)[kColourTypeByte], 2) << "truecolour without alpha";
  EXPECT_EQ(Decoded(*png), Decoded(CairoPng(opaque->get())));
}

}  // namespace
}  // namespace render_tests
