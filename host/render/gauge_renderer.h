// Draws a loaded gauge as the host shows it: the dial as the background,
// then each moving element in list order, placed by the state the driver
// keeps for it, all at a chosen scale.
//
//   auto renderer = render::GaugeRenderer::Create(host.image(), driver.records());
//   auto picture = renderer->Render(driver.states(), {.scale = 2});
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "host/common.h"
#include "host/model/gauge_records.h"
#include "host/model/gauge_state.h"
#include "host/pe/pe_image.h"
#include "host/render/card_placement.h"
#include "support/cairo_handles.h"

namespace host::render {

struct RenderOptions {
  double scale = 1.0;
  // Moving elements, by their index in the dial's list, left out of the
  // picture: to see the dial without some of its moving parts.
  std::set<size_t> hidden_elements;
};

class GaugeRenderer {
 public:
  // Loads the pictures of the dial, of every moving element and of the
  // frames the windows name; an error names the bitmap that is missing or
  // unreadable. A frame the module leaves out is not drawn.
  static Result<GaugeRenderer> Create(const PeImage& image, const GaugeRecords& records,
                                      const MovingImageWindows& windows = {});

  // The dial's size, the gauge's size at scale 1.
  int width() const;
  int height() const;

  // Every picture it draws, each once, by resource id: the dial, the moving
  // elements' and their frames'.
  std::map<uint32_t, cairo_surface_t*> Pictures() const;

  // `states` holds one state per moving element, as GaugeDriver::states().
  // The picture is the dial's size times the scale, rounded up.
  Result<support::Surface> Render(std::span<const ElementState> states, const RenderOptions& options = {}) const;

 private:
  struct ElementPictures {
    uint32_t resource_id = 0;
    support::Surface picture;
    MovingImageWindow window;  // a moving image's
    support::Surface frame;    // a moving image's backdrop; null when there is none
  };

  GaugeRenderer(GaugeRecords records, support::Surface dial, std::vector<ElementPictures> elements);
  void DrawElement(cairo_t* cr, size_t index, const ElementState& state) const;

  GaugeRecords records_;
  support::Surface dial_;
  std::vector<ElementPictures> elements_;  // in list order
};

}  // namespace host::render
