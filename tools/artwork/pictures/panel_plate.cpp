// The example panel's plate: a sheet of dark grey metal in a matte finish,
// lit from above and shadowed under the glare shield along its top edge,
// with a bevelled edge and a screw in each corner and the middle of each
// side. The gauges stand on it wherever the panel file places them, so it
// has no holes of its own.
#include "tools/artwork/canvas.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/screw_heads.h"

namespace artwork {
namespace {

// The panel file's 324 × 236 mm at the resolution the panel is drawn at:
// the flight gauges' 302-pixel dials over their 89 mm.
constexpr int kWidth = 1100;
constexpr int kHeight = 801;

constexpr Rgb kPlateTop = {64, 68, 72};
constexpr Rgb kPlateBottom = {44, 47, 51};
constexpr Rgb kGlareShadow = {20, 22, 24};
constexpr Rgb kBevelLight = {104, 110, 116};
constexpr Rgb kBevelDark = {16, 17, 19};
constexpr Finish kSteel = {{52, 54, 58}, {118, 122, 128}, {196, 200, 206}};
constexpr Rgb kScrewSlot = {24, 25, 28};
constexpr Rgb kScrewShadow = {28, 30, 33};

constexpr double kBevel = 4.0;
constexpr double kGlareDepth = 28.0;  // how far the glare shield's shadow reaches down
constexpr double kScrewInset = 16.0;  // from the plate's edges to a screw's centre

void AddStop(cairo_pattern_t* pattern, double offset, Rgb colour, double alpha = 1.0) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                                    alpha);
}

void DrawSheet(cairo_t* cr) {
  cairo_pattern_t* light = cairo_pattern_create_linear(0, 0, 0, kHeight);
  AddStop(light, 0.0, kPlateTop);
  AddStop(light, 1.0, kPlateBottom);
  cairo_set_source(cr, light);
  cairo_pattern_destroy(light);
  cairo_paint(cr);
  cairo_pattern_t* shadow = cairo_pattern_create_linear(0, 0, 0, kGlareDepth);
  AddStop(shadow, 0.0, kGlareShadow, 0.9);
  AddStop(shadow, 1.0, kGlareShadow, 0.0);
  cairo_set_source(cr, shadow);
  cairo_pattern_destroy(shadow);
  cairo_rectangle(cr, 0, 0, kWidth, kGlareDepth);
  cairo_fill(cr);
}

// Light on the left edge, dark on the right and bottom: the sheet's edges
// are folded back, and the light comes from above.
void DrawBevel(cairo_t* cr) {
  SetColour(cr, kBevelLight);
  cairo_rectangle(cr, 0, kGlareDepth, kBevel, kHeight - kGlareDepth);
  cairo_fill(cr);
  SetColour(cr, kBevelDark);
  cairo_rectangle(cr, kWidth - kBevel, 0, kBevel, kHeight);
  cairo_rectangle(cr, 0, kHeight - kBevel, kWidth, kBevel);
  cairo_fill(cr);
}

void DrawScrews(cairo_t* cr) {
  const double xs[] = {kScrewInset, kWidth / 2.0, kWidth - kScrewInset};
  const double ys[] = {kScrewInset + kGlareDepth / 2, kHeight / 2.0, kHeight - kScrewInset};
  double slot = 20.0;
  for (double y : ys) {
    for (double x : xs) {
      if (x == kWidth / 2.0 && y == kHeight / 2.0) continue;  // no screw in the middle of the panel
      DrawScrewHeads(cr, Polar{{x, y}},
                     {.head = {.count = 1,
                               .first_bearing = 0,
                               .circle_radius = 0,
                               .head_radius = 7.0,
                               .finish = kSteel,
                               .cast_shadow = kScrewShadow},
                      .slot = kScrewSlot,
                      .slot_width = 1.8,
                      .first_slot_bearing = slot,
                      .slot_turn = 0});
      slot += 55.0;
    }
  }
}

// Ramps for the sheet from its shadow to its light and its bevel, and for
// the screws from their slot to their highlight.
Palette PlatePalette() {
  return DesignPalette(0, {{kBevelDark, kGlareShadow, 1},
                           {kGlareShadow, kPlateBottom, 3},
                           {kPlateBottom, kPlateTop, 6},
                           {kPlateTop, kBevelLight, 2},
                           {kScrewSlot, kSteel.shadow, 1},
                           {kSteel.shadow, kSteel.highlight, 4}});
}

}  // namespace

IndexedImage DrawPanelPlate(const Fonts&) {
  Canvas canvas(kWidth, kHeight);
  cairo_t* cr = canvas.context();
  DrawSheet(cr);
  DrawBevel(cr);
  DrawScrews(cr);
  return canvas.ToIndexed(PlatePalette());
}

}  // namespace artwork
