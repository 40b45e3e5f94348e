// A blank dial: the engine gauges' case and face with only a label in the
// middle, as a new gauge's first picture.
#include "tools/artwork/pictures/engine_dial.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/text.h"

namespace artwork {

IndexedImage DrawBlankDial(const Fonts& fonts, const std::string& label) {
  return DrawEngineDial(BezelFasteners::rivets, fonts, [&label](cairo_t* cr, const Fonts& fonts) {
    DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 22.0, .colour = kEngineDialWhite}, label,
                    {kEngineDial.centre.x, kEngineDial.centre.y + 48.0});
  });
}

}  // namespace artwork
