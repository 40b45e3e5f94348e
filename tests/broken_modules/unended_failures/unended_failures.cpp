// Broken on purpose: the failure list has no end entry. Its bindings run on
// for longer than any reader looks for the end, so what follows the list in
// memory cannot happen to end it.
#include <array>

#include "tests/broken_modules/sound_gauge.h"

namespace {

constexpr std::array<FailureBinding, 80> BindingsWithoutEnd() {
  std::array<FailureBinding, 80> bindings{};
  for (uint32_t i = 0; i < bindings.size(); ++i) bindings[i] = {.failure_key = i + 1, .failure_action = 2};
  return bindings;
}

constinit auto failures = BindingsWithoutEnd();

constexpr NeedleSpec NeedleWithUnendedFailures() {
  NeedleSpec needle = sound::Needle();
  needle.failures = failures.data();
  return needle;
}

constinit NeedleElement needle = Needle(NeedleWithUnendedFailures());
constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial({.next_elements = moving_elements.data(), .image_flags = 1});
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
