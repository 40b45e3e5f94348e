// Small lettering set on whole pixels, for figures only a few pixels tall.
//
// Unhinted glyphs at fractional positions come out blurred in a different way
// at every place they are drawn; on a whole-pixel origin each digit has one
// look wherever it stands, and its flat tops and feet stay sharp.
#pragma once

#include <cairo.h>

#include <string>

#include "tools/artwork/text.h"

namespace artwork {

struct PixelTextStyle {
  TextStyle text;
  // Horizontal scale of the glyphs: below 1 narrows them, so that figures
  // fit between marks set close together.
  double width_scale;
};

// Draws `text` with its baseline on the pixel edge `baseline` and every
// glyph's origin on a pixel edge, shifted by whole pixels so that the
// columns its ink touches are centred on `centre_x` as nearly as they can be.
void DrawPixelAlignedText(cairo_t* cr, const Fonts& fonts, const PixelTextStyle& style, const std::string& text,
                          double centre_x, int baseline);

}  // namespace artwork
