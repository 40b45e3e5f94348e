/*
 * Draws one picture on a Cairo ARGB32 image surface and then maps its pixels onto a palette. The
 * constructor paints the whole surface opaque black before any drawing, and ToIndexed relies on
 * that: it reads each pixel's colour bytes and ignores alpha. The fill helpers draw on any
 * context; FillAnnulus changes the fill rule only for its own fill.
 */
#include "tools/artwork/canvas.h"

#include <numbers>
#include <unordered_map>

namespace artwork {
namespace {

// In ARGB32 each pixel is a native 32-bit word with alpha in the top byte, so the shifts pick out
// red, green and blue. Because every pixel is opaque, these premultiplied values are the true
// colours.
Rgb OpaquePixel(uint32_t argb) {
  return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
}

void CirclePath(cairo_t* cr, Vec centre, double radius) {
  // Starting a new sub-path keeps the arc from joining the current point with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
  cairo_close_path(cr);
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      context_(cairo_create(surface_.get())) {
  SetColour(context(), kPureBlack);
  cairo_paint(context());
}

IndexedImage Canvas::ToIndexed(const Palette& palette) const {
  // The flush makes Cairo finish any pending drawing before the memory is read directly.
  cairo_surface_flush(surface_.get());
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  IndexedImage image{.width = width_, .height = height_, .palette = palette, .pixels = {}};
  image.pixels.reserve(static_cast<size_t>(width_) * height_);
  // Pictures repeat their colours a great deal; remember each one's entry.
  std::unordered_map<uint32_t, uint8_t> nearest;
  for (int y = 0; y < height_; ++y) {
    // Rows lie `stride` bytes apart, and that can be more than width * 4.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      // The cache is keyed on the raw pixel word, so NearestIndex scans the 256 entries only the
      // first time a colour appears.
      auto [entry, added] = nearest.try_emplace(row[x]);
      if (added) entry->second = NearestIndex(palette, OpaquePixel(row[x]));
      image.pixels.push_back(entry->second);
    }
  }
  return image;
}

void FillPixels(cairo_t* cr, const PixelRect& rect, Rgb colour) {
  SetColour(cr, colour);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cr);
}

void FillCircle(cairo_t* cr, Vec centre, double radius) {
  CirclePath(cr, centre, radius);
  cairo_fill(cr);
}

void FillAnnulus(cairo_t* cr, Vec centre, double outer_radius, double inner_radius) {
  CirclePath(cr, centre, outer_radius);
  CirclePath(cr, centre, inner_radius);
  // Under even-odd the inner disc is covered twice and so stays empty, whatever the direction of
  // the arcs. Both arcs run the same way, so under the winding rule the inner disc would be
  // filled.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  // The fill rule belongs to the context's state, so it is set back to winding, Cairo's default,
  // for the fills that follow.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

}  // namespace artwork
