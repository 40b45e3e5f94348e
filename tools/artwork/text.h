// Lettering placed by where its ink lies, so a word sits centred on a spot
// of the dial whatever its letters' side bearings.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "tools/artwork/colour.h"
#include "tools/artwork/fonts.h"
#include "tools/artwork/geometry.h"

namespace artwork {

struct TextStyle {
  Typeface typeface;
  double size;  // pixels to the em
  Rgb colour;
};

// Draws `text` upright with the middle of its inked box at `centre`.
void DrawCentredText(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text, Vec centre);

// The glyphs of `text` in the context's current font, laid out from `origin`
// on the baseline.
std::vector<cairo_glyph_t> GlyphsOf(cairo_t* cr, const std::string& text, Vec origin);

}  // namespace artwork
