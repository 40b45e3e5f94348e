/*
 * Places text by a chosen point of its inked box, by moving the point handed to DrawCentredText
 * off `anchor` by (0.5 − at) of the ink's extents.
 */
#include "tools/artwork/anchored_text.h"

namespace artwork {

void DrawAnchoredText(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text, Vec anchor,
                      BoxPoint at) {
  UseFont(cr, fonts, style.typeface, style.size);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, text.c_str(), &ink);
  // With kTopRight and ink 40 wide, that point lies 20 left of anchor.
  DrawCentredText(cr, fonts, style, text,
                  {anchor.x + (0.5 - at.across) * ink.width, anchor.y + (0.5 - at.down) * ink.height});
}

}  // namespace artwork
