#include "tools/artwork/text.h"

#include "tools/artwork/canvas.h"

namespace artwork {

void DrawCentredText(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text, Vec centre) {
  UseFont(cr, fonts, style.typeface, style.size);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, text.c_str(), &ink);
  cairo_move_to(cr, centre.x - ink.x_bearing - ink.width / 2, centre.y - ink.y_bearing - ink.height / 2);
  SetColour(cr, style.colour);
  cairo_show_text(cr, text.c_str());
}

}  // namespace artwork
