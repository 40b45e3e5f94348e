// What a worker does for its host: one job, on one module, whose code runs
// here and nowhere else.
//
//   {"job": "check", "name", "module", "budget"}: every finding as it is
//   found ({"finding": ...}), then {"checked": true}, or {"error": why the
//   file cannot be checked}.
//
//   {"job": "open", "name", "module", "budget"}: the module laid out at its
//   preferred base and its records walked, {"records", "states"}, then
//   GaugeInstall run, {"areas" or "areas_error"}; or {"records_error"}, or
//   {"error": why it cannot be loaded}. Then, for as long as the host sends them:
//     {"initialize": true} -> {"done": true}
//     {"readings": [...]}  -> {"done": true}
//     {"tick": N}          -> {"states": [...]}   N update and draw ticks,
//                                              after the readings it holds
//     {"settle": N}        -> {"states": [...]}   until the needles settle, N ticks at most
//   each of them {"error": ...} instead when the module's code fails.
//
// Before each routine of the module runs, the worker says so:
// {"running": "GaugeUpdate (0x10001020)"}.
#pragma once

namespace gaugehost {

// Serves the host on `in` and `out` until it closes `in`; the exit status.
int ServeHost(int in, int out);

}  // namespace gaugehost
