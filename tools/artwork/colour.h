// Colours of the artwork, as the bitmaps store them. The host draws pure
// black as transparent, so drawn shapes keep clear of it.
#pragma once

#include "support/colour.h"

namespace artwork {

using support::kPureBlack;
using support::Rgb;

}  // namespace artwork
