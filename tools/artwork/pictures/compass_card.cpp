// The compass card: a strip of headings, decreasing from left to right, with
// a tick every 5 degrees and a figure in tens of degrees over every 10-degree
// tick. Every mark stands where the host brings it under the lubber line, so
// the strip is laid out by CardPositionOfHeading, the placement the module
// and the host share.
#include <cmath>
#include <string>

#include "gauges/flight/compass/compass_card.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/pixel_text.h"

namespace artwork {
namespace {

constexpr Rgb kOlive = {46, 48, 24};
constexpr Rgb kGold = {194, 176, 61};
constexpr int kBlackIndex = 77;

constexpr int kBandTop = 4;
constexpr int kBandBottom = 31;
constexpr int kTickBottom = 30;
constexpr int kFigureBaseline = 18;  // the figures sit midway between band top and ticks

struct TickShape {
  double width;
  int top;
};
constexpr TickShape kTenDegreeTick = {2.0, 21};
constexpr TickShape kFiveDegreeTick = {1.0, 23};

// Figures for 0, 30, 60, ... stand out, 10 pixels tall beside the others'
// 8; narrowed so that a figure of two digits leaves a clear gap to its
// neighbours 15 pixels away.
constexpr PixelTextStyle kCardinalFigure = {{Typeface::sans_bold, 13.7, kGold}, 0.62};
constexpr PixelTextStyle kFigure = {{Typeface::sans_bold, 11.0, kGold}, 0.70};

// The headings at the strip's two ends.
constexpr double kLeftmostHeading = 360.0 + kLubberLine / kCardPixelsPerDegree;
constexpr double kRightmostHeading = 360.0 - (kCardWidth - kLubberLine) / kCardPixelsPerDegree;

// Centred on the heading's position, so a two-column tick has the position
// on the edge between its columns and a one-column tick covers it.
void DrawTick(cairo_t* cr, double heading, const TickShape& tick) {
  SetColour(cr, kGold);
  cairo_rectangle(cr, CardPositionOfHeading(heading) - tick.width / 2, tick.top, tick.width,
                  kTickBottom + 1 - tick.top);
  cairo_fill(cr);
}

// In tens of degrees, 0 to 35, also for the headings past either end.
int FigureOf(int heading) { return (heading / 10 % 36 + 36) % 36; }

void DrawFigure(cairo_t* cr, const Fonts& fonts, int heading) {
  const int figure = FigureOf(heading);
  const PixelTextStyle& style = figure % 3 == 0 ? kCardinalFigure : kFigure;
  DrawPixelAlignedText(cr, fonts, style, std::to_string(figure), CardPositionOfHeading(heading), kFigureBaseline);
}

void DrawGraduation(cairo_t* cr, const Fonts& fonts) {
  const int first = static_cast<int>(std::floor(kLeftmostHeading / 5)) * 5;
  for (int heading = first; heading > kRightmostHeading; heading -= 5) {
    if (heading % 10 == 0) {
      DrawTick(cr, heading, kTenDegreeTick);
      DrawFigure(cr, fonts, heading);
    } else {
      DrawTick(cr, heading, kFiveDegreeTick);
    }
  }
}

}  // namespace

IndexedImage DrawCompassCard(const Fonts& fonts) {
  Canvas canvas(kCardWidth, kCardHeight);
  cairo_t* cr = canvas.context();
  FillPixels(cr, {0, kBandTop, kCardWidth, kBandBottom + 1 - kBandTop}, kOlive);
  DrawGraduation(cr, fonts);
  return canvas.ToIndexed(DesignPalette(kBlackIndex, {{kOlive, kGold, 1}}));
}

}  // namespace artwork
