/*
 * Runs a WorkerServer behind the WorkerLink interface: Send serves each request at once and queues
 * its encoded answers, which Receive decodes one by one in the order they were queued.
 */
#include "host/worker/in_process_link.h"

#include "host/protocol/codec.h"

namespace host {

Status InProcessLink::Send(const protocol::Request& request, std::chrono::milliseconds) {
  // The round trip through the codec makes a request the codec rejects fail here just as it would
  // on a pipe.
  auto decoded = protocol::DecodeRequest(protocol::Encode(request));
  if (!decoded) return Error{"a request the worker cannot take: " + decoded.error().message};
  server_.Serve(*decoded, [this](const protocol::Answer& answer) { answers_.push_back(protocol::Encode(answer)); });
  return Ok();
}

Result<protocol::Answer> InProcessLink::Receive(std::chrono::milliseconds) {
  if (answers_.empty()) return Error{"no answer is waiting"};
  auto answer = protocol::DecodeAnswer(answers_.front());
  answers_.pop_front();
  // Broken empties the queue, so any answers queued after an undecodable one are dropped.
  if (!answer) return Broken(answer.error().message);
  return answer;
}

Result<std::optional<protocol::Answer>> InProcessLink::ReceiveIfCome(std::chrono::milliseconds patience,
                                                                     Clock::time_point) {
  // Receive never waits, so this yields a queued answer or the same error as Receive; the deadline
  // is unused.
  auto answer = Receive(patience);
  if (!answer) return answer.error();
  return std::optional(std::move(*answer));
}

Error InProcessLink::Broken(const std::string& what) {
  answers_.clear();
  return Error{"the module's worker broke the protocol (" + what + ")"};
}

LinkStarter InProcessLinks() {
  return [](const WorkerLimits&) -> Result<std::unique_ptr<WorkerLink>> {
    return std::unique_ptr<WorkerLink>(std::make_unique<InProcessLink>());
  };
}

}  // namespace host
