#include "host/worker/pipe_service.h"

#include <unistd.h>

#include "host/emu/emulator.h"
#include "host/isolation/frames.h"
#include "host/protocol/codec.h"
#include "host/worker/worker_server.h"

namespace host {

namespace {

// Exit statuses beyond 0, the host's closing the pipe.
constexpr int kHostGone = 1;
constexpr int kNoRequest = 2;

bool Answer(int out, const protocol::Answer& answer) {
  // The worker waits on its host without end: the host bounds the wait, and
  // stops a worker that it finds too slow.
  return WriteFrame(out, protocol::Encode(answer), kNoDeadline).ok();
}

}  // namespace

int ServeOverPipes(int in, int out, RunningBoard& board) {
  if (!Answer(out, protocol::Ready{})) return kHostGone;
  // While the host gets its first request ready: every request takes a
  // module into an emulator. One that cannot be made is told of by the
  // request that needs it.
  (void)Emulator::MakeSpare();
  WorkerServer server([&board](const std::string& routine) { board.Write(routine); });
  const AnswerSink sink = [out](const protocol::Answer& answer) {
    if (!Answer(out, answer)) _exit(kHostGone);
  };
  FrameReader requests;
  for (;;) {
    auto frame = requests.Read(in, protocol::kMaxRequestBytes, kNoDeadline);
    if (!frame) return frame.error().kind == FrameFailure::kClosed ? 0 : kNoRequest;
    auto request = protocol::DecodeRequest(*frame);
    if (!request) {
      Answer(out, protocol::Failed{"a request the worker cannot take: " + request.error().message});
      return kNoRequest;
    }
    server.Serve(*request, sink);
  }
}

}  // namespace host
