/*
 * Records the glyphs drawn while a LetteringWatch lives. Constructing a watch makes it the current
 * one for its thread and keeps the previous one in outer_; the destructor restores that previous
 * watch, so watches must end in reverse order of their creation. InkGlyphs reports only to the
 * current watch. It finds each glyph's pixels by drawing that glyph alone into a coverage mask.
 */
#include "tools/artwork/lettering_watch.h"

#include <memory>

#include "tools/artwork/canvas.h"

namespace artwork {
namespace {

// The watch of this thread, innermost first.
thread_local LetteringWatch* current_watch = nullptr;

// Half of full coverage, on the 0 to 255 alpha scale.
constexpr uint8_t kHalfCovered = 128;

// The pixels of the context's target that `glyph` covers at least half.
std::vector<int> CoveredPixels(cairo_t* cr, const cairo_glyph_t& glyph) {
  cairo_surface_t* target = cairo_get_target(cr);
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  // The mask has the target's size, so each index y * width + x names the same pixel in the
  // picture.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask(
      cairo_image_surface_create(CAIRO_FORMAT_A8, width, height), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> ink(cairo_create(mask.get()), &cairo_destroy);
  // The scaled font carries the size and matrix of the current font, so the glyph takes the same
  // shape in the mask.
  cairo_set_scaled_font(ink.get(), cairo_get_scaled_font(cr));
  cairo_show_glyphs(ink.get(), &glyph, 1);
  cairo_surface_flush(mask.get());
  const unsigned char* data = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  std::vector<int> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A pixel 60% covered has an alpha of about 153 and is counted.
      if (data[y * stride + x] >= kHalfCovered) pixels.push_back(y * width + x);
    }
  }
  return pixels;
}

}  // namespace

LetteringWatch::LetteringWatch(Glyphs glyphs) : glyphs_(glyphs), outer_(current_watch) { current_watch = this; }

LetteringWatch::~LetteringWatch() { current_watch = outer_; }

void InkGlyphs(cairo_t* cr, const std::string& text, const std::vector<cairo_glyph_t>& glyphs, Rgb colour) {
  // Only the innermost watch records; outer watches miss the glyphs drawn while an inner one
  // lives.
  LetteringWatch* watch = current_watch;
  if (watch) {
    for (size_t i = 0; i < glyphs.size(); ++i) {
      watch->inked_.push_back({.text = text, .index = i, .colour = colour, .pixels = CoveredPixels(cr, glyphs[i])});
    }
    // With left_out the glyphs are recorded but not drawn. With no watch, or with drawn, they are
    // inked as normal.
    if (watch->glyphs_ == LetteringWatch::Glyphs::left_out) return;
  }
  SetColour(cr, colour);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

}  // namespace artwork
