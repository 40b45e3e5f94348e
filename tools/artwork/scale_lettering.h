// Figures and letters that belong to a scale mark, set just inside its tick.
#pragma once

#include <cairo.h>

#include <string>

#include "tools/artwork/geometry.h"
#include "tools/artwork/text.h"

namespace artwork {

// Where a label goes: on the radial line at `bearing`, inside the tick that
// starts `tick_inner_radius` from the centre, with `gap` pixels of face
// between the label's ink and the tick.
struct InsideTick {
  double bearing;
  double tick_inner_radius;
  double gap;
};

// Draws `text` upright, centred on the radial line, as far out as it goes:
// a wide label on a slanting line stands further in than a narrow one.
void DrawTextInsideTick(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text,
                        const Polar& dial, const InsideTick& place);

}  // namespace artwork
