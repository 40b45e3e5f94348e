// The needle of the RPM, airspeed and altimeter gauges: a dark round hub
// 23 pixels across and a pale yellow bar along row 11 with a stepped point.
#include "tools/artwork/canvas.h"
#include "tools/artwork/needle_parts.h"
#include "tools/artwork/pictures/pictures.h"

namespace artwork {
namespace {

constexpr int kWidth = 107;
constexpr int kHeight = 23;
constexpr Point kHubCentre = {11, 11};
constexpr int kBarStart = 21;

// Where each row of the bar ends: the outer rows stop short, so the bar
// narrows to three rows at its point.
struct BarRows {
  int top;
  int bottom;
  int last_column;
};
constexpr BarRows kBar[] = {{8, 14, 97}, {9, 13, 104}, {10, 12, 106}};

// Near-black greys with a green cast, as a blackened steel hub.
constexpr Finish kHubSteel = {{10, 14, 10}, {26, 34, 27}, {68, 80, 70}};

}  // namespace

IndexedImage DrawNeedle107x23(const Fonts&) {
  Canvas canvas(kWidth, kHeight);
  cairo_t* cr = canvas.context();
  DrawHub(cr, kHubCentre, 11.5, kHubSteel);
  for (const BarRows& rows : kBar) {
    FillPixels(cr, {kBarStart, rows.top, rows.last_column - kBarStart + 1, rows.bottom - rows.top + 1}, kPaleYellow);
  }
  return canvas.ToIndexed(
      DesignPalette(0, {{kHubSteel.shadow, kHubSteel.highlight, 6}, {kHubSteel.highlight, kPaleYellow, 1}}));
}

}  // namespace artwork
