// The link to a worker process: requests and answers in frames over its
// pipes, encoded by the protocol's codec.
#pragma once

#include <filesystem>
#include <memory>

#include "host/session/worker_link.h"

namespace host {

class ProcessLink : public WorkerLink {
 public:
  // A worker started and setting itself up, not yet waited for.
  class Starting {
   public:
    // Waits until the worker says it is ready; one that does not is an
    // error: the machine cannot run workers.
    Result<std::unique_ptr<WorkerLink>> Finish() &&;

   private:
    friend class ProcessLink;
    explicit Starting(WorkerProcess worker) : worker_(std::move(worker)) {}
    WorkerProcess worker_;
  };

  // Starts a worker, without waiting for it: it sets itself up while the
  // caller goes on.
  static Result<Starting> Begin(const WorkerSpawner& spawn, const WorkerLimits& limits);
  // Starts a worker and waits until it says it is ready.
  static Result<std::unique_ptr<WorkerLink>> Start(const WorkerSpawner& spawn, const WorkerLimits& limits);

  Status Send(const protocol::Request& request, std::chrono::milliseconds patience) override;
  Result<protocol::Answer> Receive(std::chrono::milliseconds patience) override;
  Result<std::optional<protocol::Answer>> ReceiveIfCome(std::chrono::milliseconds patience,
                                                        Clock::time_point deadline) override;
  AnswerSignal answer_signal() const override { return worker_.answer_signal(); }
  Error Broken(const std::string& what) override { return worker_.BrokeProtocol(what); }
  bool RanModuleCode() const override { return !worker_.running().empty(); }
  WorkerStopper stopper() const override { return worker_.stopper(); }

 private:
  explicit ProcessLink(WorkerProcess worker) : worker_(std::move(worker)) {}
  // The answer a frame holds.
  Result<protocol::Answer> Decoded(const std::vector<uint8_t>& frame);

  WorkerProcess worker_;
};

// Starts links to workers that `spawn` starts.
LinkStarter WorkerLinksOf(WorkerSpawner spawn);

}  // namespace host
