// The worker program's side of its pipes: requests in, answers out, each a
// frame of the protocol's codec, until the host closes the pipe.
#pragma once

namespace host {

// Serves the host on `in` and `out`, after it has said it is ready; the
// worker's exit status.
int ServeOverPipes(int in, int out);

}  // namespace host
