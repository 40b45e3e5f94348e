// Broken on purpose: the callback converts its reading in two steps on the
// x87 unit without fixing the precision, so the step between them is
// rounded to 53 bits or to 64 as the host's control word happens to say,
// and the result's last bits depend on the host.
#include "tests/broken_modules/sound_gauge.h"

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kSecondsPerMinute = 60.0;

double GAUGE_CALL FeetPerMinuteAsMetresPerSecond(HostVariable* speed) {
  const double metres_per_second = speed->value * kMetresPerFoot / kSecondsPerMinute;
  return metres_per_second > 600.0 ? 600.0 : metres_per_second >= 0.0 ? metres_per_second : 0.0;
}

constinit NeedleElement needle = Needle(sound::Needle(FeetPerMinuteAsMetresPerSecond));
constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial(sound::Dial(moving_elements.data()));
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
