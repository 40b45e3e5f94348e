// The worker program's side of its pipes: requests in, answers out, each a
// frame of the protocol's codec, until the host closes the pipe.
#pragma once

#include "host/isolation/running_board.h"

namespace host {

// Serves the host on `in` and `out`, after it has said it is ready, with
// what the module runs on `board`; the worker's exit status.
int ServeOverPipes(int in, int out, RunningBoard& board);

}  // namespace host
