// Designed 256-colour palettes and the mapping of drawn colours onto them.
//
// A picture's palette is a set of ramps between the picture's own colours
// (face to lettering, bezel shadow to highlight, ...), so anti-aliased edges
// and shading land on a near entry. Mapping is plain nearest colour with no
// dithering: the same drawing always gives the same indices.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "tools/artwork/colour.h"

namespace artwork {

using Palette = std::array<Rgb, 256>;

// Evenly spaced colours from `from` to `to`, both included; `weight` is the
// ramp's share of the palette relative to the picture's other ramps.
struct Ramp {
  Rgb from;
  Rgb to;
  int weight;
};

// Pure black at `black_index` and nowhere else unless a ramp reaches it; the
// other 255 entries are the ramps laid out in order around it, each given a
// number of entries in proportion to its weight (at least two).
Palette DesignPalette(int black_index, std::initializer_list<Ramp> ramps);

// The entry nearest to `colour` in RGB space; the lowest index wins a tie.
uint8_t NearestIndex(const Palette& palette, Rgb colour);

}  // namespace artwork
