// The value callbacks of every module, run as the host runs them: on the
// real x87 code, bit for bit over a table of edge values and a spread of
// others, under the x87 control word a 32-bit Windows process starts with,
// under 64-bit precision and under two more a host might set, writing
// nothing but their own value; and the same bits from either toolchain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <random>

#include "host/gauge/gauge_driver.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

using host::CallResult;
using host::GaugeDriver;
using ::testing::IsEmpty;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// What a callback returns, and what its variable's value holds afterwards.
struct Outcome {
  double result;
  double value_after;
};

using Model = std::function<Outcome(double value)>;

// Limit to [lo, hi]: the upper limit first and strictly, then anything not at
// or above the lower limit (a NaN too); the limit is stored only when it limits.
Model Limit(double lo, double hi) {
  return [=](double value) -> Outcome {
    if (value > hi) return {hi, hi};
    if (!(value >= lo)) return {lo, lo};
    return {value, value};
  };
}

Model DivideThenLimit(double divisor, double lo, double hi) {
  return [=](double value) { return Limit(lo, hi)(value / divisor); };
}

Model Reverse(double full_circle) {
  return [=](double value) -> Outcome {
    const double reversed = full_circle - value;
    return {!(reversed >= 0.0) || reversed > full_circle ? 0.0 : reversed, value};
  };
}

Model Constant(double constant) {
  return [=](double value) -> Outcome { return {constant, value}; };
}

// A case the gauges name: the reading, the result, the value afterwards.
struct Named {
  double reading;
  double result;
  double after;
};

struct CallbackCase {
  std::string name;
  std::string module;
  size_t element;       // in the next-element list
  bool y_axis = false;  // a moving image's y callback
  Model model;
  double lo, hi;             // around which the edge values cluster
  std::vector<double> also;  // further values worth a look
  std::vector<Named> named;
  // A target for the longest path of the GNU-style build's i686 code, where
  // there is one. The cl-style build's /arch:IA32 code runs on any x86 and
  // compares through the x87 status word, which takes a few more.
  int max_instructions = 0;
  ModuleBuild build = kGnuBuild;
};

double Above(double value) { return std::nextafter(value, kInfinity); }
double Below(double value) { return std::nextafter(value, -kInfinity); }

