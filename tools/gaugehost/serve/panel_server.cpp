#include "tools/gaugehost/serve/panel_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <list>
#include <thread>

#include "tools/gaugehost/serve/http_connection.h"
#include "tools/gaugehost/serve/panel_routes.h"

namespace gaugehost {

namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

// Connections open at once. At the limit, a new one takes the place of the
// one that has waited longest for its request; if none is waiting, it is
// closed.
constexpr size_t kMaxConnections = 256;
// A stream says something this often, even when the panel stands still.
constexpr auto kKeepAlive = 1000ms;
// When accepting fails (out of descriptors, say), the next try waits this long.
constexpr auto kAcceptRetry = 100ms;

}  // namespace

struct PanelServer::Loop {
  Loop(LivePanel& panel, PanelLog log) : routes(panel, std::move(log)) {}

  void Accept();
  // Whether there is room for one more connection, once made.
  bool MakeRoom();
  void TellStreams();

  // Before the event loop: the connections that its handlers keep refer to
  // the routes and go with it.
  PanelRoutes routes;
  std::list<std::weak_ptr<HttpConnection>> connections;  // oldest first
  net::io_context io{1};
  net::ip::tcp::acceptor acceptor{io};
  net::steady_timer accept_retry{io};
  std::atomic<bool> news_posted = false;
};

void PanelServer::Loop::Accept() {
  acceptor.async_accept([this](boost::system::error_code error, net::ip::tcp::socket socket) {
    if (error == net::error::operation_aborted) return;
    if (error) {
      accept_retry.expires_after(kAcceptRetry);
      return accept_retry.async_wait([this](boost::system::error_code error) {
        if (!error) Accept();
      });
    }
    if (MakeRoom()) {
      auto connection = std::make_shared<HttpConnection>(std::move(socket), routes);
      connections.push_back(connection);
      connection->Start();
    }
    Accept();
  });
}

bool PanelServer::Loop::MakeRoom() {
  std::erase_if(connections, [](const std::weak_ptr<HttpConnection>& connection) {
    const auto open = connection.lock();
    return !open || !open->open();
  });
  if (connections.size() < kMaxConnections) return true;
  for (const std::weak_ptr<HttpConnection>& connection : connections) {
    if (const auto waiting = connection.lock(); waiting->reading()) {
      waiting->Close();
      return true;
    }
  }
  return false;
}

void PanelServer::Loop::TellStreams() {
  news_posted = false;
  for (const std::weak_ptr<HttpConnection>& connection : connections) {
    if (const auto open = connection.lock()) open->EventsReady();
  }
}

PanelServer::PanelServer(LivePanel& panel, PanelLog log)
    : panel_(panel), loop_(std::make_unique<Loop>(panel, std::move(log))) {}

PanelServer::~PanelServer() = default;

support::Result<int> PanelServer::Bind(const std::string& address, int port) {
  boost::system::error_code error;
  // The server answers to "localhost" on this machine's own IPv4 address.
  const net::ip::tcp::endpoint endpoint(net::ip::make_address(address == "localhost" ? "127.0.0.1" : address, error),
                                        port);
  net::ip::tcp::acceptor& acceptor = loop_->acceptor;
  if (!error) acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error == net::error::address_in_use) {
    return support::Error{"cannot listen on " + address + ": port " + std::to_string(port) + " is in use"};
  }
  if (error) {
    return support::Error{"cannot listen on " + address + (port == 0 ? "" : " port " + std::to_string(port)) + ": " +
                          error.message()};
  }
  const int bound = acceptor.local_endpoint().port();
  loop_->routes.set_port(bound);
  return bound;
}

void PanelServer::Run() {
  std::thread news([this] { ForwardNews(); });
  loop_->Accept();
  loop_->io.run();
  stopping_ = true;
  news.join();
}

// The loop stops at once, whatever it was doing; the connections close with
// the server.
void PanelServer::Stop() {
  stopping_ = true;
  loop_->io.stop();
}

void PanelServer::ForwardNews() {
  uint64_t tick = 0, panel_version = 0;
  while (!stopping_) {
    const std::shared_ptr<const PanelSnapshot> snapshot = panel_.WaitForChange(tick, panel_version, kKeepAlive);
    tick = snapshot->tick;
    panel_version = snapshot->panel_version;
    // One word at a time waits in the loop, however long it takes to come to it.
    if (!loop_->news_posted.exchange(true)) net::post(loop_->io, [loop = loop_.get()] { loop->TellStreams(); });
  }
}

}  // namespace gaugehost
