/*
 * Holds the expected contents of each gauge module as one table, built on first use and shared by
 * every test, and gives the helpers that load a built module for checking against it. Gauge picks
 * one entry by its module name. ModulePath, LoadModule and LoadGauge go from a build's folder to a
 * loaded module and then to a driver over its records. Load failures are reported as non-fatal
 * gtest failures, and the helpers return empty handles so a caller can check them and stop.
 */
#include "tests/modules/gauge_expectations.h"

#include <gtest/gtest.h>

namespace gauge_tests {

namespace {

constexpr Point kCentre = {151, 151};

// A mouse list with one open/close pair and no box set, holding the help id, and then the end
// entry that closes the list.
std::vector<MouseArea> SingleArea(uint32_t help_id) {
  return {
      {.area_type = AreaType::open, .cursor = -1, .help_id = help_id},
      {.area_type = AreaType::close, .cursor = -1},
      {.area_type = AreaType::end, .cursor = -1},
  };
}

// Three scale points used by the single-needle engine gauges: value 0 at the left point, `middle`
// at the top point and `top` at the right point. For example, EngineScale(300, 600) for engtemp
// maps (150, 64) to 300 and (236, 122) to 600.
std::vector<ScaleEntry> EngineScale(double middle, double top) {
  return {{{65, 123}, 0.0}, {{150, 64}, middle}, {{236, 122}, top}};
}

// Resource 0x2000 matches the id of kNeedle112, which these gauges list among their bitmaps.
NeedleExpectation Needle112(uint32_t token, std::vector<ScaleEntry> scale) {
  return {.resource_id = 0x2000,
          .image_pivot = {6, 8},
          .token = token,
          .has_callback = true,
          .needle_tip = {111, 9},
          .scale = std::move(scale),
          .has_failures = true};
}

// The resource, pivot and tip are passed in because rpm uses pivot {11, 12} while the airspeed and
// altimeter gauges use {12, 11}.
NeedleExpectation Needle107(uint32_t resource, Point pivot, uint32_t token, Point tip, std::vector<ScaleEntry> scale) {
  return {.resource_id = resource,
          .image_pivot = pivot,
          .token = token,
          .has_callback = true,
          .needle_tip = tip,
          .scale = std::move(scale),
          .has_failures = true};
}

// Every dial is resource 0x1000, 302 by 302 pixels, with black at palette index 0. Only the folder
// under gauges/ differs.
BitmapExpectation Dial(const std::string& folder) { return {0x1000, 302, 302, 0, "gauges/" + folder + "/dial.bmp"}; }
const BitmapExpectation kNeedle112 = {0x2000, 112, 17, 114, "gauges/needles/needle_112x17.bmp"};
const BitmapExpectation kNeedle107 = {0x1100, 107, 23, 0, "gauges/needles/needle_107x23.bmp"};

// Gauge returns the first entry whose module matches, so each module name must appear only once
// here.
std::vector<GaugeExpectation> MakeGauges() {
  std::vector<GaugeExpectation> gauges;
  gauges.push_back({
      .module = "engtemp",
      .gauge_name = "Engine Temp Gauge",
      .default_size_mm = 60,
      .dial_image_flags = 1,
      .dial_has_failures = true,
      .moving = {Needle112(181, EngineScale(300, 600))},
      .failures = {{1, 2, 0}, {10, 2, 0}},
      .mouse_areas = SingleArea(41010),
      .product_name = "Engine Temp Gauge",
      .bitmaps = {Dial("engine/engtemp"), kNeedle112},
  });
  gauges.push_back({
      .module = "oilpress",
      .gauge_name = "Oil Pressure Gauge",
      .default_size_mm = 60,
      .dial_image_flags = 1,
      .dial_has_failures = true,
      .moving = {Needle112(183, EngineScale(17880, 35760))},
      .failures = {{1, 2, 0}},
      .mouse_areas = SingleArea(42500),
      .product_name = "Oil Pressure Gauge",
      .bitmaps = {Dial("engine/oilpress"), kNeedle112},
  });
  gauges.push_back({
      .module = "rpm",
      .gauge_name = "RPM Gauge",
      .default_size_mm = 89,
      .dial_image_flags = 0x11,
      .dial_has_failures = false,
      .moving = {Needle107(0x1100, {11, 12}, 170, {105, 12},
                           {{{74, 227}, 0},
                            {{44, 136}, 4098},
                            {{75, 76}, 6830},
                            {{102, 56}, 8196},
                            {{133, 45}, 9562},
                            {{168, 45}, 10928},
                            {{199, 55}, 12294},
                            {{227, 74}, 13660},
                            {{245, 103}, 15026},
                            {{257, 136}, 16384},
                            {{256, 167}, 17750}})},
      .failures = {{1, 2, 0}, {2, 2, 0}},
      .mouse_areas = SingleArea(40992),
      .product_name = "RPM Gauge",
      .bitmaps = {Dial("engine/rpm"), kNeedle107},
  });
  gauges.push_back({
      .module = "ctrfuel",
      .gauge_name = "Fuel Gauge",
      .default_size_mm = 60,
      .dial_image_flags = 1,
      .dial_has_failures = true,
      .moving = {Needle112(297, EngineScale(8192, 16384))},
      .failures = {{1, 2, 0}, {10, 2, 0}},
      .mouse_areas = SingleArea(42500),
      .product_name = "Center Tank Fuel Gauge",
      .bitmaps = {Dial("engine/ctrfuel"), kNeedle112},
  });
  // The slip needle is the only needle here with no value callback. Its scale runs from 127 on the
  // right through 0 at the bottom to -127 on the left.
  NeedleExpectation slip = {.resource_id = 0x1100,
                            .image_pivot = {0, 6},
                            .token = 69,
                            .has_callback = false,
                            .needle_tip = {93, 6},
                            .scale = {{{223, 215}, 127}, {{151, 263}, 0}, {{79, 215}, -127}},
                            .has_failures = true};
  // The turn needle is copied from slip, so it keeps slip's pivot, tip and failure flag, and only
  // the fields below are changed.
  NeedleExpectation turn = slip;
  turn.resource_id = 0x1200;
  turn.token = 70;
  turn.has_callback = true;
  turn.scale = {{{54, 90}, -900}, {{151, 38}, 0}, {{250, 90}, 900}};
  // The mouse areas nest: an outer open with help id 0 contains the top half box {0, 0, 302, 151}
  // and the bottom half box {0, 151, 302, 151}, each with its own help id. The outer pair closes
  // before the end entry.
  gauges.push_back({
      .module = "turnslip",
      .gauge_name = "Turn & Slip Gauge",
      .default_size_mm = 89,
      .dial_image_flags = 1,
      .dial_has_failures = false,
      .moving = {slip, turn},
      .failures = {{18, 1, 0}, {1, 2, 0}},
      .mouse_areas =
          {
              {.area_type = AreaType::open, .cursor = -1, .help_id = 0},
              {.area_type = AreaType::open, .box = {0, 0, 302, 151}, .cursor = -1, .help_id = 42246},
              {.area_type = AreaType::close, .cursor = -1},
              {.area_type = AreaType::open, .box = {0, 151, 302, 151}, .cursor = -1, .help_id = 42247},
              {.area_type = AreaType::close, .cursor = -1},
              {.area_type = AreaType::close, .cursor = -1},
              {.area_type = AreaType::end, .cursor = -1},
          },
      .product_name = "Turn & Slip Gauge",
      .bitmaps = {Dial("flight/turnslip"),
                  {0x1100, 94, 12, 0, "gauges/needles/needle_94x12.bmp"},
                  {0x1200, 94, 12, 0, "gauges/needles/needle_94x12.bmp"}},
  });
  gauges.push_back({
      .module = "metricasi",
      .gauge_name = "Metric ASI",
      .default_size_mm = 89,
      .dial_image_flags = 3,
      .dial_has_failures = false,
      .moving = {Needle107(0x1100, {12, 11}, 61, {106, 11},
                           {{{151, 51}, 0},
                            {{211, 71}, 22},
                            {{247, 120}, 43},
                            {{247, 184}, 65},
                            {{211, 232}, 86},
                            {{151, 252}, 108},
                            {{92, 234}, 130},
                            {{54, 185}, 151},
                            {{54, 121}, 172},
                            {{92, 70}, 194}})},
      .failures = {{6, 1, 0}, {3, 1, 0}},
      .mouse_areas = SingleArea(41993),
      .product_name = "Metric Airspeed Gauge",
      .bitmaps = {Dial("flight/metricasi"), kNeedle107},
  });
  gauges.push_back({
      .module = "altimeter",
      .gauge_name = "Metric Altimeter",
      .default_size_mm = 89,
      .dial_image_flags = 3,
      .dial_has_failures = false,
      .moving = {Needle107(0x1100, {12, 11}, 74, {106, 11},
                           {{{151, 46}, 0},
                            {{226, 75}, 3280},
                            {{258, 149}, 6560},
                            {{225, 227}, 9840},
                            {{151, 260}, 13120},
                            {{75, 228}, 16400},
                            {{43, 150}, 19680},
                            {{74, 75}, 22960}})},
      .failures = {{7, 1, 0}, {3, 1, 0}},
      .mouse_areas = SingleArea(41984),
      .product_name = "Altimeter",
      .bitmaps = {Dial("flight/altimeter"), kNeedle107},
  });
  // The compass moves a card image along x only: token 83 over the range 0 to 360. Its y token and
  // range are all zero. The frame bitmap's empty black_index means it has no pure black.
  gauges.push_back({
      .module = "compass",
      .gauge_name = "Compass",
      .default_size_mm = 57,
      .dial_image_flags = 1,
      .dial_has_failures = false,
      .moving = {CardExpectation{.resource_id = 0x2000,
                                 .position = {22, 41},
                                 .token_x = 83,
                                 .min_x = 0,
                                 .max_x = 360,
                                 .token_y = 0,
                                 .min_y = 0,
                                 .max_y = 0}},
      .failures = {{12, 1, 0}},
      .mouse_areas = SingleArea(42254),
      .product_name = "Compass",
      .bitmaps = {{0x1000, 115, 143, 0, "gauges/flight/compass/housing.bmp"},
                  {0x2000, 609, 34, 77, "gauges/flight/compass/card.bmp"},
                  {0x2003, 70, 34, std::nullopt, "gauges/flight/compass/frame.bmp"}},
  });
  return gauges;
}

}  // namespace

// A function-local static is built once, on the first call and safely across threads, so
// references from here and from Gauge stay valid for the whole run.
const std::vector<GaugeExpectation>& AllGauges() {
  static const std::vector<GaugeExpectation> gauges = MakeGauges();
  return gauges;
}

// A linear search of at most eight entries. An unknown name throws std::invalid_argument instead
// of returning a dangling reference.
const GaugeExpectation& Gauge(const std::string& module) {
  for (const GaugeExpectation& gauge : AllGauges()) {
    if (gauge.module == module) return gauge;
  }
  throw std::invalid_argument("no gauge " + module);
}

// For example, module "rpm" with a build whose folder is "dist" gives "dist/rpm.dll".
std::string ModulePath(const std::string& module, const ModuleBuild& build) {
  return build.folder + "/" + module + ".dll";
}

std::unique_ptr<host::ModuleHost> LoadModule(const std::string& module, host::LoadOptions options,
                                             const ModuleBuild& build) {
  // A failed load is recorded with EXPECT_TRUE, not ASSERT, so the test goes on. The nullptr
  // returned lets the caller decide whether to stop.
  auto host = host::ModuleHost::LoadFile(ModulePath(module, build), options);
  EXPECT_TRUE(host) << host.error().message;
  return host ? std::move(*host) : nullptr;
}

// The module is always loaded at kTestBase. driver stays nullopt if the module fails to load or
// the driver cannot be created, and the module pointer is null only in the first case.
LoadedGauge LoadGauge(const std::string& module, const ModuleBuild& build) {
  LoadedGauge gauge{LoadModule(module, {.base = kTestBase}, build), std::nullopt};
  if (!gauge.module) return gauge;
  auto driver = host::GaugeDriver::Create(*gauge.module);
  EXPECT_TRUE(driver) << driver.error().message;
  if (driver) gauge.driver.emplace(std::move(*driver));
  return gauge;
}

// The build's suffix keeps the two builds' test names apart. For example, "rpm" gives "rpm" for
// the GNU-style build and "rpm_clang_cl" for the other.
std::string ModuleName(const testing::TestParamInfo<GaugeExpectation>& info) {
  return info.param.module + info.param.build.test_suffix;
}

}  // namespace gauge_tests
