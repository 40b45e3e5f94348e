// The turn and slip needles (one picture): no hub, since the bar starts 21
// pixels out from the pivot at the left edge; a stepped bar ending in an
// arrowhead whose point fills rows 5 and 6 of the last column.
#include "tools/artwork/canvas.h"
#include "tools/artwork/pictures/pictures.h"

namespace artwork {
namespace {

constexpr int kWidth = 94;
constexpr int kHeight = 12;
constexpr Rgb kYellow = {255, 255, 153};
constexpr Rgb kDarkYellow = {16, 16, 8};

// The axis runs between rows 5 and 6; a section `half` rows wide covers rows
// 6 - half to 5 + half.
struct Section {
  int first_column;
  int last_column;
  int half;
};
constexpr Section kSections[] = {
    {21, 37, 6}, {38, 70, 5}, {71, 86, 4},               // the bar, narrowing in steps
    {87, 87, 5}, {88, 89, 6},                            // the barbs
    {90, 90, 5}, {91, 91, 4}, {92, 92, 2}, {93, 93, 1},  // the point
};

}  // namespace

IndexedImage DrawNeedle94x12(const Fonts&) {
  Canvas canvas(kWidth, kHeight);
  cairo_t* cr = canvas.context();
  for (const Section& s : kSections) {
    FillPixels(cr, {s.first_column, 6 - s.half, s.last_column - s.first_column + 1, 2 * s.half}, kYellow);
  }
  return canvas.ToIndexed(DesignPalette(0, {{kDarkYellow, kYellow, 1}}));
}

}  // namespace artwork
