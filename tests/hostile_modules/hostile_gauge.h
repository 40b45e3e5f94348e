// The sound gauge of the broken modules, whole: each hostile module takes
// its records and puts one routine of its own in place of one of the
// header's lifecycle routines, or, by defining HOSTILE_NEEDLE_CALLBACK
// before it includes this file, in place of the needle's value callback.
#pragma once

#include <type_traits>

#include "tests/broken_modules/sound_gauge.h"

#ifndef HOSTILE_NEEDLE_CALLBACK
#define HOSTILE_NEEDLE_CALLBACK sound::ClampTemperature
#endif

namespace hostile {

inline constinit NeedleElement needle = Needle(sound::Needle(HOSTILE_NEEDLE_CALLBACK));
inline constinit auto moving_elements = MovingElements(needle);

// The sound header with `replacement` as the routine at `field`.
template <class Routine>
constexpr GaugeHeader HeaderWith(Routine GaugeHeader::*field, std::type_identity_t<Routine> replacement) {
  GaugeHeader header = sound::Header();
  header.*field = replacement;
  return header;
}

}  // namespace hostile

constinit StaticImageElement gauge_dial = Dial(sound::Dial(hostile::moving_elements.data()));
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
