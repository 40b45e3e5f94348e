// Where a host's requests about a module go, and its answers come from: a
// worker process, as every verb and the live panel run a module, or this
// process, for the tests, the benchmarks and the fuzzer that take the same
// path without the pipe.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/common.h"
#include "host/isolation/answer_signal.h"
#include "host/isolation/worker_process.h"
#include "host/protocol/worker_protocol.h"

namespace host {

class WorkerLink {
 public:
  virtual ~WorkerLink() = default;

  // Each within `patience`. An error ends the link: the worker died,
  // stalled or broke the protocol, and the text says how, and what it ran.
  virtual Status Send(const protocol::Request& request, std::chrono::milliseconds patience) = 0;
  // The next answer.
  virtual Result<protocol::Answer> Receive(std::chrono::milliseconds patience) = 0;
  // The next answer if it has come whole, without waiting; nothing while it
  // has not. An error ends the link as Receive's do, and so does `deadline`
  // passing with no answer (the end of a wait of `patience`, which the
  // error names).
  virtual Result<std::optional<protocol::Answer>> ReceiveIfCome(std::chrono::milliseconds patience,
                                                                Clock::time_point deadline) = 0;
  // What tells that the next answer has begun to come, to wait on with
  // other links' (AwaitSignals).
  virtual AnswerSignal answer_signal() const = 0;

  // Ends the link for an answer the host did not ask for, or not in its
  // form: "the module's worker broke the protocol (...)".
  virtual Error Broken(const std::string& what) = 0;

  // Whether the worker has run any of the module's code yet: one that ends
  // before could not take the module at all.
  virtual bool RanModuleCode() const = 0;

  // Stops the worker from any thread: a request under way then ends at once.
  virtual WorkerStopper stopper() const = 0;
};

// Starts a link whose worker keeps within `limits`.
using LinkStarter = std::function<Result<std::unique_ptr<WorkerLink>>(const WorkerLimits& limits)>;

}  // namespace host
