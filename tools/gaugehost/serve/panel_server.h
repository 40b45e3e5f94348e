// The live panel over HTTP, as a local development server: it answers only
// for the host names of the address it listens on (so that a web page that
// rebinds its own name to this machine gets nothing), serves only its page
// and the modules it was given, takes only small requests, and gives each
// slow or vanished client a bounded share of itself.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "support/result.h"
#include "tools/gaugehost/serve/live_panel.h"

namespace httplib {
class Server;
}

namespace gaugehost {

class PanelServer {
 public:
  explicit PanelServer(LivePanel& panel);
  ~PanelServer();

  // Binds to `address` and `port` (0: any free one); the port bound.
  support::Result<int> Bind(const std::string& address, int port);
  // Answers until Stop, which any thread may call at any time, before Run
  // as well; Run then returns at once.
  void Run();
  void Stop();

 private:
  void Route();

  LivePanel& panel_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  int listening_socket_ = -1;
  std::atomic<int> streams_ = 0;  // event streams open now
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> started_ = false;  // Run was called
  std::atomic<bool> ended_ = false;    // and has returned
};

// Whether a request's Host names this server: "localhost" or an address
// literal (IPv4, or IPv6 in brackets), with the server's port (which may be
// left out on port 80). A name that resolves elsewhere, as DNS rebinding
// would use, is refused.
bool IsOwnHost(std::string_view host, int port);

}  // namespace gaugehost
