/*
 * A worker process is wrapped as a WorkerLink. Begin only starts the process. Starting::Finish
 * builds the link, waits up to kStartTime for a Ready answer and then marks the worker ready,
 * while Start does both steps in one call. Requests are encoded by the codec before they are sent.
 * Answers come as frames of at most kMaxAnswerBytes and are decoded in Decoded, which turns any
 * undecodable frame into a protocol break through Broken.
 */
#include "host/session/process_link.h"

#include "host/protocol/codec.h"

namespace host {

namespace {

// How long a worker may take to start and set up its sandbox.
constexpr std::chrono::seconds kStartTime{10};

}  // namespace

Result<ProcessLink::Starting> ProcessLink::Begin(const WorkerSpawner& spawn, const WorkerLimits& limits) {
  auto worker = WorkerProcess::Start(spawn, limits);
  if (!worker) return worker.error();
  return Starting(std::move(*worker));
}

Result<std::unique_ptr<WorkerLink>> ProcessLink::Start(const WorkerSpawner& spawn, const WorkerLimits& limits) {
  auto starting = Begin(spawn, limits);
  if (!starting) return starting.error();
  return std::move(*starting).Finish();
}

Result<std::unique_ptr<WorkerLink>> ProcessLink::Starting::Finish() && {
  // The ProcessLink constructor is private, so the link is built with new here rather than
  // make_unique.
  std::unique_ptr<ProcessLink> link(new ProcessLink(std::move(worker_)));
  // A worker that cannot set itself up says so before it takes any module:
  // the fault is the machine's, not a module's.
  auto ready = link->Receive(kStartTime);
  if (!ready) return Error{"cannot start a worker: " + ready.error().message};
  if (!std::holds_alternative<protocol::Ready>(*ready)) {
    return Error{"cannot start a worker: " + link->Broken("it did not say it was ready").message};
  }
  link->worker_.MarkReady();
  return std::unique_ptr<WorkerLink>(std::move(link));
}

Status ProcessLink::Send(const protocol::Request& request, std::chrono::milliseconds patience) {
  return worker_.Send(protocol::Encode(request), patience);
}

Result<protocol::Answer> ProcessLink::Decoded(const std::vector<uint8_t>& frame) {
  auto answer = protocol::DecodeAnswer(frame);
  if (!answer) return Broken(answer.error().message);
  return answer;
}

Result<protocol::Answer> ProcessLink::Receive(std::chrono::milliseconds patience) {
  // The deadline is now plus patience, so the whole wait for one answer is bounded by patience.
  auto frame = worker_.Receive(protocol::kMaxAnswerBytes, patience, Clock::now() + patience);
  if (!frame) return frame.error();
  return Decoded(*frame);
}

Result<std::optional<protocol::Answer>> ProcessLink::ReceiveIfCome(std::chrono::milliseconds patience,
                                                                   Clock::time_point deadline) {
  auto frame = worker_.ReceiveIfWhole(protocol::kMaxAnswerBytes, patience, deadline);
  if (!frame) return frame.error();
  // An answer that has not come whole yet gives an empty optional, not an error.
  if (!*frame) return std::optional<protocol::Answer>();
  auto answer = Decoded(**frame);
  if (!answer) return answer.error();
  return std::optional(std::move(*answer));
}

LinkStarter WorkerLinksOf(WorkerSpawner spawn) {
  // The spawner is moved into the lambda, so the starter owns its own copy for every later start.
  return [spawn = std::move(spawn)](const WorkerLimits& limits) { return ProcessLink::Start(spawn, limits); };
}

}  // namespace host
