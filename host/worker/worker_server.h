// What a worker does for its host: each request about one module, whose code
// runs here and nowhere else, answered in the protocol's typed answers. The
// worker program serves its pipes with it (pipe_service.h); the in-process
// link serves this process with it (in_process_link.h).
#pragma once

#include <functional>
#include <memory>

#include "host/protocol/worker_protocol.h"

namespace host {

// Takes each answer. A worker whose answer cannot go has lost its host, and
// has nothing left to do: its sink ends it.
using AnswerSink = std::function<void(const protocol::Answer& answer)>;
// Hears, before each routine of the module runs, which routine it is:
// "GaugeUpdate (0x10001020)".
using RoutineSink = std::function<void(const std::string& routine)>;

class WorkerServer {
 public:
  explicit WorkerServer(RoutineSink entering);
  ~WorkerServer();
  WorkerServer(WorkerServer&&) noexcept;
  WorkerServer& operator=(WorkerServer&&) noexcept;

  // Answers `request` through `sink`.
  void Serve(const protocol::Request& request, const AnswerSink& sink);

 private:
  struct OpenGauge;
  void Check(const protocol::CheckRequest& request, const AnswerSink& sink);
  void Open(const protocol::OpenRequest& request, const AnswerSink& sink);
  void Tick(const protocol::TickRequest& request, const AnswerSink& sink);

  RoutineSink entering_;
  std::unique_ptr<OpenGauge> gauge_;  // the gauge opened last, once there is one
};

}  // namespace host
