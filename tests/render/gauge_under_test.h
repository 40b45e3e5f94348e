// A module loaded, driven and drawn for a test: readings set, needles
// settled, pictures read back pixel by pixel.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/gauge/gauge_driver.h"
#include "host/module/module_host.h"
#include "host/render/gauge_renderer.h"

namespace render_tests {

struct Pixel {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;

  bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pixel& pixel);

// Cairo's premultiplied pixel as stored, so that a transparent pixel reads all 0.
Pixel PixelAt(cairo_surface_t* picture, int x, int y);

class GaugeUnderTest {
 public:
  // Loads the built module and runs install and initialize; fails the
  // current test and returns nothing when it cannot.
  static std::unique_ptr<GaugeUnderTest> Load(const std::string& module);

  // Sets the readings and updates until every needle has settled.
  void Show(const std::map<uint32_t, double>& readings);
  support::Surface Render(const host::render::RenderOptions& options = {}) const;

  const host::GaugeRecords& records() const { return driver_->records(); }
  const host::PeImage& image() const { return host_->image(); }

 private:
  std::unique_ptr<host::ModuleHost> host_;
  std::optional<host::GaugeDriver> driver_;
  std::optional<host::render::GaugeRenderer> renderer_;
};

}  // namespace render_tests
