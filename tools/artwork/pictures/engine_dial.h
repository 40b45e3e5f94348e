// What the four engine dials share: a dark bezel set with brass rivets or
// screw heads, a brass inner ring, a green face with white marks, and one
// palette for them all; and the three-point scale of the temperature, oil
// pressure and fuel dials.
#pragma once

#include <cairo.h>

#include <functional>
#include <span>
#include <string>

#include "framework/scale_marks.h"
#include "tools/artwork/fonts.h"
#include "tools/artwork/geometry.h"
#include "tools/artwork/indexed_image.h"
#include "tools/artwork/ticks.h"

namespace artwork {

inline constexpr Rgb kEngineDialWhite = {246, 246, 238};
inline constexpr TickStyle kEngineDialTick = {.width = 3.2, .colour = kEngineDialWhite};
inline const Polar kEngineDial = {PixelCentre(kDialCentre)};

// The bearing of a scale point about the dial's centre.
inline double EngineDialBearing(const ScaleMark& mark) { return kEngineDial.BearingOf(PixelCentre(mark.point)); }

enum class BezelFasteners { rivets, screw_heads };

// The face's marks and lettering, drawn once the case is in place.
using DrawDialMarks = std::function<void(cairo_t* cr, const Fonts& fonts)>;

IndexedImage DrawEngineDial(BezelFasteners fasteners, const Fonts& fonts, const DrawDialMarks& draw_marks);

// A scale of three points, at the outer ends of ticks about 72 degrees left
// of straight up, straight up and about 72 degrees right, with one
// unlabelled tick between the middle point and each end.
struct ThreePointScale {
  std::span<const ScaleMark, 3> points;
  double left_between;  // bearings of the unlabelled ticks
  double right_between;
};

// The temperature dial has no tick at its middle point; the others do.
enum class MiddleTick { absent, present };

void DrawThreePointTicks(cairo_t* cr, const ThreePointScale& scale, MiddleTick middle);

// The labels of the three points, left to right: the end ones just inside
// their ticks, the middle one just below its tick.
struct ThreePointLabels {
  std::string left;
  std::string middle;
  std::string right;
};

void DrawThreePointLabels(cairo_t* cr, const Fonts& fonts, std::span<const ScaleMark, 3> points,
                          const ThreePointLabels& labels);

}  // namespace artwork
