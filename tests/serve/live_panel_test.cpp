// The live panel without its server: the gauges ticked in their workers,
// readings and failures from the page, modules changed on disk and modules
// that fault, and memory over an hour of ticks.
#include "tools/gaugehost/serve/live_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <variant>

#include "tests/hostile/hostile_module.h"
#include "tests/in_process_session.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/resident_memory.h"
#include "tests/serve/served_tool.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint32_t kRpmToken = 170;
constexpr uint32_t kFuelToken = 297;
constexpr uint32_t kEngineTempToken = 181;
constexpr uint32_t kRpmFailure = 2;  // bound to the RPM needle alone

json State(const gaugehost::LivePanel& panel) { return json::parse(panel.Snapshot()->state); }
json Panel(const gaugehost::LivePanel& panel) { return json::parse(panel.Snapshot()->panel()); }

double Angle(const gaugehost::LivePanel& panel, size_t gauge) {
  return State(panel)["gauges"][gauge]["elements"][0]["angle"].get<double>();
}

// Steps until the first element of `gauge` holds still; its angle.
double SettledAngle(gaugehost::LivePanel& panel, size_t gauge) {
  double last = Angle(panel, gauge);
  for (int step = 0; step < host::kMaxSettleTicks; ++step) {
    panel.Step();
    const double now = Angle(panel, gauge);
    if (now == last) return now;
    last = now;
  }
  ADD_FAILURE() << "gauge " << gauge << " never settled";
  return last;
}

