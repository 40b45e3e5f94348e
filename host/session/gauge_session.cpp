#include "host/session/gauge_session.h"

namespace host {

namespace {

// Beyond a module's own budget, what a worker may take to answer: its
// start, and the messages.
constexpr std::chrono::seconds kMargin{10};
// One request of a gauge that runs for as long as its host: a tick or two.
constexpr std::chrono::seconds kLastingPatience{5};

std::chrono::milliseconds Patience(const BudgetLimits& budget) { return budget.time + kMargin; }

Result<std::unique_ptr<WorkerLink>> StartLink(const LinkStarter& start, const std::string& name,
                                              const WorkerLimits& limits) {
  auto link = start(limits);
  if (!link) return Error{name + ": " + link.error().message};
  return link;
}

// What a worker that sends an answer the host did not ask for gets.
template <class Wanted>
Result<Wanted> Expect(WorkerLink& link, Result<protocol::Answer> answer) {
  if (!answer) return answer.error();
  if (auto* wanted = std::get_if<Wanted>(&*answer)) return std::move(*wanted);
  if (auto* failed = std::get_if<protocol::Failed>(&*answer)) return Error{failed->message};
  return link.Broken("an answer the host did not ask for");
}

}  // namespace

WorkerLimits LimitsFor(const BudgetLimits& budget, bool lasting) {
  if (lasting) return {};
  return {.max_cpu = std::chrono::duration_cast<std::chrono::seconds>(2 * budget.time) + kMargin};
}

Result<GaugeSession> GaugeSession::Open(const LinkStarter& start, protocol::OpenRequest request) {
  const bool lasting = request.call_bounds.has_value();
  auto link = StartLink(start, request.module.name, LimitsFor(request.budget, lasting));
  if (!link) return link.error();
  GaugeSession session(request.module.name, std::move(*link), lasting ? kLastingPatience : Patience(request.budget));
  if (auto sent = session.link_->Send(request, session.patience_); !sent) return session.Named(sent.error());
  auto answer = session.link_->Receive(session.patience_);
  // A module that cannot be loaded is told of by the loader, which names the file.
  if (answer && std::holds_alternative<protocol::Failed>(*answer)) {
    return Error{std::get<protocol::Failed>(*answer).message};
  }
  auto opened = Expect<protocol::Opened>(*session.link_, std::move(answer));
  if (!opened) return session.Named(opened.error());
  if (!opened->states) return session.Named(opened->states.error());
  session.records_ = std::move(opened->records);
  session.mouse_areas_ = std::move(opened->mouse_areas);
  session.states_ = std::move(*opened->states);
  return session;
}

Status GaugeSession::Tick(std::span<const Reading> readings, protocol::Run run) {
  if (auto sent = SendTick(readings, run); !sent) return sent;
  return ReceiveTick();
}

Status GaugeSession::SendTick(std::span<const Reading> readings, protocol::Run run, Clock::time_point taken_by) {
  if (!link_) return Named(Error{"the session has ended"});
  const protocol::TickRequest request{.readings = {readings.begin(), readings.end()}, .run = run};
  tick_sent_ = Clock::now();
  const auto until_taken_by = taken_by <= tick_sent_ ? std::chrono::milliseconds(0)
                              : taken_by - tick_sent_ < patience_
                                  ? std::chrono::ceil<std::chrono::milliseconds>(taken_by - tick_sent_)
                                  : patience_;
  if (auto sent = link_->Send(request, until_taken_by); !sent) return Named(sent.error());
  return Ok();
}

Status GaugeSession::ReceiveTick() {
  if (!link_) return Named(Error{"the session has ended"});
  return TakeTicked(link_->Receive(patience_));
}

Result<bool> GaugeSession::TakeTick() {
  if (!link_) return Named(Error{"the session has ended"});
  auto answer = link_->ReceiveIfCome(patience_, tick_sent_ + patience_);
  if (!answer) return Named(answer.error());
  if (!*answer) return false;
  if (auto taken = TakeTicked(std::move(**answer)); !taken) return taken.error();
  return true;
}

Status GaugeSession::TakeTicked(Result<protocol::Answer> answer) {
  auto ticked = Expect<protocol::Ticked>(*link_, std::move(answer));
  if (!ticked) return Named(ticked.error());
  if (ticked->states.size() != states_.size()) {
    return Named(link_->Broken("states that are not one for each element"));
  }
  states_ = std::move(ticked->states);
  return Ok();
}

Result<std::vector<Finding>> CheckBehindLink(const LinkStarter& start, const ModuleFile& module,
                                             const BudgetLimits& limits) {
  auto link = StartLink(start, module.name, LimitsFor(limits, false));
  if (!link) return link.error();
  std::vector<Finding> findings;
  // A worker that ends before it runs any of the module's code could not
  // take the module at all (often the machine's fault: the emulator could
  // not start); one that ends in the module's code gets a finding.
  const auto ended = [&](const Error& error) -> Result<std::vector<Finding>> {
    if (!(*link)->RanModuleCode()) return Error{module.name + ": " + error.message};
    findings.push_back({"worker", error.message});
    return findings;
  };
  if (auto sent = (*link)->Send(protocol::CheckRequest{module, limits}, Patience(limits)); !sent) {
    return ended(sent.error());
  }
  for (;;) {
    auto answer = (*link)->Receive(Patience(limits));
    if (!answer) return ended(answer.error());
    if (std::holds_alternative<protocol::Checked>(*answer)) return findings;
    if (auto* failed = std::get_if<protocol::Failed>(&*answer)) return Error{failed->message};
    auto* found = std::get_if<protocol::FindingFound>(&*answer);
    if (!found) return ended((*link)->Broken("an answer the host did not ask for"));
    findings.push_back(std::move(found->finding));
  }
}

}  // namespace host
