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

// The two builds of every module: the GNU-style toolchain's in dist/ and the
// Windows-native conventions' in dist-cl/. A test of a module runs on both.
struct ModuleBuild {
  std::string folder;
  std::string test_suffix;  // after the module's name in a test's name
  friend bool operator==(const ModuleBuild&, const ModuleBuild&) = default;
};
inline const ModuleBuild kGnuBuild = {GAUGE_DIST_DIR, ""};
inline const ModuleBuild kClangClBuild = {GAUGE_DIST_CL_DIR, "_clang_cl"};

// Each of `cases` once for every build, the build set in its `build`.
template <class Case>
std::vector<Case> ForEveryBuild(const std::vector<Case>& cases) {
  std::vector<Case> all;
  for (const ModuleBuild& build : {kGnuBuild, kClangClBuild}) {
    for (Case one : cases) {
      one.build = build;
      all.push_back(std::move(one));
    }
  }
  return all;
}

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
  ModuleBuild build = kGnuBuild;
};

const std::vector<GaugeExpectation>& AllGauges();
const GaugeExpectation& Gauge(const std::string& module);

// Modules load at a base other than their preferred one, as a host may place them.
inline constexpr uint32_t kTestBase = 0x30000000;
std::string ModulePath(const std::string& module, const ModuleBuild& build = kGnuBuild);
std::unique_ptr<host::ModuleHost> LoadModule(const std::string& module, host::LoadOptions options = {.base = kTestBase},
                                             const ModuleBuild& build = kGnuBuild);

// A module loaded at kTestBase with a driver over its records.
struct LoadedGauge {
  std::unique_ptr<host::ModuleHost> module;
  std::optional<host::GaugeDriver> driver;
};
// Fails the calling test and returns an empty LoadedGauge when the module
// does not load or its records cannot be walked.
LoadedGauge LoadGauge(const std::string& module, const ModuleBuild& build = kGnuBuild);

// For parameterised tests: the module name as the test's name and in messages.
inline void PrintTo(const GaugeExpectation& gauge, std::ostream* out) {
  *out << gauge.module << gauge.build.test_suffix;
}
std::string ModuleName(const testing::TestParamInfo<GaugeExpectation>& info);

}  // namespace gauge_tests
