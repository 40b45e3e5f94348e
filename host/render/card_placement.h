// Where the host shows a moving image (the compass card): through a window
// whose top-left corner is the element's position, kCardWindowWidth wide
// and as tall as the picture, with the picture shifted linearly by its x and
// y values. x = min_x puts the picture's column 0 at the window's left edge,
// x = max_x its last column at the window's right edge; y likewise over the
// picture's height less the window's, which is none for the compass card.
#pragma once

#include "framework/elements.h"

namespace host::render {

struct CardPlacement {
  int window_width;
  int window_height;
  double shift_x;  // picture column (from its left edge) at the window's left edge
  double shift_y;  // picture row at the window's top edge
};

CardPlacement PlaceCard(const MovingImageElement& card, double x, double y, int picture_width, int picture_height);

}  // namespace host::render
