/*
 * Loads a gauge's pictures once from the module image and then draws the gauge from element states
 * at any scale. Create resolves the dial's picture, each moving element's picture and, for moving
 * images, their window and frame, stopping at the first load error. elements_ holds one entry per
 * entry of records_.moving, in the same order, and DrawElement indexes both with one index. Render
 * checks the states and scale, paints the dial, then paints every element not hidden.
 */
#include "host/render/gauge_renderer.h"

#include <cmath>
#include <string>

#include "host/render/element_drawing.h"
#include "host/render/picture.h"

namespace host::render {

namespace {

// Rounded up; a size too large for any picture stays too large.
int64_t Scaled(int size, double scale) { return static_cast<int64_t>(std::min(std::ceil(size * scale), 1e15)); }

}  // namespace

GaugeRenderer::GaugeRenderer(GaugeRecords records, support::Surface dial, std::vector<ElementPictures> elements)
    : records_(std::move(records)), dial_(std::move(dial)), elements_(std::move(elements)) {}

Result<GaugeRenderer> GaugeRenderer::Create(const PeImage& image, const GaugeRecords& records,
                                            const MovingImageWindows& windows) {
  // The dial's picture sets the gauge's size, so a failure here ends Create before any element is
  // loaded.
  auto dial = LoadPicture(image, records.dial.header.resource_id);
  if (!dial) return dial.error();
  std::vector<ElementPictures> elements;
  for (const MovingElement& element : records.moving) {
    const uint32_t resource_id = element.header().resource_id;
    auto picture = LoadPicture(image, resource_id);
    if (!picture) return picture.error();
    ElementPictures pictures{.resource_id = resource_id, .picture = std::move(*picture)};
    // Only moving images get a window and a frame; a needle keeps the default window and a null
    // frame.
    if (element.image()) {
      cairo_surface_t* surface = pictures.picture.get();
      // The fallback window is the picture's own size, so an image with no entry in `windows`
      // shows whole.
      pictures.window = WindowOf(windows, resource_id, cairo_image_surface_get_width(surface),
                                 cairo_image_surface_get_height(surface));
      if (pictures.window.frame_resource != 0) {
        // An error here ends Create. Whatever surface is returned otherwise becomes the frame, and
        // DrawMovingImage paints a frame only when it is not null.
        auto frame = LoadOptionalPicture(image, pictures.window.frame_resource);
        if (!frame) return frame.error();
        pictures.frame = std::move(*frame);
      }
    }
    elements.push_back(std::move(pictures));
  }
  // `records` is copied into the renderer, so the caller's records may go away after Create
  // returns.
  return GaugeRenderer(records, std::move(*dial), std::move(elements));
}

std::map<uint32_t, cairo_surface_t*> GaugeRenderer::Pictures() const {
  // The dial comes first. Because emplace keeps the first surface stored under an id, a resource
  // shared by the dial and an element, or by two elements, appears only once.
  std::map<uint32_t, cairo_surface_t*> pictures = {{records_.dial.header.resource_id, dial_.get()}};
  for (const ElementPictures& element : elements_) {
    pictures.emplace(element.resource_id, element.picture.get());
    if (element.frame) pictures.emplace(element.window.frame_resource, element.frame.get());
  }
  return pictures;
}

int GaugeRenderer::width() const { return cairo_image_surface_get_width(dial_.get()); }
int GaugeRenderer::height() const { return cairo_image_surface_get_height(dial_.get()); }

void GaugeRenderer::DrawElement(cairo_t* cr, size_t index, const ElementState& state) const {
  // Render passes only indices below elements_.size(), which equals records_.moving.size() because
  // Create pushed one entry per element.
  const MovingElement& element = records_.moving[index];
  cairo_surface_t* picture = elements_[index].picture.get();
  // An element that is neither a needle nor an image draws nothing.
  if (element.needle()) {
    DrawNeedle(cr, picture, element.header(), state.angle);
  } else if (const MovingImageElement* card = element.image()) {
    DrawMovingImage(cr, picture, elements_[index].frame.get(), *card, state.shown_x, state.shown_y,
                    elements_[index].window);
  }
}

Result<support::Surface> GaugeRenderer::Render(std::span<const ElementState> states,
                                               const RenderOptions& options) const {
  // The states must match the elements one for one, or the loop below would read past `states`.
  if (states.size() != elements_.size()) {
    return Error{"the gauge has " + std::to_string(elements_.size()) + " moving elements but " +
                 std::to_string(states.size()) + " states were given"};
  }
  // !(scale > 0) rejects NaN, zero and negative scales; isfinite rejects infinity.
  if (!(options.scale > 0) || !std::isfinite(options.scale)) {
    return Error{"cannot draw at scale " + std::to_string(options.scale)};
  }
  // A dial 101 pixels wide at scale 1.5 gives ceil(151.5) = 152 pixels.
  auto surface = support::CreateImageSurface(Scaled(width(), options.scale), Scaled(height(), options.scale));
  if (!surface) return surface.error();
  support::Context cr(cairo_create(surface->get()));
  // With the scale on the context, the element drawings below work in dial pixels.
  cairo_scale(cr.get(), options.scale, options.scale);
  DrawStaticImage(cr.get(), dial_.get(), records_.dial.header);
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (!options.hidden_elements.contains(i)) DrawElement(cr.get(), i, states[i]);
  }
  // The flush finishes cairo's drawing before the caller reads the surface's pixels.
  cairo_surface_flush(surface->get());
  return surface;
}

}  // namespace host::render
