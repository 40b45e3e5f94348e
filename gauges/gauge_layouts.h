// What the gauges' own layouts tell the host beyond their records: the
// window each moving image shows through. A gauge is known by the name its
// header gives, as a panel names the gauges it shows.
#pragma once

#include <string_view>

#include "host/render/card_placement.h"

namespace gauges {

// None for a gauge without moving images, or one whose layout is not known
// here: its moving images then show whole.
host::render::MovingImageWindows MovingImageWindowsOf(std::string_view gauge_name);

}  // namespace gauges
