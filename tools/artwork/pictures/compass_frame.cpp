// The compass window's frame: the host lays it behind the card's window, so
// it holds no pure black at all; a dark grey outline and the lubber line, a
// light grey bar with white ends, on a ground of (1, 1, 1).
#include "gauges/flight/compass/compass_card.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/pictures/pictures.h"

namespace artwork {
namespace {

constexpr int kWidth = 70;
constexpr Rgb kGround = {1, 1, 1};
constexpr Rgb kOutline = {72, 72, 72};
constexpr Rgb kLubberBar = {196, 196, 196};
constexpr Rgb kLubberEnds = {255, 255, 255};

constexpr PixelRect kOutlineBox = {1, 3, 68, 28};  // (1, 3) to (68, 30)
constexpr int kLubberTop = 1;
constexpr int kLubberBottom = 32;
// The two columns whose common edge lies under the card's heading.
constexpr int kLubberLeft = static_cast<int>(kLubberLine) - 1;

void DrawOutline(cairo_t* cr) {
  const PixelRect& box = kOutlineBox;
  FillPixels(cr, {box.x, box.y, box.width, 1}, kOutline);
  FillPixels(cr, {box.x, box.y + box.height - 1, box.width, 1}, kOutline);
  FillPixels(cr, {box.x, box.y, 1, box.height}, kOutline);
  FillPixels(cr, {box.x + box.width - 1, box.y, 1, box.height}, kOutline);
}

void DrawLubberLine(cairo_t* cr) {
  FillPixels(cr, {kLubberLeft, kLubberTop, 2, kLubberBottom + 1 - kLubberTop}, kLubberBar);
  FillPixels(cr, {kLubberLeft, kLubberTop, 2, 1}, kLubberEnds);
  FillPixels(cr, {kLubberLeft, kLubberBottom, 2, 1}, kLubberEnds);
}

}  // namespace

IndexedImage DrawCompassFrame(const Fonts&) {
  Canvas canvas(kWidth, kCardHeight);
  cairo_t* cr = canvas.context();
  FillPixels(cr, {0, 0, kWidth, kCardHeight}, kGround);
  DrawOutline(cr);
  DrawLubberLine(cr);
  // Every grey from the ground up has an entry of its own; the black entry
  // that every palette keeps is left unused.
  return canvas.ToIndexed(DesignPalette(0, {{kGround, kLubberEnds, 1}}));
}

}  // namespace artwork
