/*
 * Loads a built module and keeps it, its driver and a renderer together so a test can set readings
 * and draw the gauge. Load builds these strictly in order: the host, a driver over the host that
 * is installed and then initialized, and a renderer over the image and the driver's records with
 * the gauge's moving-image windows. Show pushes readings into the driver and settles it, and
 * Render draws the driver's current element states. A failing step records a test failure rather
 * than throwing, so callers must check what Load and Render return.
 */
#include "tests/render/gauge_under_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "gauges/gauge_layouts.h"
#include "tests/modules/gauge_expectations.h"

namespace render_tests {

std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
  return out << "rgba(" << int{pixel.red} << ", " << int{pixel.green} << ", " << int{pixel.blue} << ", "
             << int{pixel.alpha} << ")";
}

Pixel PixelAt(cairo_surface_t* picture, int x, int y) {
  // Each row starts a stride apart and each pixel takes four bytes, so this only reads 32-bit
  // image surfaces correctly.
  const uint8_t* row = cairo_image_surface_get_data(picture) + y * cairo_image_surface_get_stride(picture);
  uint32_t argb = 0;
  // Cairo keeps each pixel as one native-endian 32-bit word, so copying the word and shifting
  // gives the channels on any byte order; memcpy also avoids an unaligned read.
  std::memcpy(&argb, row + 4 * x, sizeof argb);
  return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}

std::unique_ptr<GaugeUnderTest> GaugeUnderTest::Load(const std::string& module) {
  auto gauge = std::make_unique<GaugeUnderTest>();
  gauge->host_ = gauge_tests::LoadModule(module);
  // A module that does not load gives no gauge at all, so nothing after this runs on a null host.
  if (!gauge->host_) return nullptr;
  auto driver = host::GaugeDriver::Create(*gauge->host_);
  EXPECT_TRUE(driver) << driver.error().message;
  if (!driver) return nullptr;
  gauge->driver_.emplace(std::move(*driver));
  auto installed = gauge->driver_->Install();
  EXPECT_TRUE(installed) << installed.error().message;
  auto initialized = gauge->driver_->Initialize();
  EXPECT_TRUE(initialized) << initialized.error().message;
  // Install and Initialize are both run and reported before giving up, so one test run shows both
  // failures.
  if (!installed || !initialized) return nullptr;
  // records() reads through driver_, so the renderer can only be made once the driver is in place
  // and initialized.
  auto renderer = host::render::GaugeRenderer::Create(gauge->image(), gauge->records(),
                                                      gauges::MovingImageWindowsOf(gauge->records().gauge_name));
  EXPECT_TRUE(renderer) << renderer.error().message;
  if (!renderer) return nullptr;
  gauge->renderer_.emplace(std::move(*renderer));
  return gauge;
}

void GaugeUnderTest::Show(const std::map<uint32_t, double>& readings) {
  for (const auto& [token, value] : readings) driver_->SetReading(token, value);
  const auto updates = driver_->Settle(1000);
  // A failed settle is only recorded; the gauge is kept and can still be rendered with whatever
  // states the driver holds.
  EXPECT_TRUE(updates) << updates.error().message;
}

support::Surface GaugeUnderTest::Render(const host::render::RenderOptions& options) const {
  auto picture = renderer_->Render(driver_->states(), options);
  EXPECT_TRUE(picture) << picture.error().message;
  // On failure an empty surface is returned, which the callers' ASSERT_TRUE checks reject.
  return picture ? std::move(*picture) : support::Surface();
}

}  // namespace render_tests
