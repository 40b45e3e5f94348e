// Lettering set against a spot of the dial by a chosen point of its inked
// box, such as a corner, so a word can stand just beside a scale point
// whatever its letters' side bearings.
#pragma once

#include <cairo.h>

#include <string>

#include "tools/artwork/fonts.h"
#include "tools/artwork/geometry.h"
#include "tools/artwork/text.h"

namespace artwork {

// A point of the inked box as fractions of its width and height from its
// top-left corner: {0, 0} is that corner, {1, 0} the top-right one.
struct BoxPoint {
  double across;
  double down;
};
inline constexpr BoxPoint kTopLeft = {0.0, 0.0};
inline constexpr BoxPoint kTopRight = {1.0, 0.0};

// Draws `text` upright with the point `at` of its inked box on `anchor`.
void DrawAnchoredText(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text, Vec anchor,
                      BoxPoint at);

}  // namespace artwork
