// The compass housing: a dark blue-grey bezel with a light inner ring round a
// plain glass face, and the adjusting knob below it. The card and its frame
// are laid over the middle of the face, so the face has no opening and no
// marks of its own.
#include "tools/artwork/canvas.h"
#include "tools/artwork/dial_parts.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/ticks.h"

namespace artwork {
namespace {

constexpr int kWidth = 115;
constexpr int kHeight = 143;

constexpr Rgb kNearBlack = {5, 6, 8};  // the bezel's outer edge fading into the ground
constexpr Finish kBlueGrey = {{16, 20, 26}, {48, 56, 68}, {118, 128, 142}};
constexpr Finish kLightRing = {{104, 112, 122}, {168, 176, 186}, {226, 230, 236}};
constexpr Rgb kGlassMiddle = {44, 54, 66};
constexpr Rgb kGlassEdge = {22, 28, 36};
constexpr Rgb kGlassGleam = {150, 166, 186};

// Columns 1 to 113 and rows 1 to 112: the one circle that fits both is
// centred between columns 57 and 58.
constexpr Vec kCentre = {57.5, 57.0};
constexpr double kBezelOuter = 56.0;
constexpr double kBezelInner = 46.5;
constexpr double kGlassRadius = 43.0;

// Columns 46 to 67 and rows 115 to 141: a knurled knob on a short stem that
// runs up under the bezel.
constexpr Vec kKnobCentre = {57.0, 131.0};
constexpr double kKnobRadius = 11.0;
constexpr double kKnobCapRadius = 7.0;
constexpr int kKnurls = 20;
constexpr PixelRect kStem = {52, 115, 10, 8};

void AddStop(cairo_pattern_t* pattern, double offset, Rgb colour, double alpha) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                                    alpha);
}

// A soft gleam on the glass at the upper left, fading out towards the middle.
void DrawGleam(cairo_t* cr) {
  const Vec spot = {kCentre.x - 17.0, kCentre.y - 19.0};
  cairo_pattern_t* gleam = cairo_pattern_create_radial(spot.x, spot.y, 0, spot.x, spot.y, 24.0);
  AddStop(gleam, 0.0, kGlassGleam, 0.45);
  AddStop(gleam, 1.0, kGlassGleam, 0.0);
  cairo_set_source(cr, gleam);
  cairo_pattern_destroy(gleam);
  FillCircle(cr, kCentre, kGlassRadius);
}

void DrawCase(cairo_t* cr) {
  DrawBezel(cr, kCentre, {.outer_radius = kBezelOuter, .inner_radius = kBezelInner, .finish = kBlueGrey});
  DrawRing(cr, kCentre, kBezelInner, kGlassRadius, kLightRing);
  DrawFace(cr, kCentre, kGlassRadius, kGlassMiddle, kGlassEdge);
  DrawGleam(cr);
}

// The knurled rim is lit like a slope so its grooves show against it; the
// cap is a dome.
void DrawKnob(cairo_t* cr) {
  const Vec stem_middle = {kStem.x + kStem.width / 2.0, kStem.y + kStem.height / 2.0};
  UseSlopeLight(cr, stem_middle, kStem.width, kBlueGrey.highlight, kBlueGrey.body, kBlueGrey.shadow);
  cairo_rectangle(cr, kStem.x, kStem.y, kStem.width, kStem.height);
  cairo_fill(cr);
  UseSlopeLight(cr, kKnobCentre, kKnobRadius, kBlueGrey.highlight, kBlueGrey.body, kBlueGrey.shadow);
  FillCircle(cr, kKnobCentre, kKnobRadius);
  const Polar knob = {kKnobCentre};
  for (int i = 0; i < kKnurls; ++i) {
    DrawTick(cr, knob, 360.0 * i / kKnurls, kKnobCapRadius, kKnobRadius - 0.6,
             {.width = 1.0, .colour = kBlueGrey.shadow});
  }
  UseDomeLight(cr, kKnobCentre, kKnobCapRadius, kBlueGrey);
  FillCircle(cr, kKnobCentre, kKnobCapRadius);
}

// Ramps for the bezel and knob from the ground to their highlight, the light
// ring and its edges, and the glass from its edge to the gleam.
Palette HousingPalette() {
  return DesignPalette(0, {{kNearBlack, kBlueGrey.shadow, 1},
                           {kBlueGrey.shadow, kBlueGrey.highlight, 5},
                           {kBlueGrey.body, kLightRing.shadow, 1},
                           {kLightRing.shadow, kLightRing.highlight, 3},
                           {kLightRing.shadow, kGlassEdge, 1},
                           {kGlassEdge, kGlassMiddle, 2},
                           {kGlassMiddle, kGlassGleam, 2}});
}

}  // namespace

IndexedImage DrawCompassHousing(const Fonts&) {
  Canvas canvas(kWidth, kHeight);
  cairo_t* cr = canvas.context();
  DrawCase(cr);
  DrawKnob(cr);
  return canvas.ToIndexed(HousingPalette());
}

}  // namespace artwork