// The cases every limiting callback shares: on a limit, just past it, the
// infinities, a NaN and minus zero.
std::vector<Named> LimitCases(double lo, double hi, std::vector<Named> more) {
  std::vector<Named> cases = {{hi, hi, hi},        {Above(hi), hi, hi},  {lo, lo, lo},  {Below(lo), lo, lo},
                              {kInfinity, hi, hi}, {-kInfinity, lo, lo}, {kNaN, lo, lo}};
  if (lo == 0) cases.insert(cases.end(), {{-0.0, -0.0, -0.0}, {-kTiny, 0.0, 0.0}});
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

const std::vector<CallbackCase>& Callbacks() {
  static const std::vector<CallbackCase> cases = {
      {.name = "ClampEngineTemperature",
       .module = "engtemp",
       .element = 0,
       .model = Limit(0, 600),
       .lo = 0,
       .hi = 600,
       .named = LimitCases(0, 600, {{300, 300, 300}}),
       .max_instructions = 16},
      {.name = "ClampOilPressure",
       .module = "oilpress",
       .element = 0,
       .model = Limit(0, 35760),
       .lo = 0,
       .hi = 35760,
       .named = LimitCases(0, 35760, {{17880, 17880, 17880}})},
      {.name = "ClampEngineRpm",
       .module = "rpm",
       .element = 0,
       .model = Limit(0, 17750),
       .lo = 0,
       .hi = 17750,
       .named = LimitCases(0, 17750, {{16384, 16384, 16384}, {6830, 6830, 6830}, {1e9, 17750, 17750}})},
      {.name = "ScaleCentreTankFuel",
       .module = "ctrfuel",
       .element = 0,
       .model = DivideThenLimit(500, 0, 16384),
       .lo = 0,
       .hi = 8192000,
       .also = {8191999.9, -1e-310, 123456789.123},
       .named = {{8192000, 16384, 16384},
                 {4096000, 8192, 8192},
                 {0, 0, 0},
                 {8192500, 16384, 16384},
                 {1.0, 0.002, 0.002},
                 {kInfinity, 16384, 16384},
                 {-kInfinity, 0, 0},
                 {kNaN, 0, 0},
                 {-0.0, -0.0, -0.0},
                 // The quotient of so small a negative reading rounds to minus zero.
                 {-kTiny, -0.0, -0.0},
                 {-kTiny * 200, -0.0, -0.0}}},
      {.name = "ClampTurnRate",
       .module = "turnslip",
       .element = 1,
       .model = Limit(-900, 900),
       .lo = -900,
       .hi = 900,
       .named = LimitCases(-900, 900, {{-0.0, -0.0, -0.0}, {0.5, 0.5, 0.5}})},
      {.name = "ClampAirspeed",
       .module = "metricasi",
       .element = 0,
       .model = Limit(0, 194),
       .lo = 0,
       .hi = 194,
       .named = LimitCases(0, 194, {{108, 108, 108}, {172, 172, 172}, {173, 173, 173}, {360 / 1.852, 194, 194}})},
      {.name = "ClampAltitude",
       .module = "altimeter",
       .element = 0,
       .model = Limit(0, 22960),
       .lo = 0,
       .hi = 22960,
       .named = LimitCases(0, 22960, {{13120, 13120, 13120}, {3280, 3280, 3280}, {7000 / 0.3048, 22960, 22960}})},
      {.name = "ReverseCompassHeading",
       .module = "compass",
       .element = 0,
       .model = Reverse(360),
       .lo = 0,
       .hi = 360,
       .also = {-0x1p-45, -0x1.0000000000001p-45, 1e-300},
       .named = {{0, 360, 0},
                 {360, 0, 360},
                 {90, 270, 90},
                 {270, 90, 270},
                 {359.5, 0.5, 359.5},
                 {Above(360), 0, Above(360)},
                 {720, 0, 720},
                 {kInfinity, 0, kInfinity},
                 {-0.5, 0, -0.5},
                 {-kInfinity, 0, -kInfinity},
                 {kNaN, 0, kNaN},
                 {-0.0, 360, -0.0},
                 {-1e-15, 360, -1e-15}}},
      {.name = "ConstantCompassCardY",
       .module = "compass",
       .element = 0,
       .y_axis = true,
       .model = Constant(1.0),
       .lo = 0,
       .hi = 1,
       .also = {1e300},
       .named = {{0, 1, 0}, {1e300, 1, 1e300}, {kNaN, 1, kNaN}}},
  };
  return cases;
}

void PrintTo(const CallbackCase& callback, std::ostream* out) { *out << callback.name; }

// The control word a 32-bit Windows process starts with, the unit's own
// default of 64-bit precision, and two a host might leave behind: 24-bit
// precision, and rounding towards zero.
constexpr uint16_t kControlWords[] = {host::kControlWord53Bit, host::kControlWord64Bit, 0x007F, 0x0E7F};

std::vector<double> EdgeValues(const CallbackCase& callback) {
  std::vector<double> values = {
      kNaN, -kNaN, kInfinity, -kInfinity, 0.0, -0.0, kTiny, -kTiny, kMax, -kMax, (callback.lo + callback.hi) / 2};
  for (double limit : {callback.lo, callback.hi}) {
    values.insert(values.end(), {limit, std::nextafter(limit, -kInfinity), std::nextafter(limit, kInfinity)});
  }
  values.insert(values.end(), callback.also.begin(), callback.also.end());
  // And a spread of others: any bit pattern, and values around the range with
  // all their significand bits in use, where a difference or quotient rounded
  // twice would show.
  return values;
}

std::vector<double> SpreadValues(const CallbackCase& callback) {
  std::vector<double> values;
  std::mt19937_64 random(20261214);
  const double span = callback.hi - callback.lo;
  std::uniform_real_distribution<double> around(callback.lo - span / 4, callback.hi + span / 4);
  for (int i = 0; i < 200; ++i) values.push_back(std::bit_cast<double>(random()));
  for (int i = 0; i < 1000; ++i) values.push_back(around(random));
  return values;
}

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// A case's callback in a loaded module, with the variable it is handed.
struct LoadedCallback {
  LoadedGauge gauge;
  uint32_t variable = 0;
  uint32_t callback = 0;

  uint32_t value_address() const { return variable + offsetof(HostVariable, value); }
  host::Emulator& emulator() { return gauge.module->emulator(); }
};

// Loads the case's module from its build; no callback address when it fails.
LoadedCallback LoadCallback(const CallbackCase& callback) {
  LoadedCallback loaded{LoadGauge(callback.module, callback.build)};
  if (!loaded.gauge.driver) return loaded;
  const host::MovingElement& element = loaded.gauge.driver->records().moving.at(callback.element);
  if (const NeedleElement* needle = element.needle()) {
    loaded.variable = element.address + offsetof(NeedleElement, source);
    loaded.callback = needle->value_callback.raw;
  } else {
    const MovingImageElement& image = *element.image();
    loaded.variable = element.address + (callback.y_axis ? offsetof(MovingImageElement, source_y)
                                                         : offsetof(MovingImageElement, source_x));
    loaded.callback = callback.y_axis ? image.callback_y.raw : image.callback_x.raw;
  }
  return loaded;
}

// Stores a reading as the host does, calls the callback and checks the
// call's hygiene; returns the result and the value afterwards.
Outcome RunCallback(LoadedCallback& loaded, const std::string& name, double reading, uint16_t control_word,
                    uint64_t* instructions = nullptr) {
  EXPECT_TRUE(loaded.emulator().WriteDouble(loaded.value_address(), reading));
  host::CallOptions options{
      .routine = name, .fpu_control_word = control_word, .count_instructions = instructions != nullptr};
  const uint32_t arguments[] = {loaded.variable};
  auto result = loaded.emulator().Call(loaded.callback, arguments, options);
  EXPECT_TRUE(result) << result.error().message;
  if (!result) return {kNaN, kNaN};
  EXPECT_EQ(result->arguments_left, 0) << "the callback must remove its argument";
  EXPECT_EQ(result->fpu_depth, 1) << "the result, and only it, is left on the x87 stack";
  EXPECT_THAT(result->clobbered_registers, IsEmpty());
  if (instructions) *instructions = result->instructions;
  return {result->st0_double, *loaded.emulator().ReadDouble(loaded.value_address())};
}

class ModuleCallbacks : public ::testing::TestWithParam<CallbackCase> {
 protected:
  void SetUp() override {
    loaded_ = LoadCallback(GetParam());
    ASSERT_NE(loaded_.callback, 0u);
    ASSERT_TRUE(loaded_.emulator().WatchWrites(loaded_.gauge.module->base(), loaded_.gauge.module->image_end()));
  }

  uint32_t value_address() const { return loaded_.value_address(); }

  Outcome Run(double reading, uint16_t control_word, uint64_t* instructions = nullptr) {
    return RunCallback(loaded_, GetParam().name, reading, control_word, instructions);
  }

  std::vector<host::MemoryWrite> Writes() { return loaded_.emulator().TakeWrites(); }

  LoadedCallback loaded_;
};

TEST_P(ModuleCallbacks, MatchBitForBitUnderAnyControlWordAndWriteOnlyTheirValue) {
  const CallbackCase& callback = GetParam();
  uint64_t longest = 0;
  const std::vector<double> edges = EdgeValues(callback);
  std::vector<double> values = edges;
  const std::vector<double> spread = SpreadValues(callback);
  values.insert(values.end(), spread.begin(), spread.end());
  for (size_t i = 0; i < values.size(); ++i) {
    const double value = values[i];
    const Outcome expected = callback.model(value);
    const bool writes_expected = Bits(expected.value_after) != Bits(value);
    for (uint16_t control_word : kControlWords) {
      SCOPED_TRACE(::testing::Message() << callback.name << "(" << value << ") under " << std::hex << control_word);
      Writes();
      uint64_t instructions = 0;
      const Outcome actual = Run(value, control_word, i < edges.size() ? &instructions : nullptr);
      longest = std::max(longest, instructions);
      EXPECT_EQ(Bits(actual.result), Bits(expected.result)) << actual.result << " for " << expected.result;
      EXPECT_EQ(Bits(actual.value_after), Bits(expected.value_after))
          << actual.value_after << " for " << expected.value_after;
      const auto writes = Writes();
      for (const host::MemoryWrite& write : writes) {
        EXPECT_GE(write.address, value_address());
        EXPECT_LE(write.address + write.size, value_address() + 8);
      }
      if (!writes_expected && callback.name != "ScaleCentreTankFuel") EXPECT_THAT(writes, IsEmpty());
    }
  }
  std::cout << "[ figures  ] " << callback.name << ": longest path " << longest << " instructions\n";
  RecordProperty("longest_path_instructions", static_cast<int>(longest));
  if (callback.max_instructions && callback.build == kGnuBuild)
    EXPECT_LE(longest, static_cast<uint64_t>(callback.max_instructions));
}

TEST_P(ModuleCallbacks, GiveTheResultsTheGaugesName) {
  for (const Named& named : GetParam().named) {
    for (uint16_t control_word : kControlWords) {
      SCOPED_TRACE(::testing::Message() << GetParam().name << "(" << named.reading << ") under " << std::hex
                                        << control_word);
      const Outcome actual = Run(named.reading, control_word);
      EXPECT_EQ(Bits(actual.result), Bits(named.result)) << actual.result;
      EXPECT_EQ(Bits(actual.value_after), Bits(named.after)) << actual.value_after;
    }
  }
}

// Every call divides what the record holds, so a second call without a fresh
// reading divides again.
TEST(FuelCallback, DividesAgainWhenCalledWithoutAFreshReading) {
  for (const ModuleBuild& build : {kGnuBuild, kClangClBuild}) {
    SCOPED_TRACE(build.folder);
    auto [module, driver] = LoadGauge("ctrfuel", build);
    ASSERT_TRUE(driver);
    const host::MovingElement& needle = driver->records().moving[0];
    const uint32_t variable = needle.address + offsetof(NeedleElement, source);
    ASSERT_TRUE(module->emulator().WriteDouble(variable + offsetof(HostVariable, value), 4096000));
    std::vector<double> results;
    for (int call = 0; call < 2; ++call) {
      auto result = driver->CallCallback(needle.needle()->value_callback.raw, variable, "ScaleCentreTankFuel");
      ASSERT_TRUE(result) << result.error().message;
      results.push_back(result->st0_double);
    }
    EXPECT_EQ(results, (std::vector<double>{8192, 16.384}));
    EXPECT_EQ(*module->emulator().ReadDouble(variable + offsetof(HostVariable, value)), 16.384);
  }
}

// Both toolchains' modules return the same bits and leave the same bits in
// the variable, for every edge value under every control word.
class CallbackParity : public ::testing::TestWithParam<CallbackCase> {};

TEST_P(CallbackParity, BothToolchainsGiveTheSameBits) {
  CallbackCase gnu = GetParam(), clang_cl = GetParam();
  gnu.build = kGnuBuild;
  clang_cl.build = kClangClBuild;
  LoadedCallback builds[] = {LoadCallback(gnu), LoadCallback(clang_cl)};
  for (const LoadedCallback& build : builds) ASSERT_NE(build.callback, 0u);
  for (double value : EdgeValues(GetParam())) {
    for (uint16_t control_word : kControlWords) {
      SCOPED_TRACE(::testing::Message() << GetParam().name << "(" << value << ") under " << std::hex << control_word);
      const Outcome from_gnu = RunCallback(builds[0], GetParam().name, value, control_word);
      const Outcome from_clang_cl = RunCallback(builds[1], GetParam().name, value, control_word);
      EXPECT_EQ(Bits(from_gnu.result), Bits(from_clang_cl.result))
          << from_gnu.result << " and " << from_clang_cl.result;
      EXPECT_EQ(Bits(from_gnu.value_after), Bits(from_clang_cl.value_after))
          << from_gnu.value_after << " and " << from_clang_cl.value_after;
    }
  }
}

std::string CallbackName(const ::testing::TestParamInfo<CallbackCase>& info) {
  return info.param.name + info.param.build.test_suffix;
}

INSTANTIATE_TEST_SUITE_P(AllCallbacks, ModuleCallbacks, ::testing::ValuesIn(ForEveryBuild(Callbacks())), CallbackName);
INSTANTIATE_TEST_SUITE_P(AllCallbacks, CallbackParity, ::testing::ValuesIn(Callbacks()), CallbackName);

}  // namespace
}  // namespace gauge_tests
