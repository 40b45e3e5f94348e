// The needle of the engine temperature, oil pressure and centre tank fuel
// gauges: a grey hub with a dark pivot pin, and a pale yellow blade that
// tapers from 13 rows where it leaves the hub to one pixel at (111, 8).
#include <cmath>

#include "tools/artwork/canvas.h"
#include "tools/artwork/needle_parts.h"
#include "tools/artwork/pictures/pictures.h"

namespace artwork {
namespace {

constexpr int kWidth = 112;
constexpr int kHeight = 17;
constexpr int kAxisRow = 8;
constexpr Point kHubCentre = {6, kAxisRow};
constexpr int kBladeStart = 13;  // the column just right of the hub
constexpr int kTipColumn = kWidth - 1;
constexpr int kBladeHalfHeight = 6;  // rows either side of the axis at the hub

// The ground is entry 114; entry 0 is the pin's dark grey, where the hub's
// ramp begins.
constexpr int kBlackIndex = 114;
constexpr Rgb kPinGrey = {16, 16, 16};
constexpr Finish kHubGrey = {{44, 44, 44}, {128, 128, 126}, {214, 214, 210}};

// Rows either side of the axis that the blade covers in `column`, falling
// evenly to none at the tip.
int HalfHeight(int column) {
  return static_cast<int>(
      std::lround(static_cast<double>(kBladeHalfHeight) * (kTipColumn - column) / (kTipColumn - kBladeStart)));
}

void DrawBlade(cairo_t* cr) {
  for (int column = kBladeStart; column <= kTipColumn; ++column) {
    const int half = HalfHeight(column);
    FillPixels(cr, {column, kAxisRow - half, 1, 2 * half + 1}, kPaleYellow);
  }
}

}  // namespace

IndexedImage DrawNeedle112x17(const Fonts&) {
  Canvas canvas(kWidth, kHeight);
  cairo_t* cr = canvas.context();
  DrawHub(cr, kHubCentre, 6.5, kHubGrey);
  FillPixels(cr, {kHubCentre.x - 1, kHubCentre.y - 1, 3, 3}, kPinGrey);
  DrawBlade(cr);
  return canvas.ToIndexed(
      DesignPalette(kBlackIndex, {{kPinGrey, kHubGrey.highlight, 6}, {kHubGrey.highlight, kPaleYellow, 1}}));
}

}  // namespace artwork
