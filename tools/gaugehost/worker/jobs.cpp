/*
 * Runs the one job a host asks of a worker. ServeHost reads a single request, takes the module,
 * name and budget out of it with ModuleOf, and hands it to Check or Open. Check streams each
 * finding, then a verdict. Open loads the module, builds a GaugeDriver over it and sends its
 * records and mouse areas. It then answers requests one at a time through OpenGauge until reading
 * fails. Every reply, and each "running" notice from the emulator's call observer, goes to the
 * same output descriptor.
 */
#include "tools/gaugehost/worker/jobs.h"

#include <unistd.h>

#include <optional>

#include "host/check/check_module.h"
#include "host/gauge/gauge_driver.h"
#include "host/inspect/inspection.h"
#include "host/module/module_host.h"
#include "tools/gaugehost/worker/wire.h"

namespace gaugehost {

namespace {

// A worker waits for its host without end: the host bounds the wait.
constexpr std::chrono::hours kForever{24 * 365};

// What a job's request holds of the module.
struct JobModule {
  host::ModuleFile file;
  host::BudgetLimits budget;
  // Bounds of each call of a gauge ticked live, when they are tighter.
  struct CallBounds {
    uint64_t max_blocks;
    // Microseconds: the request's "ms" times 1000, so 250 gives 250000.
    uint64_t timeout_us;
  };
  // Empty unless the request has a "call" member; then its bounds replace the driver's per-call
  // limits.
  std::optional<CallBounds> call;
};

// Fails on the first missing or mistyped member, in the order name, module, budget, call. A "call"
// that is present but is not an object with unsigned "blocks" and "ms" fails the whole request
// rather than being ignored.
support::Result<JobModule> ModuleOf(const Message& request) {
  auto name = TextFrom(request, "name");
  if (!name) return name.error();
  if (!request.contains("module") || !request["module"].is_binary()) return support::Error{"no module"};
  if (!request.contains("budget")) return support::Error{"no budget"};
  auto budget = BudgetFrom(request["budget"]);
  if (!budget) return budget.error();
  JobModule job{{std::move(*name), request["module"].get_binary()}, std::move(*budget), std::nullopt};
  if (request.contains("call")) {
    const Message& call = request["call"];
    if (!call.is_object() || !call.contains("blocks") || !call["blocks"].is_number_unsigned() || !call.contains("ms") ||
        !call["ms"].is_number_unsigned()) {
      return support::Error{"call bounds that are none"};
    }
    job.call = JobModule::CallBounds{call["blocks"].get<uint64_t>(), call["ms"].get<uint64_t>() * 1000};
  }
  return job;
}

Message ErrorMessage(const std::string& error) { return {{"error", error}}; }

// Once one finding's write fails, sent stays false and the && skips every later write. Returns 0
// when the verdict or error is written and 1 when any write fails, so a module the check rejects
// still ends with 0.
int Check(int out, const JobModule& module) {
  bool sent = true;
  auto checked = host::CheckModule(module.file, module.budget, [&](const host::Finding& finding) {
    sent = sent && host::WriteMessage(out, {{"finding", FindingMessage(finding)}}).ok();
  });
  if (!sent) return 1;
  return host::WriteMessage(out, checked ? Message{{"checked", true}} : ErrorMessage(checked.error().message)).ok() ? 0
                                                                                                                    : 1;
}

// A module opened for its host, and what the host may ask of it after.
class OpenGauge {
 public:
  // budget_ lives on the heap, so the pointer given to the driver in CallOptions stays valid even
  // if this object moves. Without a "call" in the job, max_blocks and timeout_us keep CallOptions'
  // own values.
  OpenGauge(std::unique_ptr<host::ModuleHost> module, host::GaugeDriver driver, const JobModule& job)
      : module_(std::move(module)),
        driver_(std::move(driver)),
        budget_(std::make_unique<host::ModuleBudget>(job.budget)) {
    host::CallOptions options{.budget = budget_.get()};
    if (job.call) {
      options.max_blocks = job.call->max_blocks;
      options.timeout_us = job.call->timeout_us;
    }
    driver_.set_call_options(options);
  }

  Message Records() const {
    return {{"records", RecordsMessage(driver_.records())}, {"states", StatesMessage(driver_.states())}};
  }

