// Where the host shows a moving image (such as a compass card): through a
// window whose top-left corner is the element's position, with the picture
// shifted linearly by its x and y values. x = min_x puts the picture's column
// 0 at the window's left edge, x = max_x its last column at the window's
// right edge; y likewise over the picture's height less the window's. The
// records do not give the window: whoever knows the gauge's layout does.
#pragma once

#include <cstdint>
#include <map>

#include "framework/elements.h"

namespace host::render {

struct MovingImageWindow {
  int width = 0;
  int height = 0;
  // A picture of the module drawn as the window's backdrop, or 0 for none.
  uint32_t frame_resource = 0;
};

// The windows of a gauge's moving images, by the resource id of each image's
// picture. An image without one shows whole, through a window its own size.
using MovingImageWindows = std::map<uint32_t, MovingImageWindow>;

struct CardPlacement {
  int window_width;
  int window_height;
  double shift_x;  // picture column (from its left edge) at the window's left edge
  double shift_y;  // picture row at the window's top edge
};

// The window `windows` gives the picture `resource_id`, or one the picture's
// own size.
MovingImageWindow WindowOf(const MovingImageWindows& windows, uint32_t resource_id, int picture_width,
                           int picture_height);

// A window larger than the picture shrinks to it.
CardPlacement PlaceCard(const MovingImageElement& card, double x, double y, int picture_width, int picture_height,
                        const MovingImageWindow& window);

}  // namespace host::render
