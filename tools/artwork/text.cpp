#include "tools/artwork/text.h"

#include "tools/artwork/lettering_watch.h"

namespace artwork {

void DrawCentredText(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text, Vec centre) {
  UseFont(cr, fonts, style.typeface, style.size);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, text.c_str(), &ink);
  cairo_move_to(cr, centre.x - ink.x_bearing - ink.width / 2, centre.y - ink.y_bearing - ink.height / 2);
  // Laid out from the point as Cairo holds it, to 1/256 of a pixel, so the
  // glyphs stand where showing the text at that point puts them.
  Vec origin;
  cairo_get_current_point(cr, &origin.x, &origin.y);
  InkGlyphs(cr, text, GlyphsOf(cr, text, origin), style.colour);
}

std::vector<cairo_glyph_t> GlyphsOf(cairo_t* cr, const std::string& text, Vec origin) {
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), origin.x, origin.y, text.c_str(), -1, &glyphs, &count,
                                   nullptr, nullptr, nullptr);
  std::vector<cairo_glyph_t> laid_out(glyphs, glyphs + count);
  cairo_glyph_free(glyphs);
  return laid_out;
}

}  // namespace artwork
