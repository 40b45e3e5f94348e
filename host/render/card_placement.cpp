/*
 * Turns a moving image's x and y values into the window it shows through and the column and row of
 * its picture at that window's top-left corner; a picture without a window of its own shows
 * through one its own size.
 */
#include "host/render/card_placement.h"

#include <algorithm>
#include <cmath>

namespace host::render {

namespace {

// How far `value` lies from `low` towards `high`, from 0 to 1; a range of
// one value has nowhere to go.
double Fraction(double value, double low, double high) {
  // A NaN value or a one-value range gives 0, so the picture's column 0 lands on the window's left
  // edge. Otherwise, with low 0, high 360 and value 90, the result is 0.25; values outside the
  // range clamp to 0 or 1.
  if (low == high || std::isnan(value)) return 0.0;
  return std::clamp((value - low) / (high - low), 0.0, 1.0);
}

}  // namespace

MovingImageWindow WindowOf(const MovingImageWindows& windows, uint32_t resource_id, int picture_width,
                           int picture_height) {
  auto found = windows.find(resource_id);
  if (found != windows.end()) return found->second;
  return {picture_width, picture_height};
}

CardPlacement PlaceCard(const MovingImageElement& card, double x, double y, int picture_width, int picture_height,
                        const MovingImageWindow& window) {
  CardPlacement placement;
  // Shrinking the window to the picture keeps picture size less window size from going negative.
  // For example, a picture 400 wide behind a window 100 wide at fraction 0.25 shifts by 75, so
  // column 75 sits at the window's left edge.
  placement.window_width = std::min(window.width, picture_width);
  placement.window_height = std::min(window.height, picture_height);
  placement.shift_x = Fraction(x, card.min_x, card.max_x) * (picture_width - placement.window_width);
  placement.shift_y = Fraction(y, card.min_y, card.max_y) * (picture_height - placement.window_height);
  return placement;
}

}  // namespace host::render
