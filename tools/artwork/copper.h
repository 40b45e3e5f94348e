// Copper, lit as the other metals of the dials are (see kBrass).
#pragma once

#include "tools/artwork/shading.h"

namespace artwork {

inline constexpr Finish kCopper = {{72, 32, 16}, {156, 84, 48}, {232, 164, 114}};

}  // namespace artwork
