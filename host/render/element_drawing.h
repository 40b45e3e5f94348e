// How the host draws each kind of element onto the gauge, in dial pixels.
// A point (x, y) names the pixel that covers x to x + 1 and y to y + 1, so
// anchoring one picture's point on another's lines up pixel centres.
#pragma once

#include <cairo.h>

#include "framework/elements.h"
#include "host/render/card_placement.h"

namespace host::render {

// A fixed picture with its image_pivot on its position.
void DrawStaticImage(cairo_t* cr, cairo_surface_t* picture, const ElementHeader& header);

// A needle turned `angle` degrees clockwise from pointing right (the way
// its picture is drawn) about its image_pivot, which stands on its position.
void DrawNeedle(cairo_t* cr, cairo_surface_t* picture, const ElementHeader& header, double angle);

// A moving image behind its window, whose top-left corner is the element's
// position: the frame, when there is one, as the window's backdrop, then the
// picture with its image_pivot, shifted by the x and y values, on the
// position; both clipped to the window.
void DrawMovingImage(cairo_t* cr, cairo_surface_t* picture, cairo_surface_t* frame, const MovingImageElement& card,
                     double x, double y, const MovingImageWindow& window);

}  // namespace host::render
