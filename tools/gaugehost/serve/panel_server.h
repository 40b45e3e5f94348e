// The live panel over HTTP, as a local development server (what it answers:
// panel_routes.h). One event loop serves every client, so that a slow or
// vanished one holds no thread; each request is read within byte limits and
// a deadline (http_connection.h), and the connections open at once are
// bounded, those still waiting for their request making room for new ones.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "support/result.h"
#include "tools/gaugehost/serve/live_panel.h"

namespace gaugehost {

class PanelServer {
 public:
  // `log`, when given, hears of each page that connects or leaves.
  explicit PanelServer(LivePanel& panel, PanelLog log = {});
  ~PanelServer();

  // Binds to `address` and `port` (0: any free one); the port bound.
  support::Result<int> Bind(const std::string& address, int port);
  // Answers until Stop, which any thread may call at any time, before Run
  // as well; Run then returns at once.
  void Run();
  void Stop();

 private:
  struct Loop;
  // Tells the event streams of every change of the panel, and at least
  // every so often, until Stop.
  void ForwardNews();

  LivePanel& panel_;
  std::unique_ptr<Loop> loop_;
  std::atomic<bool> stopping_ = false;
};

}  // namespace gaugehost
