#include "tools/artwork/pixel_text.h"

#include <cmath>
#include <vector>

#include "tools/artwork/lettering_watch.h"

namespace artwork {
namespace {

void UseNarrowedFont(cairo_t* cr, const Fonts& fonts, const PixelTextStyle& style) {
  UseFont(cr, fonts, style.text.typeface, style.text.size);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, style.text.size * style.width_scale, style.text.size);
  cairo_set_font_matrix(cr, &matrix);
}

// The glyphs of `text` laid out from the origin, each moved to the nearest
// whole pixel.
std::vector<cairo_glyph_t> GlyphsOnWholePixels(cairo_t* cr, const std::string& text, int baseline) {
  std::vector<cairo_glyph_t> placed = GlyphsOf(cr, text, {0, double(baseline)});
  for (cairo_glyph_t& glyph : placed) glyph.x = std::round(glyph.x);
  return placed;
}

// The middle of the run of pixel columns that the glyphs' ink touches.
double MiddleOfInkColumns(cairo_t* cr, const std::vector<cairo_glyph_t>& glyphs) {
  cairo_text_extents_t ink;
  cairo_glyph_extents(cr, glyphs.data(), static_cast<int>(glyphs.size()), &ink);
  return (std::floor(ink.x_bearing) + std::ceil(ink.x_bearing + ink.width)) / 2;
}

}  // namespace

void DrawPixelAlignedText(cairo_t* cr, const Fonts& fonts, const PixelTextStyle& style, const std::string& text,
                          double centre_x, int baseline) {
  UseNarrowedFont(cr, fonts, style);
  std::vector<cairo_glyph_t> glyphs = GlyphsOnWholePixels(cr, text, baseline);
  const double shift = std::round(centre_x - MiddleOfInkColumns(cr, glyphs));
  for (cairo_glyph_t& glyph : glyphs) glyph.x += shift;
  InkGlyphs(cr, text, glyphs, style.text.colour);
}

}  // namespace artwork
