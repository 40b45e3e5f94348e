/*
 * Looks up the windows a gauge's moving images show through by its header name; only "Compass" has
 * an entry, giving its card's window size and frame resource.
 */
#include "gauges/gauge_layouts.h"

#include "gauges/flight/compass/compass_card.h"

namespace gauges {

host::render::MovingImageWindows MovingImageWindowsOf(std::string_view gauge_name) {
  if (gauge_name == "Compass") {
    return {{kCardResource, {.width = kCardWindowWidth, .height = kCardHeight, .frame_resource = kCardFrameResource}}};
  }
  return {};
}

}  // namespace gauges