class ScratchFolder {
 public:
  ScratchFolder() : path_(fs::temp_directory_path() / ("live-panel-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

  // Puts `bytes` at `name` the way a build does: written aside, then renamed.
  fs::path Put(const std::string& name, const std::string& bytes) const {
    const fs::path aside = path_ / (name + ".part");
    std::ofstream(aside, std::ios::binary) << bytes;
    fs::rename(aside, path_ / name);
    return path_ / name;
  }
  fs::path PutModule(const std::string& name, const fs::path& module) const {
    std::ifstream in(module, std::ios::binary);
    return Put(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }

 private:
  fs::path path_;
};

TEST(LivePanel, AReadingTurnsTheNeedleWhereTheHostLeavesIt) {
  gaugehost::LivePanel panel({ModulePath("rpm")});
  panel.Load();
  ASSERT_TRUE(panel.SetReading(kRpmToken, 9000));
  const double shown = SettledAngle(panel, 0);

  auto run = OpenInProcess(ModulePath("rpm"), {{kRpmToken, 9000}}, kUntilSettled);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_DOUBLE_EQ(shown, run->states()[0].angle);
  // The variable is offered over the scale the needle reads, with a margin.
  const json variable = Panel(panel)["variables"][0];
  EXPECT_EQ(variable["token"], kRpmToken);
  EXPECT_EQ(variable["value"], 9000) << "the panel document holds the readings set";
  EXPECT_LT(variable["min"].get<double>(), variable["low"].get<double>());
  EXPECT_GT(variable["max"].get<double>(), variable["high"].get<double>());
}

TEST(LivePanel, AnActiveFailureHoldsItsGaugesStill) {
  gaugehost::LivePanel panel({ModulePath("rpm"), ModulePath("engtemp")});
  panel.Load();
  const double rpm_before = SettledAngle(panel, 0);
  const double temperature_before = SettledAngle(panel, 1);
  panel.SetFailure(kRpmFailure, true);
  panel.SetReading(kRpmToken, 9000);
  panel.SetReading(kEngineTempToken, 300);
  for (int step = 0; step < 50; ++step) panel.Step();
  const json state = State(panel);
  EXPECT_EQ(Angle(panel, 0), rpm_before);
  EXPECT_EQ(state["gauges"][0]["failed_keys"], json::array({kRpmFailure}));
  EXPECT_NE(Angle(panel, 1), temperature_before) << "a gauge not bound to the failure keeps running";
  EXPECT_EQ(state["gauges"][1]["failed_keys"], json::array());
  EXPECT_EQ(Panel(panel)["failures"][1],
            json({{"key", kRpmFailure}, {"name", nullptr}, {"active", true}, {"gauges", {0}}}));

  panel.SetFailure(kRpmFailure, false);
  EXPECT_NE(SettledAngle(panel, 0), rpm_before);
}

TEST(LivePanel, TheVariablesItKeepsAreBounded) {
  gaugehost::LivePanel panel({ModulePath("rpm")});
  for (uint32_t token = 0; token < gaugehost::LivePanel::kMaxVariables; ++token) {
    ASSERT_TRUE(panel.SetReading(token, 1));
  }
  EXPECT_FALSE(panel.SetReading(gaugehost::LivePanel::kMaxVariables, 1));
  EXPECT_TRUE(panel.SetReading(0, 2)) << "a variable already kept takes new readings";
}

// Enough steps for the panel to look at the files twice, and to show what
// it loaded.
void StepUntilLooked(gaugehost::LivePanel& panel) {
  for (int step = 0; step < host::kTicksPerSecond; ++step) panel.Step();
  panel.AwaitLoads();
  panel.Step();
}

TEST(LivePanel, AModuleChangedOnDiskIsLoadedAgainAndABrokenOneShowsWhy) {
  ScratchFolder folder;
  const fs::path gauge = folder.PutModule("gauge.dll", ModulePath("rpm"));
  gaugehost::LivePanel panel({gauge, ModulePath("engtemp")});
  panel.Load();
  EXPECT_EQ(Panel(panel)["gauges"][0]["name"], "RPM Gauge");

  folder.PutModule("gauge.dll", ModulePath("oilpress"));
  StepUntilLooked(panel);
  json shown = Panel(panel)["gauges"][0];
  EXPECT_EQ(shown["version"], 2);
  EXPECT_EQ(shown["name"], "Oil Pressure Gauge");
  EXPECT_THAT(shown["dial"]["picture"].get<std::string>(), ::testing::MatchesRegex("/pictures/[0-9a-f]{32}\\.png"));

  folder.Put("gauge.dll", "MZ but nothing after");
  StepUntilLooked(panel);
  shown = Panel(panel)["gauges"][0];
  EXPECT_EQ(shown["version"], 3);
  EXPECT_TRUE(shown["dial"].is_null());
  EXPECT_NE(shown["fault"].get<std::string>().find("gauge.dll"), std::string::npos) << shown["fault"];
  EXPECT_TRUE(Panel(panel)["gauges"][1]["fault"].is_null()) << "the other gauge keeps running";

  fs::remove(gauge);
  StepUntilLooked(panel);
  EXPECT_NE(Panel(panel)["gauges"][0]["fault"].get<std::string>().find("gauge.dll"), std::string::npos);

  folder.PutModule("gauge.dll", ModulePath("rpm"));
  StepUntilLooked(panel);
  EXPECT_TRUE(Panel(panel)["gauges"][0]["fault"].is_null());
}

// While a gauge's new version loads, which may take long (a large dial), the
// version before runs on and so does every other gauge; the new one comes in
// once it is ready.
TEST(LivePanel, ANewVersionLoadsOnTheSideWhileTheOneBeforeRunsOn) {
  ScratchFolder folder;
  const fs::path gauge = folder.PutModule("gauge.dll", ModulePath("rpm"));
  std::atomic<bool> slow = false;
  const host::LinkStarter workers = gaugehost::WorkerLinks();
  const host::LinkStarter slow_to_start = [&](const host::WorkerLimits& limits) {
    if (slow) std::this_thread::sleep_for(std::chrono::seconds(2));
    return workers(limits);
  };
  gaugehost::LivePanel panel({gauge, ModulePath("engtemp")}, {}, slow_to_start);
  panel.Load();
  slow = true;
  folder.PutModule("gauge.dll", ModulePath("oilpress"));
  panel.SetReading(kRpmToken, 9000);
  panel.SetReading(kEngineTempToken, 300);
  const double rpm_before = Angle(panel, 0);
  const double temperature_before = Angle(panel, 1);
  for (int step = 0; step < host::kTicksPerSecond; ++step) panel.Step();
  json shown = Panel(panel)["gauges"][0];
  EXPECT_EQ(shown["version"], 1) << "the new version is still loading";
  EXPECT_EQ(shown["name"], "RPM Gauge");
  EXPECT_NE(Angle(panel, 0), rpm_before) << "the version before runs on";
  EXPECT_NE(Angle(panel, 1), temperature_before) << "the other gauge runs on";

  panel.AwaitLoads();
  panel.Step();
  shown = Panel(panel)["gauges"][0];
  EXPECT_EQ(shown["version"], 2);
  EXPECT_EQ(shown["name"], "Oil Pressure Gauge");
}

// A page cannot make the panel keep failure keys without end: it takes only
// those its gauges declare.
TEST(LivePanel, TakesOnlyTheFailureKeysItsGaugesDeclare) {
  gaugehost::LivePanel panel({ModulePath("rpm")});
  panel.Load();
  const size_t declared = Panel(panel)["failures"].size();
  EXPECT_TRUE(panel.SetFailure(kRpmFailure, true));
  for (uint32_t key : {0u, 99u, 220'000u}) EXPECT_FALSE(panel.SetFailure(key, true)) << key;
  panel.Step();
  EXPECT_EQ(Panel(panel)["failures"].size(), declared);
  EXPECT_EQ(State(panel)["gauges"][0]["failed_keys"], json::array({kRpmFailure}));
}

// A picture's address stands for its content, whatever order the modules
// are served in and however often the server starts again: a browser that
// kept a picture never draws it for another.
TEST(LivePanel, NamesEachPictureByItsContent) {
  const auto dial_address = [](const gaugehost::LivePanel& panel, size_t gauge) {
    return Panel(panel)["gauges"][gauge]["dial"]["picture"].get<std::string>();
  };
  gaugehost::LivePanel first({ModulePath("rpm"), ModulePath("altimeter")});
  gaugehost::LivePanel second({ModulePath("altimeter"), ModulePath("rpm")});
  first.Load();
  second.Load();
  EXPECT_EQ(dial_address(first, 0), dial_address(second, 1));
  EXPECT_EQ(dial_address(first, 1), dial_address(second, 0));
  EXPECT_NE(dial_address(first, 0), dial_address(first, 1));
  const std::string name = dial_address(first, 0).substr(std::string("/pictures/").size(), 32);
  const gaugehost::ServedPicture* picture = first.Snapshot()->PictureNamed(name);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(std::string(picture->png.begin() + 1, picture->png.begin() + 4), "PNG");
}

TEST(LivePanel, AModuleThatFaultsShowsItsFaultAndTheOthersRunOn) {
  for (const std::string hostile : {"endless_update", "translator_crash", "wild_jump"}) {
    SCOPED_TRACE(hostile);
    gaugehost::LivePanel panel({HostileModulePath(hostile), ModulePath("rpm")});
    panel.Load();
    panel.SetReading(kRpmToken, 9000);
    for (int step = 0; step < 20; ++step) panel.Step();
    const json state = State(panel);
    EXPECT_FALSE(state["gauges"][0]["fault"].is_null());
    EXPECT_EQ(state["gauges"][0]["elements"], json::array());
    EXPECT_FALSE(Panel(panel)["gauges"][0]["fault"].is_null()) << "the panel document tells the page";
    EXPECT_TRUE(state["gauges"][1]["fault"].is_null());
    EXPECT_NE(Angle(panel, 1), 0.0);
  }
}

// A worker that stalls holds up its own gauge alone: every step ends at its
// deadline with the other gauges ticked, and the stalled one, once its answer
// is overdue beyond its session's patience, stops by a fault. So too when
// the tick sent to it holds more readings than its pipe takes at once, and
// when threads share the tick of a panel of many gauges.
TEST(LivePanel, AStalledWorkerFaultsItsOwnGaugeAloneAtItsPatience) {
  constexpr auto kStepWait = std::chrono::milliseconds(40);
  struct Case {
    size_t gauges;
    uint32_t more_readings;
  };
  for (const Case& panel_case : {Case{2, 0}, Case{2, 4000}, Case{40, 0}}) {
    SCOPED_TRACE(std::to_string(panel_case.gauges) + " gauges, " + std::to_string(panel_case.more_readings) +
                 " more readings in the first tick after the stall");
    gaugehost::LivePanel panel(std::vector<std::filesystem::path>(panel_case.gauges, ModulePath("rpm")));
    panel.Load();
    const std::vector<pid_t> workers = WorkersOf(getpid());
    ASSERT_EQ(workers.size(), panel_case.gauges);
    kill(workers[workers.size() / 2], SIGSTOP);
    // Tokens past 65535 and values a float cannot hold: about 27 bytes each.
    for (uint32_t i = 0; i < panel_case.more_readings; ++i) ASSERT_TRUE(panel.SetReading(100000 + i, i + 0.1));
    const auto faulted = [&] {
      const json gauges = State(panel)["gauges"];
      for (size_t gauge = 0; gauge < gauges.size(); ++gauge) {
        if (!gauges[gauge]["fault"].is_null()) return std::optional(gauge);
      }
      return std::optional<size_t>();
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int steps = 0;
    std::vector<std::set<double>> angles(panel_case.gauges);
    while (!faulted() && std::chrono::steady_clock::now() < give_up) {
      panel.SetReading(kRpmToken, 1000 + 100 * (steps++ % 80));
      panel.Step(kStepWait);
      const json gauges = State(panel)["gauges"];
      for (size_t gauge = 0; gauge < gauges.size(); ++gauge) {
        if (gauges[gauge]["fault"].is_null()) angles[gauge].insert(gauges[gauge]["elements"][0]["angle"].get<double>());
      }
    }
    ASSERT_TRUE(faulted());
    const size_t stalled = *faulted();
    // Stopped before it read its tick: it took no request, and ran nothing.
    EXPECT_THAT(State(panel)["gauges"][stalled]["fault"].get<std::string>(),
                ::testing::EndsWith("the module's worker took no request within 5000 ms"));
    // Steps that waited for the stalled worker would be a few, each as long as
    // its patience.
    EXPECT_GE(steps, 20);
    for (size_t gauge = 0; gauge < panel_case.gauges; ++gauge) {
      if (gauge == stalled) {
        EXPECT_LE(angles[gauge].size(), 2u) << "the stalled gauge held still";
      } else {
        EXPECT_GE(angles[gauge].size(), 20u) << "gauge " << gauge << " ticked on";
      }
    }
    const size_t other = stalled == 0 ? 1 : 0;
    panel.SetReading(kRpmToken, 500);
    const double before = Angle(panel, other);
    panel.Step();
    EXPECT_NE(Angle(panel, other), before);
  }
}

// An in-process link that notes how long each tick's request was given to
// be taken: what a worker that reads nothing would hold the tick thread for.
class TickPatienceLink : public host::WorkerLink {
 public:
  TickPatienceLink(std::unique_ptr<host::WorkerLink> link,
                   std::shared_ptr<std::vector<std::chrono::milliseconds>> noted)
      : link_(std::move(link)), noted_(std::move(noted)) {}
  support::Status Send(const host::protocol::Request& request, std::chrono::milliseconds patience) override {
    if (std::holds_alternative<host::protocol::TickRequest>(request)) noted_->push_back(patience);
    return link_->Send(request, patience);
  }
  support::Result<host::protocol::Answer> Receive(std::chrono::milliseconds patience) override {
    return link_->Receive(patience);
  }
  support::Result<std::optional<host::protocol::Answer>> ReceiveIfCome(std::chrono::milliseconds patience,
                                                                       host::Clock::time_point deadline) override {
    return link_->ReceiveIfCome(patience, deadline);
  }
  host::AnswerSignal answer_signal() const override { return link_->answer_signal(); }
  support::Error Broken(const std::string& what) override { return link_->Broken(what); }
  bool RanModuleCode() const override { return link_->RanModuleCode(); }
  host::WorkerStopper stopper() const override { return link_->stopper(); }

 private:
  std::unique_ptr<host::WorkerLink> link_;
  std::shared_ptr<std::vector<std::chrono::milliseconds>> noted_;
};

// A tick is sent to be taken within the step's wait, so that a worker that
// reads nothing holds the tick thread no longer than a tick; a step with no
// wait leaves it the session's patience.
TEST(LivePanel, ATickIsToBeTakenWithinTheStep) {
  auto noted = std::make_shared<std::vector<std::chrono::milliseconds>>();
  const host::LinkStarter watched =
      [noted](const host::WorkerLimits& limits) -> support::Result<std::unique_ptr<host::WorkerLink>> {
    auto link = host::InProcessLinks()(limits);
    if (!link) return link.error();
    return std::unique_ptr<host::WorkerLink>(std::make_unique<TickPatienceLink>(std::move(*link), noted));
  };
  gaugehost::LivePanel panel({ModulePath("rpm")}, {}, watched);
  panel.Load();
  panel.Step(std::chrono::milliseconds(40));
  ASSERT_EQ(noted->size(), 1u);
  EXPECT_LE(noted->back(), std::chrono::milliseconds(40));
  panel.Step();
  ASSERT_EQ(noted->size(), 2u);
  EXPECT_EQ(noted->back(), std::chrono::milliseconds(5000));
}

// An hour of ticks, as fast as they go, with every needle swinging.
TEST(LivePanel, AnHourOfTicksKeepsMemoryFlat) {
  constexpr uint64_t kAllowedGrowth = 2 << 20;
  constexpr int kSteps = 3600 * host::kTicksPerSecond;
  std::vector<fs::path> modules;
  for (const char* name : {"engtemp", "oilpress", "rpm", "ctrfuel", "turnslip", "metricasi", "altimeter", "compass"}) {
    modules.push_back(ModulePath(name));
  }
  gaugehost::LivePanel panel(modules);
  panel.Load();
  const auto swing = [&](int step) {
    for (uint32_t token : {181u, 183u, kRpmToken, kFuelToken, 70u, 61u, 74u, 83u}) {
      panel.SetReading(token, step % 200 < 100 ? 0 : 20000);
    }
    panel.Step();
  };
  for (int step = 0; step < 1000; ++step) swing(step);
  const uint64_t before = Resident();
  for (int step = 1000; step < kSteps; ++step) swing(step);
  EXPECT_LE(Resident(), before + kAllowedGrowth) << "grew by " << (Resident() - before) / 1024 << " KiB";
  for (const json& gauge : State(panel)["gauges"]) EXPECT_TRUE(gauge["fault"].is_null()) << gauge["fault"];
}

}  // namespace
}  // namespace gauge_tests
