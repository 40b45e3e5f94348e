// A worker link served in this process: every request and answer through
// the protocol's codec and a worker server, as a worker process would serve
// them, without the process. For the tests, the benchmarks and the fuzzer,
// which so take the path the tools take; never for a module a user runs,
// whose code belongs in a worker of its own.
#pragma once

#include <deque>
#include <memory>

#include "host/session/worker_link.h"
#include "host/worker/worker_server.h"

namespace host {

class InProcessLink : public WorkerLink {
 public:
  // Each request is served whole when it is sent; its answers wait for
  // Receive. The limits of a worker process do not apply here.
  Status Send(const protocol::Request& request, std::chrono::milliseconds patience) override;
  Result<protocol::Answer> Receive(std::chrono::milliseconds patience) override;
  // The answers are there as soon as the request is sent.
  Result<std::optional<protocol::Answer>> ReceiveIfCome(std::chrono::milliseconds patience,
                                                        Clock::time_point deadline) override;
  AnswerSignal answer_signal() const override { return AnswerSignal::AtOnce(); }
  Error Broken(const std::string& what) override;
  bool RanModuleCode() const override { return ran_module_code_; }
  // A request here is served whole when it is sent: nothing waits to be stopped.
  WorkerStopper stopper() const override { return {}; }

 private:
  WorkerServer server_{[this](const std::string&) { ran_module_code_ = true; }};
  std::deque<std::vector<uint8_t>> answers_;  // encoded, as they would cross a pipe
  bool ran_module_code_ = false;
};

// Starts in-process links.
LinkStarter InProcessLinks();

}  // namespace host
