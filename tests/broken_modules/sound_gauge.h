// The parts of a sound gauge, a copy of the engine temperature gauge, from
// which every broken module builds its records, changing only what it
// breaks.
#pragma once

#include "framework/gauge.h"
#include "gauges/engine/engtemp/engtemp_scale.h"

namespace sound {

inline double GAUGE_CALL ClampTemperature(HostVariable* temperature) {
  return LimitToScale(temperature, kEngineTemperatureScale);
}

inline constinit auto failures = FailureList({{.failure_key = 1, .failure_action = 2}});
inline constinit auto scale = ScaleTable(kEngineTemperatureScale);

// The needle, with the callback and the scale a broken module gives it.
constexpr NeedleSpec Needle(Address<ValueCallback> callback = ClampTemperature, ScaleTableRef scale = sound::scale) {
  return {
      .resource_id = 0x2000,
      .image_pivot = {6, 8},
      .failures = failures.data(),
      .token = 181,
      .value_callback = callback,
      .needle_tip = {111, 9},
      .scale = scale,
  };
}

constexpr DialSpec Dial(Address<Address<ElementHeader>> next_elements) {
  return {.next_elements = next_elements, .failures = failures.data(), .image_flags = 1};
}

constexpr GaugeHeader Header() { return ::Header("Broken Gauge", 60); }

}  // namespace sound
