#include "host/session/process_link.h"

#include "host/protocol/codec.h"

namespace host {

namespace {

// How long a worker may take to start and set up its sandbox.
constexpr std::chrono::seconds kStartTime{10};
// The most frames a look for an answer takes.
constexpr int kMostFramesAtOnce = 16;

}  // namespace

Result<std::unique_ptr<WorkerLink>> ProcessLink::Start(const std::filesystem::path& program,
                                                       const WorkerLimits& limits) {
  auto worker = WorkerProcess::Start(program, limits);
  if (!worker) return worker.error();
  std::unique_ptr<ProcessLink> link(new ProcessLink(std::move(*worker)));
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

Result<std::optional<protocol::Answer>> ProcessLink::Decoded(const std::vector<uint8_t>& frame) {
  auto answer = protocol::DecodeAnswer(frame);
  if (!answer) return Broken(answer.error().message);
  const auto* running = std::get_if<protocol::Running>(&*answer);
  if (!running) return std::optional(std::move(*answer));
  worker_.SetRunning(running->routine);
  return std::optional<protocol::Answer>();
}

Result<protocol::Answer> ProcessLink::Receive(std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    auto frame = worker_.Receive(protocol::kMaxAnswerBytes, patience, deadline);
    if (!frame) return frame.error();
    auto answer = Decoded(*frame);
    if (!answer) return answer.error();
    if (*answer) return std::move(**answer);
  }
}

Result<std::optional<protocol::Answer>> ProcessLink::ReceiveIfCome(std::chrono::milliseconds patience,
                                                                   Clock::time_point deadline) {
  // A worker that sends report after report holds its reader up for a few
  // of them at a time, no longer.
  for (int frame_count = 0; frame_count < kMostFramesAtOnce; ++frame_count) {
    auto frame = worker_.ReceiveIfWhole(protocol::kMaxAnswerBytes, patience, deadline);
    if (!frame) return frame.error();
    if (!*frame) break;
    auto answer = Decoded(**frame);
    if (!answer || *answer) return answer;
  }
  return std::optional<protocol::Answer>();
}

LinkStarter WorkerProgramLinks(std::filesystem::path program) {
  return [program = std::move(program)](const WorkerLimits& limits) { return ProcessLink::Start(program, limits); };
}

}  // namespace host