  Message Installed() {
    auto installed = host::InstallForMouseAreas(driver_);
    if (!installed) return {{"areas_error", installed.error().message}};
    return {{"areas", MouseAreasMessage(installed->address, installed->entries)}};
  }

  // Readings come alone or with a tick: they are set before it runs.
  Message Answer(const Message& request) {
    // Every reading is parsed before any is set, so one bad entry sets none of them.
    if (request.contains("readings")) {
      auto readings = ReadingsFrom(request["readings"]);
      if (!readings) return ErrorMessage(readings.error().message);
      for (const host::Reading& reading : *readings) driver_.SetReading(reading.token, reading.value);
    }
    if (request.contains("initialize")) return Done(driver_.Initialize());
    // Stops at the first failing tick. N of 0 runs none and just reports the states. A "tick" that
    // is not an unsigned number counts as absent.
    if (request.contains("tick") && request["tick"].is_number_unsigned()) {
      for (uint64_t i = request["tick"].get<uint64_t>(); i > 0; --i) {
        if (auto ticked = driver_.Tick(); !ticked) return ErrorMessage(ticked.error().message);
      }
      return States();
    }
    if (request.contains("settle") && request["settle"].is_number_unsigned()) {
      // The count is capped at 1,000,000 before narrowing to int, so a huge N cannot wrap
      // negative.
      auto settled = driver_.Settle(static_cast<int>(std::min<uint64_t>(request["settle"].get<uint64_t>(), 1'000'000)));
      return settled ? States() : ErrorMessage(settled.error().message);
    }
    // Reached only when no action matched, so a request holding only readings is answered as done.
    if (request.contains("readings")) return {{"done", true}};
    return ErrorMessage("a request the worker does not know");
  }

 private:
  Message Done(const support::Result<host::CallResult>& call) {
    return call ? Message{{"done", true}} : ErrorMessage(call.error().message);
  }
  Message States() { return {{"states", StatesMessage(driver_.states())}}; }

  // Declared before driver_, so the driver is destroyed while the module it drives still exists.
  std::unique_ptr<host::ModuleHost> module_;
  host::GaugeDriver driver_;  // drives *module_
  std::unique_ptr<host::ModuleBudget> budget_;
};

int Open(int in, int out, const JobModule& module) {
  auto loaded = host::ModuleHost::Load(module.file);
  // A module that cannot load still ends the job with 0 once the error reaches the host; 1 means
  // the write failed.
  if (!loaded) return host::WriteMessage(out, ErrorMessage(loaded.error().message)).ok() ? 0 : 1;
  auto driver = host::GaugeDriver::Create(**loaded);
  if (!driver) return host::WriteMessage(out, {{"records_error", driver.error().message}}).ok() ? 0 : 1;
  OpenGauge gauge(std::move(*loaded), std::move(*driver), module);
  if (!host::WriteMessage(out, gauge.Records()) || !host::WriteMessage(out, gauge.Installed())) return 1;
  for (;;) {
    auto request = host::ReadMessage(in, kForever);
    // Exit status: 0 for a job run to its end, 2 for a request with an unknown job or missing
    // members, 1 when a read or write fails.
    if (!request) return 0;  // the host is done with the module
    if (!host::WriteMessage(out, gauge.Answer(*request))) return 1;
  }
}

}  // namespace

int ServeHost(int in, int out) {
  // A host that cannot hear what runs has gone: nothing is left to do.
  host::Emulator::ObserveCalls([out](const std::string& routine) {
    // _exit ends the process at once, from inside the emulated call, with no unwinding.
    if (!host::WriteMessage(out, {{"running", routine}})) _exit(1);
  });
  auto request = host::ReadMessage(in, kForever);
  if (!request) return 1;
  auto job = TextFrom(*request, "job");
  auto module = ModuleOf(*request);
  // Both are parsed before either is checked; when both fail, the job's error is the one reported.
  if (!job || !module) {
    const std::string why = !job ? job.error().message : module.error().message;
    return host::WriteMessage(out, ErrorMessage("a request the worker cannot take: " + why)).ok() ? 2 : 1;
  }
  if (*job == "check") return Check(out, *module);
  if (*job == "open") return Open(in, out, *module);
  return host::WriteMessage(out, ErrorMessage("no job called " + *job)).ok() ? 2 : 1;
}

}  // namespace gaugehost
