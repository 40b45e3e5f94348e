/*
 * Runs each module's work in a gaugehost-worker process and checks what comes back. A job message
 * carries the module's bytes and budget: "check" streams findings until "checked", while "open"
 * answers with the records and, only when those are usable, with the mouse areas. A GaugeInWorker
 * holds its worker, its patience and the last states. After Open, each request it sends waits for
 * exactly one answer within that patience. Answers that carry "error" become errors prefixed with
 * the module's name.
 */
#include "tools/gaugehost/worker/in_worker.h"

#include "support/program_beside.h"
#include "tools/gaugehost/worker/wire.h"

namespace gaugehost {

namespace {

using support::Error;
using support::Result;
using support::Status;

// Beyond a module's own budget, what the worker may take to answer: its
// start, and the messages.
constexpr std::chrono::seconds kMargin{10};
// One request of a gauge that runs for as long as its host: a tick or two.
constexpr std::chrono::seconds kLastingPatience{5};

// The wait for one answer: the module's time budget plus the margin, so a 2000 ms budget waits
// 12000 ms.
std::chrono::milliseconds Patience(const host::BudgetLimits& limits) {
  return limits.time + std::chrono::milliseconds(kMargin);
}

// Only a lasting gauge gets no processor cap. Otherwise the cap is twice the budget, cut to whole
// seconds, plus the margin: 1700 ms gives 3400 ms, cut to 3 s, so 13 s.
host::WorkerLimits LimitsFor(const host::BudgetLimits& limits, bool lasting) {
  if (lasting) return {};
  return {.max_cpu = std::chrono::duration_cast<std::chrono::seconds>(2 * limits.time) + kMargin};
}

// A worker that cannot start is reported under the file's name, as for a file that cannot be read.
Result<host::WorkerProcess> StartWorker(const host::ModuleFile& file, const host::WorkerLimits& limits) {
  auto worker = host::WorkerProcess::Start(WorkerProgram(), limits);
  if (!worker) return Error{file.name + ": " + worker.error().message};
  return worker;
}

// What a worker that sends what was not asked for, or not in its form, gets.
Error Broken(const Error& error) { return Error{"the module's worker broke the protocol (" + error.message + ")"}; }

Message JobMessage(const char* job, const host::ModuleFile& file, const host::BudgetLimits& limits) {
  return {
      {"job", job}, {"name", file.name}, {"module", Message::binary(file.bytes)}, {"budget", BudgetMessage(limits)}};
}

}  // namespace

std::filesystem::path WorkerProgram() { return support::ProgramBeside("gaugehost-worker", GAUGEHOST_WORKER_PATH); }

Result<std::vector<host::Finding>> CheckInWorker(const host::ModuleFile& file, const host::BudgetLimits& limits) {
  auto worker = StartWorker(file, LimitsFor(limits, false));
  if (!worker) return worker.error();
  std::vector<host::Finding> findings;
  // A worker that ends before it runs any of the module's code could not
  // take the module at all (often the machine's fault: the emulator could
  // not start); one that ends in the module's code gets a finding.
  const auto ended = [&](const Error& error) -> Result<std::vector<host::Finding>> {
    if (worker->running().empty()) return Error{file.name + ": " + error.message};
    findings.push_back({"worker", error.message});
    return findings;
  };
  if (auto sent = worker->Send(JobMessage("check", file, limits)); !sent) return ended(sent.error());
  // One finding per answer until "checked". Anything else that is not an "error" is a protocol
  // fault and ends the check through `ended`.
  for (;;) {
    auto answer = worker->Receive(Patience(limits));
    if (!answer) return ended(answer.error());
    if (answer->contains("checked")) return findings;
    // A well-formed "error" answer is the check's own failure: it comes back as that text, without
    // the file's name and without the findings gathered so far.
    if (answer->contains("error")) {
      auto why = TextFrom(*answer, "error");
      if (!why) return ended(Broken(why.error()));
      return Error{*why};
    }
    auto finding = answer->contains("finding") ? FindingFrom((*answer)["finding"])
                                               : Result<host::Finding>(Error{"an answer the host did not ask for"});
    if (!finding) return ended(Broken(finding.error()));
    findings.push_back(std::move(*finding));
  }
}

// The file is parsed as a PE image first, so a file that is not one fails before any worker
// starts. Mouse areas are added only when the records exist, because Open only waits for them
// then.
Result<host::Inspection> InspectInWorker(const host::ModuleFile& file) {
  auto image = host::PeImage::Parse(file.bytes);
  if (!image) return Error{file.name + ": " + image.error().message};
  auto gauge = GaugeInWorker::Open(file, {});
  if (!gauge) return gauge.error();
  host::Inspection inspection = host::InspectImage(file.name, *image);
  host::AddRecords(inspection, gauge->records());
  if (gauge->records()) host::AddMouseAreas(inspection, gauge->mouse_areas());
  return inspection;
}

// Open fails only when the worker cannot start, the request cannot be sent, or the first answer is
// an "error". A failed receive is kept in records_ instead, so the gauge still opens and records()
// says why.
Result<GaugeInWorker> GaugeInWorker::Open(const host::ModuleFile& file, const host::BudgetLimits& limits,
                                          std::optional<LiveCallBounds> live) {
  auto worker = StartWorker(file, LimitsFor(limits, live.has_value()));
  if (!worker) return worker.error();
  GaugeInWorker gauge(file.name, std::move(*worker),
                      live ? std::chrono::milliseconds(kLastingPatience) : Patience(limits));
  Message request = JobMessage("open", file, limits);
  // A live gauge's per-call bounds travel in the request as "call", in blocks and milliseconds.
  if (live) request["call"] = {{"blocks", live->max_blocks}, {"ms", static_cast<uint64_t>(live->time.count())}};
  if (auto sent = gauge.worker_.Send(request); !sent) return gauge.Named(sent.error());
  auto records = gauge.worker_.Receive(gauge.patience_);
  if (records && records->contains("error")) {
    auto why = TextFrom(*records, "error");
    return why ? Error{*why} : gauge.Named(Broken(why.error()));
  }
  gauge.TakeRecords(records);
  if (gauge.records_) gauge.TakeMouseAreas(gauge.worker_.Receive(gauge.patience_));
  return gauge;
}

// Records and the first states arrive in one answer. Malformed records count as a protocol fault.
void GaugeInWorker::TakeRecords(const Result<host::Message>& answer) {
  if (!answer) {
    records_ = answer.error();
  } else if (answer->contains("records_error")) {
    auto why = TextFrom(*answer, "records_error");
    records_ = why ? Error{*why} : Broken(why.error());
  } else {
    records_ = answer->contains("records") ? RecordsFrom((*answer)["records"]) : Error{"no records"};
    if (!records_) records_ = Broken(records_.error());
    // TakeStates runs only after records_ is set, since it checks the states against the number of
    // moving elements. Valid records without valid states turn records_ into that error.
    if (auto states = TakeStates(*answer); records_ && !states) records_ = states.error();
  }
}

void GaugeInWorker::TakeMouseAreas(const Result<host::Message>& answer) {
  if (!answer) {
    mouse_areas_ = answer.error();
  } else if (answer->contains("areas_error")) {
    auto why = TextFrom(*answer, "areas_error");
    mouse_areas_ = why ? Error{*why} : Broken(why.error());
  } else {
    auto areas = answer->contains("areas") ? MouseAreasFrom((*answer)["areas"]) : Error{"no mouse areas"};
    if (!areas) {
      mouse_areas_ = Broken(areas.error());
    } else {
      // The decoded address and entries are moved into the form the host library reports.
      mouse_areas_ = host::InstalledMouseAreas{areas->address, std::move(areas->entries)};
    }
  }
}

Error GaugeInWorker::Named(const Error& error) const { return Error{name_ + ": " + error.message}; }

// Send, then wait for the one answer. Both failures already carry the module's name.
Result<host::Message> GaugeInWorker::Ask(const host::Message& request) {
  if (auto sent = Send(request); !sent) return sent.error();
  return Answer();
}

Status GaugeInWorker::Send(const host::Message& request) {
  if (auto sent = worker_.Send(request); !sent) return Named(sent.error());
  return support::Ok();
}

// Both a timeout after patience_ and an "error" answer become errors named for the module.
Result<host::Message> GaugeInWorker::Answer() {
  auto answer = worker_.Receive(patience_);
  if (!answer) return Named(answer.error());
  if (answer->contains("error")) {
    auto why = TextFrom(*answer, "error");
    return Named(why ? Error{*why} : Broken(why.error()));
  }
  return answer;
}

// The number of states must match the records' moving elements. When records_ is an error, this
// always fails. states_ is replaced only on success, so a failed answer leaves the last good
// states.
Status GaugeInWorker::TakeStates(const host::Message& answer) {
  auto states = answer.contains("states") && records_ ? StatesFrom(answer["states"], records_->moving.size())
                                                      : Result<std::vector<host::ElementState>>(Error{"no states"});
  if (!states) return Broken(states.error());
  states_ = std::move(*states);
  return support::Ok();
}

Status GaugeInWorker::Initialize() {
  auto answer = Ask({{"initialize", true}});
  return answer ? support::Ok() : Status(answer.error());
}

Status GaugeInWorker::SetReadings(std::span<const host::Reading> readings) {
  auto answer = Ask({{"readings", ReadingsMessage(readings)}});
  return answer ? support::Ok() : Status(answer.error());
}

namespace {

// A negative count is sent as 0. "readings" is added only when there are some.
Message TickMessage(int count, std::span<const host::Reading> readings) {
  Message request = {{"tick", static_cast<uint64_t>(std::max(count, 0))}};
  if (!readings.empty()) request["readings"] = ReadingsMessage(readings);
  return request;
}

}  // namespace

Status GaugeInWorker::Tick(int count, std::span<const host::Reading> readings) {
  return AskForStates(TickMessage(count, readings));
}

// Each SendTick must be followed by its ReceiveTick before this gauge gets another request, or the
// next answer read would be this tick's.
Status GaugeInWorker::SendTick(std::span<const host::Reading> readings) { return Send(TickMessage(1, readings)); }

Status GaugeInWorker::ReceiveTick() { return TakeAnsweredStates(Answer()); }

// As with Tick, a negative bound is sent as 0.
Status GaugeInWorker::Settle(int max_ticks) {
  return AskForStates({{"settle", static_cast<uint64_t>(std::max(max_ticks, 0))}});
}

Status GaugeInWorker::AskForStates(const host::Message& request) { return TakeAnsweredStates(Ask(request)); }

// Ask and Answer have already named their errors, so only the states' fault is named here.
Status GaugeInWorker::TakeAnsweredStates(const Result<host::Message>& answer) {
  if (!answer) return answer.error();
  if (auto states = TakeStates(*answer); !states) return Named(states.error());
  return support::Ok();
}

}  // namespace gaugehost
