// What each of the eight modules must hold, written out from the gauges'
// tables: the tests compare the built modules against these.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/failures_mouse.h"
#include "framework/linkage.h"
#include "host/gauge/gauge_driver.h"
#include "host/module/module_host.h"

#include <gtest/gtest.h>

namespace gauge_tests {

struct ScaleEntry {
  Point point;
  double value;
};

struct NeedleExpectation {
  uint32_t resource_id;
  Point image_pivot;
  uint32_t token;
  bool has_callback;
  Point needle_tip;
  std::vector<ScaleEntry> scale;
  bool has_failures;
};

struct CardExpectation {
  uint32_t resource_id;
  Point position;
  uint32_t token_x;
  double min_x, max_x;
  uint32_t token_y;
  double min_y, max_y;
};

using MovingExpectation = std::variant<NeedleExpectation, CardExpectation>;

struct BitmapExpectation {
  uint32_t id;
  int32_t width;
  int32_t height;
  std::optional<uint8_t> black_index;  // none: the picture holds no pure black
  std::string file;                    // the committed picture, relative to the source tree
};

struct GaugeExpectation {
  std::string module;
  std::string gauge_name;
  int32_t default_size_mm;
  uint32_t dial_image_flags;
  bool dial_has_failures;
  std::vector<MovingExpectation> moving;
  std::vector<FailureBinding> failures;  // the gauge's one failure list
  std::vector<MouseArea> mouse_areas;    // end entry included
  std::string product_name;
  std::vector<BitmapExpectation> bitmaps;
};

const std::vector<GaugeExpectation>& AllGauges();
const GaugeExpectation& Gauge(const std::string& module);

// Modules load at a base other than their preferred one, as a host may place them.
inline constexpr uint32_t kTestBase = 0x30000000;
std::string ModulePath(const std::string& module);
std::unique_ptr<host::ModuleHost> LoadModule(const std::string& module,
                                             host::LoadOptions options = {.base = kTestBase});

// A module loaded at kTestBase with a driver over its records.
struct LoadedGauge {
  std::unique_ptr<host::ModuleHost> module;
  std::optional<host::GaugeDriver> driver;
};
// Fails the calling test and returns an empty LoadedGauge when the module
// does not load or its records cannot be walked.
LoadedGauge LoadGauge(const std::string& module);

// For parameterised tests: the module name as the test's name and in messages.
inline void PrintTo(const GaugeExpectation& gauge, std::ostream* out) { *out << gauge.module; }
std::string ModuleName(const testing::TestParamInfo<GaugeExpectation>& info);

}  // namespace gauge_tests
